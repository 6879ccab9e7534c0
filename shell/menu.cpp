#include "shell/menu.hpp"

#include <algorithm>

#include "pictures/picture_menu.hpp"
#include "platform/blocks.hpp"
#include "platform/devices.hpp"
#include "platform/graphics.hpp"
#include "platform/speech.hpp"
#include "platform/text.hpp"
#include "shell/help.hpp"
#include "shell/pointer.hpp"
#include "shell/screens.hpp"
#include "storage/clear_pad.hpp"
#include "storage/file_menu.hpp"

namespace cw {
namespace {

// The menu screen. Boxes in screen pixels, corners inclusive; a pick is
// decided by the pointer (the star's top-left corner, hot spot +6, +6).
//
//   item                box                                  picked at pointer
//   grid cell 4r + c    x 20+70c .. 89+70c                    x 14+70c .. 83+70c (c = 0 from -6)
//                       y 22+40r .. 61+40r, row 2: 102..146   y 16+40r .. 55+40r (r = 0 from -6,
//                                                             r = 2 up to 140)
//   gap                 -                                     y 141 .. 152: nothing
//   stamp box s 12..16  x 20+28(s-12) .. 48+28(s-12)          x 14+28(s-12) .. 41+28(s-12)
//                       y 160 .. 190                          y 153 and more
//   its stamp           x 27+28(s-12) .. 39+28(s-12), y 169..181
//   colour box k 0..3   x 166+28k .. 182+28k, y 172 .. 180    x 154+28k .. 181+28k, y > 153
//   background/palette  right of the colour boxes             x > 265, y > 153
//   palette number      text row 22, columns 36-37
//   background number   text row 23, columns 36-37
constexpr int kCellPitchX = 70, kCellPitchY = 40;
constexpr int kGridLeft = 20, kGridTop = 22;
constexpr int kCellWidth = 70, kCellHeight = 40, kLowRowExtra = 5;
constexpr int kPickOffsetX = 14, kPickOffsetY = 16;
constexpr int kColourAreaFrom = 153;  // x and y beyond this: the colour area
constexpr int kGapTop = 140, kStampRowPick = 153;
constexpr int kLastColourBoxPick = 265;
constexpr int kRightOfGridPick = 294;  // hot spot x 300 and more: right of cell column 3
constexpr int kStampPitch = 28, kStampBoxTop = 160, kStampBoxBottom = 190;
constexpr int kStampTop = 169, kStampBottom = 181;
constexpr int kColourPitch = 28, kColourBoxLeft = 166, kColourBoxTop = 172, kColourBoxBottom = 180;
constexpr int kColourBoxWidth = 17;
constexpr int kFirstStamp = 12;
constexpr int kNumberColumn = 36, kPaletteRow = 22, kBackgroundRow = 23;

constexpr int kEraserCell = 4, kPictureCell = 6, kClearCell = 9, kFileCell = 10, kHelpCell = 11;

// Presses the cell and stamp formulas map to no box are ignored, with no
// beep, no inversion and no change of `selection` or of the pick position:
//  - the hot spot right of the grid (pointer x 294 and more, hot spot x 300
//    and more) in grid rows 0 to 2, pointer y up to 140: the cell formula
//    gives a fifth column, which it counts as the first cell of the next
//    row (4 or 8 for rows 0 and 1; stamp 22 in row 2, cell 8 in its lowest
//    five rows). The hot spot is on no cell there (cell column 3 ends at
//    x 299), and inverting a cell elsewhere would show the child a pick
//    they did not make;
//  - pointer y exactly 153 right of x 153: the stamp formula gives stamps
//    17 to 22, for which there is no tool, and whose box would lie over the
//    colour boxes or, for 22, past the screen's right edge (x 300 to 328).
// Both calls of the press see the same pointer, so the first one leaves
// the previous pick highlighted and the second does nothing either.
bool pickHasNoBox(int pointerX, int pointerY) {
  return (pointerY <= kGapTop && pointerX >= kRightOfGridPick) ||
         (pointerY == kStampRowPick && pointerX > kColourAreaFrom);
}

// The formula counts the lowest five rows of grid row 2 (hot spot y 142 to
// 146) as a fourth row; those picks belong to the row-2 cell above.
bool inLowestRowsOfGrid(int menuPointerY) { return menuPointerY > 135 && menuPointerY < 141; }

void runCellAction(Program& p, int cell) {
  switch (cell) {
    case kEraserCell: makeEraserBlock(p); break;
    case kPictureCell: runScreens(p, Screen::PictureMenu); break;
    case kClearCell: confirmClearPad(p); break;
    case kFileCell: showFileMenu(p); break;
    case kHelpCell: showHelp(p); break;
    default: break;  // the drawing tools start from the top button
  }
}

void pickGridCell(Program& p, int cell) {
  Machine& m = p.machine;
  const CellBox box = menuCellBox(cell);
  captureBlock(m, box.left, box.top, box.right, box.bottom, p.workBlock);
  pasteBlock(m, box.left, box.top, p.workBlock, PasteAction::CopyInverted);
  // The first call of a press inverts the old cell back; its action ran
  // when it was picked and does not run again.
  if (p.cellHighlighted) {
    p.cellHighlighted = false;
    return;
  }
  p.cellHighlighted = true;
  runCellAction(p, cell);
}

int stampSquareLeft(int stamp) { return kStampPitch * stamp - 309; }

void pickStampBox(Program& p) {
  Machine& m = p.machine;
  p.selection = (p.menuPointerX - kPickOffsetX) / kStampPitch + kFirstStamp;
  const int x = kStampPitch * p.selection - 316;
  togglePointer(p);  // the star must not be copied with the stamp
  captureBlock(m, x, kStampBoxTop, x + kStampPitch, kStampBoxBottom, p.workBlock);
  captureBlock(m, x + 7, kStampTop, x + 19, kStampBottom, p.stampImage);
  recolourBlock(p.stampImage, p.drawColour);
  pasteBlock(m, x, kStampBoxTop, p.workBlock, PasteAction::CopyInverted);
  // The stamp as now shown, inverted: the mask the stamp tool pastes first.
  captureBlock(m, x + 7, kStampTop, x + 19, kStampBottom, p.workBlock);
  togglePointer(p);
}

// The stamp of the highlighted box in the new drawing colour; workBlock is
// left holding its mask again.
void recolourStamp(Program& p) {
  const int x = stampSquareLeft(p.selection);
  captureBlock(p.machine, x, kStampTop, x + 12, kStampBottom, p.workBlock);
  invertBlockPixels(p.workBlock);
  copyBlockPixels(p.workBlock, p.stampImage);
  invertBlockPixels(p.workBlock);
  recolourBlock(p.stampImage, p.drawColour);
}

void pickColourBox(Program& p) {
  Machine& m = p.machine;
  const int x = kColourPitch * ((p.colourPickX - 154) / kColourPitch) + kColourBoxLeft;
  captureBlock(m, x, kColourBoxTop, x + kColourBoxWidth - 1, kColourBoxBottom, p.workBlock);
  pasteBlock(m, x, kColourBoxTop, p.workBlock, PasteAction::CopyInverted);
  p.colourPickX = p.pointerX;
  p.drawColour = (x - 154) / kColourPitch;
  if (p.selection >= kFirstStamp) recolourStamp(p);
  // The box inversion used workBlock, which held the eraser.
  if (p.selection == kEraserCell) makeEraserBlock(p);
}

void showColourNumbers(Program& p) {
  Machine& m = p.machine;
  togglePointer(p);
  setTextPosition(m, kPaletteRow, kNumberColumn);
  printNumber2(m, p.paletteNumber == 0 ? 0 : 1);
  setTextPosition(m, kBackgroundRow, kNumberColumn);
  printNumber2(m, p.backgroundColour);
  togglePointer(p);
}

// Of the two calls of a press exactly one steps the colours, whichever way
// cellHighlighted stood, and the flag ends as it was.
void stepBackgroundAndPalette(Program& p) {
  if (p.cellHighlighted) {
    p.cellHighlighted = false;
    return;
  }
  if (++p.backgroundColour > 15) {
    p.backgroundColour = 0;
    p.paletteNumber = p.paletteNumber == 0 ? -1 : 0;
  }
  p.cellHighlighted = true;
  setColours(p.machine, p.backgroundColour, p.paletteNumber == 0 ? 0 : 1);
  showColourNumbers(p);
  waitBottomRelease(p);
}

// ---- The names said when the star rests on an item ------------------------

constexpr VirtualNs kRestBeforeName = 1'000'000'000;  // about a second
constexpr int kNoItem = -1, kFirstColourItem = 20, kPaperItem = 24;

// The menu item under the star, by the pick formulas: a grid cell 0-11, a
// stamp box 12-16, a colour box 20-23, the paper 24, or none.
int menuItemAt(int pointerX, int pointerY) {
  if (pointerY > kColourAreaFrom && pointerX > kColourAreaFrom) {
    if (pointerX > kLastColourBoxPick) return kPaperItem;
    return kFirstColourItem + std::min(3, (pointerX - kColourAreaFrom - 1) / kColourPitch);
  }
  if (pointerY > kGapTop && pointerY < kStampRowPick) return kNoItem;
  if (pickHasNoBox(pointerX, pointerY) || pointerX < kPickOffsetX || pointerY < kPickOffsetY) {
    return kNoItem;
  }
  int item =
      (pointerX - kPickOffsetX) / kCellPitchX + 4 * ((pointerY - kPickOffsetY) / kCellPitchY);
  while (item >= kFirstStamp && inLowestRowsOfGrid(pointerY)) item -= 4;
  if (item < kFirstStamp) return item;
  const int stamp = (pointerX - kPickOffsetX) / kStampPitch + kFirstStamp;
  return stamp <= kFirstStamp + 4 ? stamp : kNoItem;
}

constexpr const char* kCellNames[] = {
    NC_("spoken", "Draw"),          NC_("spoken", "Line"),   NC_("spoken", "Dots"),
    NC_("spoken", "Box"),           NC_("spoken", "Eraser"), NC_("spoken", "Zigzag"),
    NC_("spoken", "Pictures"),      NC_("spoken", "Fill"),   NC_("spoken", "Text"),
    NC_("spoken", "Clear the pad"), NC_("spoken", "Files"),  NC_("spoken", "Help")};
constexpr const char* kStampNames[] = {NC_("spoken", "Stamp: heart"), NC_("spoken", "Stamp: star"),
                                       NC_("spoken", "Stamp: smiling face"),
                                       NC_("spoken", "Stamp: flower"),
                                       NC_("spoken", "Stamp: fish")};
// The drawing colours of the two palettes; colour 0 is the paper's own.
constexpr const char* kColourNames[2][3] = {
    {NC_("spoken", "Colour: green"), NC_("spoken", "Colour: red"), NC_("spoken", "Colour: brown")},
    {NC_("spoken", "Colour: cyan"), NC_("spoken", "Colour: magenta"),
     NC_("spoken", "Colour: white")}};

const char* menuItemName(const Program& p, int item) {
  if (item < kFirstStamp) return kCellNames[item];
  if (item < kFirstColourItem) return kStampNames[item - kFirstStamp];
  if (item == kPaperItem) return NC_("spoken", "Paper");
  const int colour = item - kFirstColourItem;
  if (colour == 0) return NC_("spoken", "Colour: like the paper");
  return kColourNames[p.paletteNumber == 0 ? 0 : 1][colour - 1];
}

void sayRestingMenuItem(Program& p) {
  Machine& m = p.machine;
  if (!m.speech.on) return;
  const int item = menuItemAt(p.pointerX, p.pointerY);
  if (item != p.restingItem) {
    p.restingItem = item;
    p.restingSince = m.clock.now;
    p.restingItemSaid = false;
    return;
  }
  if (item == kNoItem || p.restingItemSaid || m.clock.now - p.restingSince < kRestBeforeName)
    return;
  p.restingItemSaid = true;
  if (const auto name = spokenForm(m, menuItemName(p, item))) sayNow(m, *name);
}

}  // namespace

CellBox menuCellBox(int cell) {
  const int x = kCellPitchX * (cell % 4) + kGridLeft;
  const int y = kCellPitchY * (cell / 4) + kGridTop;
  const int bottom = y + kCellHeight - 1 + (y > 100 ? kLowRowExtra : 0);
  return {x, y, x + kCellWidth - 1, bottom};
}

void mainLoop(Program& p) {
  for (;;) {
    pollPointer(p);
    sayRestingMenuItem(p);
    if (p.bottomButton) {
      pickMenuItem(p);
      pickMenuItem(p);
    }
    // The clear and file cells have no tool; their dialogs ran on the pick.
    if (p.topButton && p.selection != kClearCell && p.selection != kFileCell) {
      runScreens(p, Screen::Pad);
    }
  }
}

void pickMenuItem(Program& p) {
  if (p.pointerY > kColourAreaFrom && p.pointerX > kColourAreaFrom) {
    pickColourArea(p);
    return;
  }
  if (p.pointerY > kGapTop && p.pointerY < kStampRowPick) return;
  if (pickHasNoBox(p.pointerX, p.pointerY)) return;
  // Kept before the action runs: the picture menu moves the pointer on its
  // own screen, and the next press must invert back this pick's box.
  const int pickX = p.pointerX;
  const int pickY = p.pointerY;
  p.selection = (p.menuPointerX - kPickOffsetX) / kCellPitchX +
                4 * ((p.menuPointerY - kPickOffsetY) / kCellPitchY);
  beep(p.machine);
  while (p.selection >= kFirstStamp && inLowestRowsOfGrid(p.menuPointerY)) p.selection -= 4;
  if (p.selection >= kFirstStamp) {
    pickStampBox(p);
  } else {
    pickGridCell(p, p.selection);
  }
  p.menuPointerX = pickX;
  p.menuPointerY = pickY;
}

void pickColourArea(Program& p) {
  if (p.pointerX <= kLastColourBoxPick) {
    pickColourBox(p);
  } else {
    stepBackgroundAndPalette(p);
  }
}

void makeEraserBlock(Program& p) {
  Machine& m = p.machine;
  // The corner is colour 0 (the menu picture starts at x 19): its inverted
  // copy is all colour 3, and pasting that by exclusive-or clears it again.
  captureBlock(m, 0, 0, 6, 6, p.workBlock);
  pasteBlock(m, 0, 0, p.workBlock, PasteAction::CopyInverted);
  captureBlock(m, 0, 0, 6, 6, p.workBlock);
  pasteBlock(m, 0, 0, p.workBlock, PasteAction::Xor);
}

void waitAnyKey(Program& p) {
  while (pollKey(p.machine).empty()) {
  }
}

}  // namespace cw
