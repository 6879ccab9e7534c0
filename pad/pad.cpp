#include "pad/pad.hpp"

#include "module/xor_line.hpp"
#include "pad/fill.hpp"
#include "pad/shape_tools.hpp"
#include "pad/stamps.hpp"
#include "pad/text_tool.hpp"
#include "pictures/picture_tool.hpp"
#include "platform/blocks.hpp"
#include "platform/speech.hpp"
#include "platform/text.hpp"
#include "shell/pointer.hpp"

namespace cw {

namespace {

// The menu only flips to the pad for the selections of its cells and
// stamps, so this is never reached; should it be, the menu comes back
// whole instead of leaving the pad up with the menu loop running on it.
void noTool(Program& p) {
  waitTopRelease(p);
  returnToMenu(p);
}

void runDrawingTool(Program& p) {
  switch (p.selection) {
    case 0: freehandTool(p); return;
    case 1: lineTool(p); return;
    case 2: dotTool(p); return;
    case 3: boxTool(p); return;
    case 4: eraserTool(p); return;
    case 5: connectedLinesTool(p); return;
    case 7: fillTool(p); return;
    case 8: textTool(p); return;
    case 11: returnToMenu(p); return;  // the help cell: the pad for one poll
    case 12:
    case 13:
    case 14:
    case 15:
    case 16: stampTool(p); return;
    default: noTool(p); return;
  }
}

// Every tool but the picture tool ends in returnToMenu; the picture tool
// hands on to the picture menu.
Screen runTool(Program& p) {
  if (p.selection == 6) return pictureTool(p);
  runDrawingTool(p);
  return Screen::Menu;
}

void updateLineBand(Program& p) {
  p.lineBand = {p.anchorX + 6, p.anchorY + 6, p.lastPointerX + 6, p.lastPointerY + 6};
  eraseLineBand(p);  // the band of the previous poll
  p.lineBand.x2 = p.pointerX + 6;
  p.lineBand.y2 = p.pointerY + 6;
  eraseLineBand(p);  // drawing it is the same exclusive-or
}

// Each old edge is followed by the matching new one.
void updateBoxBand(Program& p) {
  BoxBand& b = p.boxBand;
  b = {p.anchorX + 6,  p.anchorY + 6,      p.pointerX + 6,
       p.pointerY + 6, p.lastPointerX + 6, p.lastPointerY + 6};
  Machine& m = p.machine;
  xorLine(m, b.ax, b.ay, b.lx, b.ay);
  xorLine(m, b.ax, b.ay, b.nx, b.ay);
  xorLine(m, b.lx, b.ay, b.lx, b.ly);
  xorLine(m, b.nx, b.ay, b.nx, b.ny);
  xorLine(m, b.lx, b.ly, b.ax, b.ly);
  xorLine(m, b.nx, b.ny, b.ax, b.ny);
  xorLine(m, b.ax, b.ly, b.ax, b.ay);
  xorLine(m, b.ax, b.ny, b.ax, b.ay);
}

}  // namespace

Screen enterPad(Program& p) {
  Machine& m = p.machine;
  p.padActive = true;
  togglePointer(p);  // the star leaves the menu screen
  captureBlock(m, 0, 0, kScreenWidth - 1, kScreenHeight - 1, p.menuImage);
  pasteBlock(m, 0, 0, p.padImage, PasteAction::Copy);
  // The star stands at (0, 0) for a moment; the poll moves it to the pointer.
  pasteBlock(m, 0, 0, p.starImage, PasteAction::Xor);
  p.lastPointerX = 0;
  p.lastPointerY = 0;
  pollPointer(p);
  return runTool(p);
}

void returnToMenu(Program& p) {
  Machine& m = p.machine;
  disarmErrorTrap(p);  // whatever a dialog left armed
  togglePointer(p);
  p.padActive = false;
  captureBlock(m, 0, 0, kScreenWidth - 1, kScreenHeight - 1, p.padImage);
  pasteBlock(m, 0, 0, p.menuImage, PasteAction::Copy);
  togglePointer(p);
}

void restorePad(Program& p) {
  ++p.padRestores;
  pasteBlock(p.machine, 0, 0, p.padImage, PasteAction::Copy);
  // The paste took the band and the anchor mark off the screen; a shape
  // left in progress would bring its old band back at the next poll and a
  // stray star when finished, so the restore ends it and the tool is idle.
  p.anchorSet = false;
  // It took a sizing outline off too, which ends the sizing: the picture
  // tool finds the image at the pointer again (padRestores tells it).
  p.sizingPicture = false;
  p.outlineShown = false;
  // The pointer is drawn anew where it is now, so that is where the rest of
  // the poll finds it, also when the image is a picture's: the paste took
  // the one at the last position away.
  p.lastPointerX = p.pointerX;
  p.lastPointerY = p.pointerY;
  if (p.pictureChosen && p.pictureOnPad) {
    pasteClamped(p, p.pointerX, p.pointerY, p.workBlock, PasteAction::Xor);
  } else {
    togglePointer(p);
  }
}

void updateRubberBand(Program& p) {
  switch (p.selection) {
    case 1:
    case 5: updateLineBand(p); return;
    case 3: updateBoxBand(p); return;
    default: return;
  }
}

void eraseLineBand(Program& p) {
  xorLine(p.machine, p.lineBand.x1, p.lineBand.y1, p.lineBand.x2, p.lineBand.y2);
}

void eraseBoxBand(Program& p) {
  const BoxBand& b = p.boxBand;
  Machine& m = p.machine;
  xorLine(m, b.ax, b.ay, b.nx, b.ay);
  xorLine(m, b.nx, b.ay, b.nx, b.ny);
  xorLine(m, b.nx, b.ny, b.ax, b.ny);
  xorLine(m, b.ax, b.ny, b.ax, b.ay);
}

void takeOffPadMarks(Program& p) {
  if (p.typing) {
    // The star is off while the child types; only the underscore shows.
    setTextPosition(p.machine, p.pointerY / 8 + 1, p.pointerX / 8 + 1);
    const QuietPrinting cursor(p.machine);
    printText(p.machine, " ");
    return;
  }
  // A picture being sized shows its outline and no pointer.
  if (p.sizingPicture) {
    takeOffSizingOutline(p);
    return;
  }
  // Every mark is drawn by exclusive-or, so the order of taking them off
  // does not matter; the star at the anchor and the one at the pointer are
  // the same image until the pointer first moves, and cancel.
  if (p.pictureChosen && p.pictureOnPad) {
    pasteClamped(p, p.lastPointerX, p.lastPointerY, p.workBlock, PasteAction::Xor);
  } else {
    toggleLastPointer(p);
  }
  if (!p.anchorSet) return;
  if (p.selection == 3) {
    eraseBoxBand(p);
  } else {
    eraseLineBand(p);
  }
  toggleAnchorMark(p);
}

}  // namespace cw
