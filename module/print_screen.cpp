#include "module/print_screen.hpp"

#include <algorithm>
#include <exception>
#include <iostream>
#include <string>

#include "module/print_page.hpp"
#include "platform/catalogue.hpp"
#include "platform/devices.hpp"
#include "platform/outside_text.hpp"
#include "platform/text.hpp"

namespace cw {
namespace {

// What the child reads while a printer takes its time, and after a page
// went to the prints folder instead of a printer.
// TRANSLATORS: at most 34 columns.
constexpr const char* kPrinting = N_("Printing, please wait.");
// TRANSLATORS: at most 34 columns.
constexpr const char* kKeptForLater = N_("Picture kept to print later.");
// The longest stretch of the virtual clock one look at a printer may
// stand for: a machine that stalled does not make the clock leap.
constexpr VirtualNs kLongestLook = 100'000'000;

// The line printScreen shows stands where the program's dialogs put their
// messages; a new one blanks what is left of the one before.
struct MessageRow {
  std::size_t shown = 0;  // the length of the text on the row, 0: none
};

void say(Machine& m, MessageRow& row, std::string_view text) {
  if (row.shown > text.size()) {
    setTextPosition(m, 22, 6);
    printText(m, std::string(row.shown, ' '));
  }
  setTextPosition(m, 22, 6);
  printText(m, text);
  row.shown = text.size();
}

void tellTheChild(Machine& m, MessageRow& row, const PrintFailure& failure) {
  beep(m);
  std::cerr << "crayonwhirligig: the picture was not printed: " << printable(failure.detail)
            << '\n';
  m.host.logEvent(m.clock.now, "print-failed " + failure.detail);
  // TRANSLATORS: at most 34 columns.
  say(m, row, std::string(tr(m, failure.forChild)) + std::string(tr(m, " press any key.")));
  while (pollKey(m).empty()) {
  }
}

// While a printer takes the page, the clock runs with real time and the
// window is answered: the window host shows frames and reads its events,
// and a close ends the wait (WindowClosed) at the next read.
void keepAnswering(Machine& m, MessageRow& row, std::chrono::nanoseconds passed) {
  if (row.shown == 0) say(m, row, tr(m, kPrinting));
  charge(m, std::clamp<VirtualNs>(passed.count(), 0, kLongestLook));
  readJoystick(m);
}

// The pad stays on the screen a moment, as while a printer ran; the
// window is answered meanwhile.
// The window title's words, in UTF-8 as a title is.
std::string printsFolderNote(const Machine& m, const std::string& folder) {
  // TRANSLATORS: the window's title after the program's name (no width
  // limit); %s is the folder the prints are kept in.
  std::string note = codePage437ToUtf8(tr(m, "prints are kept in %s"));
  const std::size_t at = note.find("%s");
  return at == std::string::npos ? note : note.replace(at, 2, folder);
}

void holdThePage(Machine& m) {
  const VirtualNs until = m.clock.now + cost::kPrintPage;
  while (m.clock.now < until) readJoystick(m);
}

}  // namespace

void refusePrint(Machine& m, const PrintFailure& failure) {
  MessageRow row;
  tellTheChild(m, row, failure);
}

void printScreen(Machine& m, std::span<const std::uint8_t> lineModule, PrinterBackend* printer) {
  MessageRow row;
  try {
    // TRANSLATORS: at most 34 columns.
    if (printer == nullptr) throw PrintFailure{N_("No printer here,"), "no printer was chosen"};
    const PageImage page = makePage(m.screen, printSettingsFrom(lineModule));
    const std::string where = printer->print(
        page, [&](std::chrono::nanoseconds passed) { keepAnswering(m, row, passed); });
    // Logged at once: a window closed while the page is held was printed.
    m.host.logEvent(m.clock.now, "print " + where);
    const std::string folder = printer->folderForLater();
    if (!folder.empty()) {
      say(m, row, tr(m, kKeptForLater));
      m.host.showInTitle(printsFolderNote(m, folder));
    }
    holdThePage(m);
  } catch (const PrintFailure& failure) {
    tellTheChild(m, row, failure);
  } catch (const std::exception& e) {
    // Whatever else a backend meets (no memory for the page, a host error)
    // is a print that failed, not a reason to stop drawing.
    // TRANSLATORS: at most 34 columns.
    tellTheChild(m, row, PrintFailure{N_("Printer trouble,"), e.what()});
  }
}

}  // namespace cw
