#include "storage/printer_menu.hpp"

#include <optional>
#include <string>

#include "module/print_screen.hpp"
#include "platform/blocks.hpp"
#include "platform/catalogue.hpp"
#include "platform/devices.hpp"
#include "platform/graphics.hpp"
#include "platform/text.hpp"

namespace cw {
namespace {

enum class Choice { AsDrawn = 1, Inverted, Return };

// The menu as drawn on a cleared screen, in this order:
//   element       operation
//   outer frame   drawBox 0,0 - 319,199 in colour 2
//   inner frame   drawBox 7,7 - 312,192 in colour 2
//   frame band    floodFill from 4,4 with 1 up to colour 2
//   texts         at their rows and columns, the cursor left after each;
//                 the title and the instruction stand on the band
struct MenuText {
  int row, column;
  const char* text;
};
constexpr MenuText kTexts[] = {
    // TRANSLATORS: at most 27 columns.
    {1, 13, N_("<Printer Menu>")},
    // TRANSLATORS: at most 27 columns.
    {9, 8, N_("1 - Print Black on White")},
    // TRANSLATORS: at most 27 columns.
    {12, 8, N_("2 - Print White on Black")},
    // TRANSLATORS: at most 27 columns.
    {15, 8, N_("3 - Return to Main Menu")},
    // TRANSLATORS: at most 33 columns.
    {25, 7, N_("<Press number (1-3) of choice>")},
};

void drawPrinterMenu(Machine& m) {
  clearScreen(m);
  drawBox(m, 0, 0, 319, 199, 2);
  drawBox(m, 7, 7, 312, 192, 2);
  floodFill(m, 4, 4, 1, 2);
  for (const MenuText& t : kTexts) {
    setTextPosition(m, t.row, t.column);
    printText(m, tr(m, t.text));
  }
}

int waitForDigit(Machine& m) {
  for (;;) {
    const std::string key = pollDigitKey(m);
    if (key.size() == 1 && key[0] >= '1' && key[0] <= '3') return key[0] - '0';
  }
}

// The Enter at the prompt stands for "the printer is ready"; anything typed
// before it cancels the print.
bool printerReady(Machine& m) {
  setTextPosition(m, 20, 4);
  // TRANSLATORS: at most 36 columns.
  return inputLine(m, tr(m, "Press <Enter> when Printer ready.")).empty();
}

// What the child reads when a print comes too soon after the last.
// TRANSLATORS: at most 34 columns with " press any key." after it.
constexpr const char* kWaitALittle = N_("Wait a little,");

// Sooner than the print delay after the last page: how long it has been
// (for the event log), else nothing.
std::optional<VirtualNs> tooSoonSinceLast(const Program& p) {
  if (!p.lastPrint) return std::nullopt;
  const VirtualNs since = p.machine.clock.now - *p.lastPrint;
  if (since >= p.printDelay) return std::nullopt;
  return since;
}

void printThePad(Program& p) {
  Machine& m = p.machine;
  if (const std::optional<VirtualNs> since = tooSoonSinceLast(p)) {
    constexpr VirtualNs kSecond = 1'000'000'000;
    refusePrint(m, PrintFailure{kWaitALittle, "too soon: " + std::to_string(*since / kSecond) +
                                                  " s after the last print, print-delay is " +
                                                  std::to_string(p.printDelay / kSecond) + " s"});
    return;
  }
  // The wait counts from the page handed over: a refused try does not
  // start it again.
  p.lastPrint = m.clock.now;
  printScreen(m, p.lineModule, p.printer);
}

}  // namespace

void showPrinterMenu(Program& p) {
  Machine& m = p.machine;
  for (;;) {
    drawPrinterMenu(m);
    p.choiceNumber = waitForDigit(m);
    const int n = p.choiceNumber;
    drawBox(m, 36, 24 * n + 35, 276, 24 * n + 54, 3);
    const auto choice = static_cast<Choice>(n);
    if (choice == Choice::Return) return;
    if (!printerReady(m)) continue;
    pasteBlock(m, 0, 0, p.padImage,
               choice == Choice::AsDrawn ? PasteAction::Copy : PasteAction::CopyInverted);
    printThePad(p);
  }
}

}  // namespace cw
