#include "shell/help.hpp"

#include <string_view>

#include "platform/blocks.hpp"
#include "platform/catalogue.hpp"
#include "platform/graphics.hpp"
#include "platform/text.hpp"
#include "shell/pointer.hpp"

namespace cw {
namespace {

constexpr int kInk = 3;

// A text at a place, printed with printLine (a line end after it) or with
// printText (none: the prompts on row 25 must not scroll the page).
struct PlacedText {
  int row;
  int column;
  std::string_view text;
  bool lineEnd = true;
};

void printPlaced(Machine& m, const PlacedText& t) {
  setTextPosition(m, t.row, t.column);
  if (t.lineEnd) {
    printLine(m, tr(m, t.text));
  } else {
    printText(m, tr(m, t.text));
  }
}

template <std::size_t N>
void printAll(Machine& m, const PlacedText (&texts)[N]) {
  for (const PlacedText& t : texts) printPlaced(m, t);
}

// Every page: the title on row 2 from column 11.
void startPage(Machine& m) {
  clearScreen(m);
  printLine(m, "");
  tabTo(m, 11);
  // TRANSLATORS: at most 30 columns.
  printLine(m, tr(m, "HELPFUL HINTS"));
}

// TRANSLATORS: at most 37 columns.
constexpr std::string_view kContinue = N_("(Press bottom button to continue)");

// TRANSLATORS: each line of a help page is an entry of its own and keeps
// its place: the page reads on from one line into the next. A line that
// starts at the left edge holds 40 letters, the others as many as the
// English lines around them. "Top" and "Bottom" label the joystick's
// buttons in the picture (6 and 8 letters); the lines after "Top    Button:"
// and "Bottom Button:" go on in column 16, so pad the label to 15 letters.
constexpr PlacedText kJoystickTexts[] = {
    // TRANSLATORS: at most 6 columns.
    {5, 6, N_("Top"), false},
    // TRANSLATORS: at most 8 columns.
    {7, 3, N_("Bottom"), false},
    // TRANSLATORS: at most 13 columns.
    {10, 28, N_("Joystick"), false},
    // TRANSLATORS: at most 40 columns.
    {17, 1, N_("Top    Button: Flip/flop between")},
    // TRANSLATORS: at most 25 columns.
    {18, 16, N_("the menu and the")},
    // TRANSLATORS: at most 25 columns.
    {19, 16, N_("Drawing Pad")},
    // TRANSLATORS: at most 40 columns.
    {21, 1, N_("Bottom Button: Pick from the menu")},
    // TRANSLATORS: at most 25 columns.
    {22, 16, N_("or place something")},
    // TRANSLATORS: at most 25 columns.
    {23, 16, N_("on the Drawing Pad")},
    {25, 4, kContinue, false},
};

// The joystick drawn from above: base, inner outline, pivot, the two
// buttons and the stick leaning to the lower right.
void drawJoystick(Machine& m) {
  drawBox(m, 80, 40, 200, 120, kInk);
  drawBox(m, 120, 50, 190, 100, kInk);
  fillBox(m, 145, 68, 165, 82, kInk);
  fillBox(m, 90, 52, 100, 60, kInk);
  fillBox(m, 90, 36, 100, 40, kInk);
  drawLine(m, 155, 75, 220, 120, kInk);
  drawLine(m, 220, 120, 228, 110, kInk);
  drawLine(m, 228, 110, 158, 75, kInk);
}

constexpr PlacedText kTextCellTexts[] = {
    // TRANSLATORS: at most 40 columns.
    {6, 1, N_("TEXT:  Select TEXT, then go to the")},
    // TRANSLATORS: at most 33 columns.
    {7, 8, N_("drawing pad.  Put the flashing")},
    // TRANSLATORS: at most 33 columns.
    {8, 8, N_("star where you want to begin")},
    // TRANSLATORS: at most 33 columns.
    {9, 8, N_("writing.  Press the bottom button")},
    // TRANSLATORS: at most 33 columns.
    {10, 8, N_("and type.  When you are finished")},
    // TRANSLATORS: at most 33 columns.
    {11, 8, N_("press <ESC> and then the top")},
    // TRANSLATORS: at most 33 columns.
    {12, 8, N_("button to get back to the menu.")},
    {25, 4, kContinue, false},
};

constexpr PlacedText kPictureCellTexts[] = {
    // TRANSLATORS: at most 40 columns.
    {4, 1, N_("PICTURE: Select PICTURE, then press")},
    // TRANSLATORS: at most 31 columns.
    {5, 10, N_("the top button.  You are at the")},
    // TRANSLATORS: at most 31 columns.
    {6, 10, N_("picture menu.  Place the")},
    // TRANSLATORS: at most 31 columns.
    {7, 10, N_("flashing star on the picture")},
    // TRANSLATORS: at most 31 columns.
    {8, 10, N_("you like and press the bottom")},
    // TRANSLATORS: at most 31 columns.
    {9, 10, N_("button to select it.  Press")},
    // TRANSLATORS: at most 31 columns.
    {10, 10, N_("the top button to go to the")},
    // TRANSLATORS: at most 31 columns.
    {11, 10, N_("drawing pad.  Move the")},
    // TRANSLATORS: at most 31 columns.
    {12, 10, N_("joystick until the picture")},
    // TRANSLATORS: at most 31 columns.
    {13, 10, N_("is where you want it.")},
    // TRANSLATORS: at most 31 columns.
    {14, 10, N_("Joystick movement to the left")},
    // TRANSLATORS: at most 31 columns.
    {15, 10, N_("makes the picture smaller.")},
    // TRANSLATORS: at most 31 columns.
    {16, 10, N_("Joystick movement to the")},
    // TRANSLATORS: at most 31 columns.
    {17, 10, N_("right makes it bigger.")},
    // TRANSLATORS: at most 31 columns.
    {18, 10, N_("Press the bottom button to")},
    // TRANSLATORS: at most 31 columns.
    {19, 10, N_("place it on the drawing pad.")},
    // TRANSLATORS: at most 40 columns.
    {25, 1, N_("(Press bottom button to return to menu)"), false},
};

// A press still held from the pick counts for the page now shown: its
// release turns the page.
void waitForPageTurn(Program& p) {
  waitBottomPress(p);
  waitBottomRelease(p);
}

}  // namespace

void showHelp(Program& p) {
  Machine& m = p.machine;
  togglePointer(p);
  captureBlock(m, 0, 0, kScreenWidth - 1, kScreenHeight - 1, p.menuImage);

  startPage(m);
  drawJoystick(m);
  printAll(m, kJoystickTexts);
  waitForPageTurn(p);

  startPage(m);
  printAll(m, kTextCellTexts);
  waitForPageTurn(p);

  startPage(m);
  printAll(m, kPictureCellTexts);
  waitForPageTurn(p);

  pasteBlock(m, 0, 0, p.menuImage, PasteAction::Copy);
  togglePointer(p);
}

}  // namespace cw
