#include "module/print_screen.hpp"

#include <exception>
#include <iostream>
#include <string>

#include "module/print_page.hpp"
#include "platform/devices.hpp"
#include "platform/text.hpp"

namespace cw {
namespace {

// The message stands where the program's dialogs put theirs.
void tellTheChild(Machine& m, const PrintFailure& failure) {
  beep(m);
  std::cerr << "crayonwhirligig: the picture was not printed: " << failure.detail << '\n';
  m.host.logEvent(m.clock.now, "print-failed " + failure.detail);
  setTextPosition(m, 22, 6);
  printText(m, failure.forChild + " press any key.");
  while (pollKey(m).empty()) {
  }
}

}  // namespace

void printScreen(Machine& m, std::span<const std::uint8_t> lineModule, PrinterBackend* printer) {
  try {
    if (printer == nullptr) throw PrintFailure{"No printer here,", "no printer was chosen"};
    const PageImage page = makePage(m.screen, printSettingsFrom(lineModule));
    const std::string where = printer->print(page);
    // The pad stays on the screen a moment, as while a printer ran.
    charge(m, cost::kPrintPage);
    m.host.logEvent(m.clock.now, "print " + where);
  } catch (const PrintFailure& failure) {
    tellTheChild(m, failure);
  } catch (const std::exception& e) {
    // Whatever else a backend meets (no memory for the page, a host error)
    // is a print that failed, not a reason to stop drawing.
    tellTheChild(m, PrintFailure{"Printer trouble,", e.what()});
  }
}

}  // namespace cw
