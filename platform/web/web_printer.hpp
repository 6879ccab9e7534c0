#pragma once
// The browser's printer: the printed page opens as a picture in the
// browser's print dialog, from which a parent prints it on any printer the
// machine knows, or saves it as a PDF.

#include <string>

#include "module/printer.hpp"

namespace cw::web {

class BrowserPrinter final : public PrinterBackend {
 public:
  std::string print(const PageImage& page, const WhileWaiting& whileWaiting) override;
};

}  // namespace cw::web
