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
  printLine(m, tr(m, "HELPFUL HINTS"));
}

constexpr std::string_view kContinue = N_("(Press bottom button to continue)");

// TRANSLATORS: each line of a help page is an entry of its own and keeps
// its place: the page reads on from one line into the next. A line that
// starts at the left edge holds 40 letters, the others as many as the
// English lines around them. "Top" and "Bottom" label the joystick's
// buttons in the picture (6 and 8 letters); the lines after "Top    Button:"
// and "Bottom Button:" go on in column 16, so pad the label to 15 letters.
constexpr PlacedText kJoystickTexts[] = {
    {5, 6, N_("Top"), false},
    {7, 3, N_("Bottom"), false},
    {10, 28, N_("Joystick"), false},
    {17, 1, N_("Top    Button: Flip/flop between")},
    {18, 16, N_("the menu and the")},
    {19, 16, N_("Drawing Pad")},
    {21, 1, N_("Bottom Button: Pick from the menu")},
    {22, 16, N_("or place something")},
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
    {6, 1, N_("TEXT:  Select TEXT, then go to the")},
    {7, 8, N_("drawing pad.  Put the flashing")},
    {8, 8, N_("star where you want to begin")},
    {9, 8, N_("writing.  Press the bottom button")},
    {10, 8, N_("and type.  When you are finished")},
    {11, 8, N_("press <ESC> and then the top")},
    {12, 8, N_("button to get back to the menu.")},
    {25, 4, kContinue, false},
};

constexpr PlacedText kPictureCellTexts[] = {
    {4, 1, N_("PICTURE: Select PICTURE, then press")},
    {5, 10, N_("the top button.  You are at the")},
    {6, 10, N_("picture menu.  Place the")},
    {7, 10, N_("flashing star on the picture")},
    {8, 10, N_("you like and press the bottom")},
    {9, 10, N_("button to select it.  Press")},
    {10, 10, N_("the top button to go to the")},
    {11, 10, N_("drawing pad.  Move the")},
    {12, 10, N_("joystick until the picture")},
    {13, 10, N_("is where you want it.")},
    {14, 10, N_("Joystick movement to the left")},
    {15, 10, N_("makes the picture smaller.")},
    {16, 10, N_("Joystick movement to the")},
    {17, 10, N_("right makes it bigger.")},
    {18, 10, N_("Press the bottom button to")},
    {19, 10, N_("place it on the drawing pad.")},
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
