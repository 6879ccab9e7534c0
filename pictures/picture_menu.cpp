#include "pictures/picture_menu.hpp"

#include "pad/stamps.hpp"
#include "pictures/picture_strings.hpp"
#include "platform/blocks.hpp"
#include "platform/graphics.hpp"
#include "platform/text.hpp"
#include "shell/pointer.hpp"

namespace cw {
namespace {

// The screen, in pixels (text rows and columns from 1, 8 by 8 each):
//
//   element                  where                                colour
//   outer frame line         box (0, 0)-(319, 199)                2
//   inner frame line         box (7, 7)-(312, 192)                2
//   frame band               between the two, filled from (1, 1)  1
//   title                    row 1, column 13                     text
//   strip labels             rows 23 and 24, column 3             text
//   middle bar               filled box (85, 172)-(235, 198)      1
//   horizontal grid lines    y 48, 88, 128, 168 from x 8 to 311   1
//   vertical grid lines      x 84, 160, 236 from y 8 to 191       1
//   strip top line           y 170 from x 8 to 311                1
//
// The vertical lines cross the strip too, parting Get More (left of 84),
// the middle bar and Return to Menu (right of 236).
constexpr int kRight = kScreenWidth - 1, kBottom = kScreenHeight - 1;
constexpr int kInnerFrame = 7;
constexpr int kFrameColour = 2, kBandColour = 1, kLineColour = 1;
constexpr int kTitleRow = 1, kTitleColumn = 13;
constexpr int kLabelRow = 23, kLabelColumn = 3;
// TRANSLATORS: at most 27 columns.
constexpr const char* kTitle = N_("<Picture Menu>");
// The strip's two labels, each on two rows: Get More's from the label
// column, Return to Menu's ending in column 38; eight columns each.
constexpr const char* kLabelTop[] = {
    // TRANSLATORS: the picture menu's strip labels; at most 8 columns.
    N_("Get More"),
    // TRANSLATORS: at most 8 columns.
    N_("Return")};
constexpr const char* kLabelBottom[] = {
    // TRANSLATORS: at most 8 columns.
    N_("pictures"),
    // TRANSLATORS: at most 8 columns.
    N_("to Menu")};
constexpr std::size_t kLabelRowLength = 36;
constexpr int kBarLeft = 85, kBarTop = 172, kBarRight = 235, kBarBottom = 198;
constexpr int kGridLeft = 8, kGridRight = 311, kGridTop = 8, kGridBottom = 191;
constexpr int kRowLines[] = {48, 88, 128, 168};
constexpr int kColumnLines[] = {84, 160, 236};
constexpr int kStripTopLine = 170;

// Cell column c, row r (k = 4r + c): the cleared box, the picture's origin
// and the image region the mark inverts and the pad gets, 41 by 33 with
// the origin 6 right of and 30 below its corner.
constexpr int kCellPitchX = 76, kCellPitchY = 40;
constexpr int kClearLeft = 22, kClearTop = 11, kClearRight = 74, kClearBottom = 46;
constexpr int kOriginX = 34, kOriginY = 42;
constexpr int kImageLeft = 28, kImageTop = 12, kImageWidth = 41, kImageHeight = 33;
constexpr int kCellsPerPage = 16, kCellsPerRow = 4;

// Where the pointer (the star's corner) acts: a cell of the grid while y is
// at most 159 (column x div 80, row y div 40); below, the strip: Get More
// left of 79, the add-on bar from 79 to 230, nothing at 231 and 232, and
// Return to Menu from 233.
constexpr int kLastGridPointerY = 159;
constexpr int kPickPitchX = 80, kPickPitchY = 40;
constexpr int kAddOnFrom = 79, kAddOnTo = 230, kReturnFrom = 233;

enum class StripArea { GetMore, AddOn, Nothing, ReturnToMenu };

// Get More held down turns the pages as a held key repeats: one page at
// once, the next only after a pause, then one every little while. A page
// is drawn in a few hundredths of a second, so turning one on every pass
// would make an ordinary click turn several and the child could never
// stop on a page.
constexpr VirtualNs kFirstRepeat = 500'000'000;
constexpr VirtualNs kRepeatEvery = 300'000'000;

struct GetMoreHold {
  bool held = false;       // the bottom button went down on Get More and stayed down there
  VirtualNs nextPage = 0;  // when the held press turns the next page
};

// Whether this pass, with the button down on Get More at `now`, turns a page.
bool pageDue(GetMoreHold& hold, VirtualNs now) {
  if (!hold.held) {
    hold = {true, now + kFirstRepeat};
    return true;
  }
  if (now < hold.nextPage) return false;
  hold.nextPage = now + kRepeatEvery;
  return true;
}

StripArea stripAreaAt(int pointerX) {
  if (pointerX < kAddOnFrom) return StripArea::GetMore;
  if (pointerX <= kAddOnTo) return StripArea::AddOn;
  if (pointerX < kReturnFrom) return StripArea::Nothing;
  return StripArea::ReturnToMenu;
}

void printAt(Machine& m, int row, int column, std::string_view text) {
  setTextPosition(m, row, column);
  printText(m, text);
}

// One row of the strip: the left label, blanks, and the right label.
std::string labelRow(const Machine& m, const char* const (&labels)[2]) {
  const std::string_view left = tr(m, labels[0]), right = tr(m, labels[1]);
  const std::size_t used = left.size() + right.size();
  const std::size_t gap = used < kLabelRowLength ? kLabelRowLength - used : 1;
  return std::string(left) + std::string(gap, ' ') + std::string(right);
}

void drawFrameAndStrip(Machine& m) {
  clearScreen(m);
  drawBox(m, 0, 0, kRight, kBottom, kFrameColour);
  drawBox(m, kInnerFrame, kInnerFrame, kRight - kInnerFrame, kBottom - kInnerFrame, kFrameColour);
  floodFill(m, 1, 1, kBandColour, kFrameColour);
  printAt(m, kTitleRow, kTitleColumn, tr(m, kTitle));
  printAt(m, kLabelRow, kLabelColumn, labelRow(m, kLabelTop));
  printAt(m, kLabelRow + 1, kLabelColumn, labelRow(m, kLabelBottom));
  fillBox(m, kBarLeft, kBarTop, kBarRight, kBarBottom, kLineColour);
  for (int y : kRowLines) drawLine(m, kGridLeft, y, kGridRight, y, kLineColour);
  for (int x : kColumnLines) drawLine(m, x, kGridTop, x, kGridBottom, kLineColour);
  drawLine(m, kGridLeft, kStripTopLine, kGridRight, kStripTopLine, kLineColour);
}

// The chosen cell keeps its unmarked image in workBlock: the mark is that
// image inverted, and putting the image back takes the mark off.
void markChosenCell(Program& p) {
  pasteBlock(p.machine, p.chosenCellX, p.chosenCellY, p.workBlock, PasteAction::CopyInverted);
}

void chooseCell(Program& p) {
  Machine& m = p.machine;
  const int c = p.pointerX / kPickPitchX;
  const int r = p.pointerY / kPickPitchY;
  const int previousX = p.chosenCellX, previousY = p.chosenCellY;
  p.chosenCellX = kCellPitchX * c + kImageLeft;
  p.chosenCellY = kCellPitchY * r + kImageTop;
  p.chosenPictureIndex =
      ringIndex(p.nextPicture - kCellsPerPage + kCellsPerRow * r + c, p.pictureCount);
  togglePointer(p);
  if (p.pictureChosen) pasteBlock(m, previousX, previousY, p.workBlock, PasteAction::Copy);
  p.pictureChosen = true;
  captureBlock(m, p.chosenCellX, p.chosenCellY, p.chosenCellX + kImageWidth - 1,
               p.chosenCellY + kImageHeight - 1, p.workBlock);
  markChosenCell(p);
  togglePointer(p);
}

void getMorePictures(Program& p) {
  p.pictureChosen = false;
  togglePointer(p);
  drawPicturePage(p);
  togglePointer(p);
}

Screen returnToMainMenu(Program& p) {
  pasteBlock(p.machine, 0, 0, p.menuImage, PasteAction::Copy);
  togglePointer(p);
  p.pictureOnPad = false;
  p.pictureChosen = false;
  p.sizingPicture = false;
  // The press that chose Return to Menu must not also pick what lies under
  // the pointer on the menu (the colour boxes and the background step).
  waitBottomRelease(p);
  return Screen::Menu;
}

Screen goToPad(Program& p) {
  p.pictureOnPad = true;
  pasteBlock(p.machine, 0, 0, p.padImage, PasteAction::Copy);
  if (p.pictureChosen) {
    pasteClamped(p, p.pointerX, p.pointerY, p.workBlock, PasteAction::Xor);
  } else {
    togglePointer(p);
  }
  // The picture tool goes back to this menu when it sees the top button;
  // the press that brought the child here must act on one screen only.
  waitTopRelease(p);
  return Screen::PictureTool;
}

// Polls until the child leaves the menu; gives the screen that comes next.
Screen runMenuLoop(Program& p) {
  GetMoreHold getMore;
  for (;;) {
    pollPointer(p);
    if (p.topButton) return goToPad(p);
    const bool onStrip = p.pointerY > kLastGridPointerY;
    if (!p.bottomButton || !onStrip || stripAreaAt(p.pointerX) != StripArea::GetMore) {
      getMore.held = false;
    }
    if (!p.bottomButton) continue;
    if (!onStrip) {
      chooseCell(p);
      continue;
    }
    switch (stripAreaAt(p.pointerX)) {
      case StripArea::GetMore:
        if (pageDue(getMore, p.machine.clock.now)) getMorePictures(p);
        break;
      case StripArea::AddOn: return Screen::AddOnSet;
      case StripArea::Nothing: break;
      case StripArea::ReturnToMenu: return returnToMainMenu(p);
    }
  }
}

}  // namespace

int ringIndex(int v, int count) {
  const int r = v % count;
  return r < 0 ? r + count : r;
}

void stepBackOnePage(Program& p) {
  p.nextPicture = ringIndex(p.nextPicture - kCellsPerPage, p.pictureCount);
}

Screen enterPictureMenu(Program& p) {
  togglePointer(p);
  captureBlock(p.machine, 0, 0, kRight, kBottom, p.menuImage);
  return resetPictureMenu(p);
}

Screen resetPictureMenu(Program& p) {
  p.nextPicture = 0;
  p.pictureOnPad = false;
  p.pictureChosen = false;
  return showPictureMenu(p);
}

Screen showPictureMenu(Program& p) {
  drawFrameAndStrip(p.machine);
  drawPicturePage(p);
  if (p.pictureChosen) markChosenCell(p);
  togglePointer(p);
  return runMenuLoop(p);
}

void drawPicturePage(Program& p) {
  for (int k = 0; k < kCellsPerPage; ++k) {
    const int c = k % kCellsPerRow, r = k / kCellsPerRow;
    const int dx = kCellPitchX * c, dy = kCellPitchY * r;
    fillBox(p.machine, kClearLeft + dx, kClearTop + dy, kClearRight + dx, kClearBottom + dy, 0);
    drawMenuPicture(p, p.nextPicture, kOriginX + dx, kOriginY + dy);
    p.nextPicture = ringIndex(p.nextPicture + 1, p.pictureCount);
  }
}

}  // namespace cw
