#pragma once
// Where printScreen's pages go. A backend takes one page and either says
// where it went (for the event log) or throws PrintFailure, which
// printScreen then shows the child. main chooses the backend from
// --printer (module/printers/ has the desktop's: PNG files and `lp`); a
// host may bring its own, as the browser's opens its print dialog.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "module/print_page.hpp"

namespace cw {

struct PrintFailure {
  std::string forChild;  // a few words for the screen's row 22 ("No printer here,")
  std::string detail;    // what went wrong, for the parent (standard error, the event log)
};

// Called again and again while a backend waits for the system's printer,
// with the real time that passed since the last call: the program goes on
// answering its window meanwhile, and shows the child that printing is
// under way. Whatever it throws (WindowClosed) ends the print at once;
// the backend lets it through and leaves nothing of the print running.
using WhileWaiting = std::function<void(std::chrono::nanoseconds passed)>;

class PrinterBackend {
 public:
  virtual ~PrinterBackend() = default;
  // Prints one page; returns where it went: a page file's path, or the
  // printer ("lp", "lp:DEST"). Throws PrintFailure.
  virtual std::string print(const PageImage& page, const WhileWaiting& whileWaiting) = 0;
  // The folder the last page was kept in, to be printed later, when it
  // went to a folder rather than to a printer; empty for a printer. Asked
  // after each print (`auto` knows which only once it has asked the system).
  virtual std::string folderForLater() const { return {}; }
};

// What --printer names:
//   auto       lp when the system has a default printer, else file: with
//              the prints folder inside the data disk
//   lp         the system's default printer, through `lp`
//   lp:DEST    the printer DEST, through `lp -d DEST`
//   file:DIR   numbered PNG files print-0001.png, ... in DIR (made if
//              missing), never overwriting one
struct PrinterChoice {
  enum class Kind { Auto, File, Lp };
  Kind kind = Kind::Auto;
  std::string argument;  // the folder of file:, the destination of lp:
};

// nullopt for anything else, an empty folder or destination too.
std::optional<PrinterChoice> parsePrinterChoice(std::string_view text);

}  // namespace cw
