#include "platform/web/web_printer.hpp"

#include <emscripten.h>

// clang-format off
// Hands the page (one byte a dot, 1 printed) to the page's script, which
// shows it as a picture in the browser's print dialog.
EM_JS(void, cw_js_print_page, (const std::uint8_t* dots, int width, int height), {
  cwPage.printPage(HEAPU8.slice(dots, dots + width * height), width, height);
});
// clang-format on

namespace cw::web {

std::string BrowserPrinter::print(const PageImage& page, const WhileWaiting&) {
  if (page.width <= 0 || page.height <= 0 ||
      page.dots.size() != static_cast<std::size_t>(page.width) * page.height) {
    throw PrintFailure{"The page is wrong,", "a malformed page image"};
  }
  cw_js_print_page(page.dots.data(), page.width, page.height);
  return "the browser's print dialog";
}

}  // namespace cw::web
