#include "pictures/picture_tool.hpp"

#include <algorithm>

#include "pad/stamps.hpp"
#include "pictures/picture_menu.hpp"
#include "pictures/picture_strings.hpp"
#include "platform/blocks.hpp"
#include "shell/pointer.hpp"

namespace cw {
namespace {

// The picture's origin inside its image, as in a cell of the picture menu:
// at size 1 the placed picture covers its image exactly.
constexpr int kOriginInImageX = 6, kOriginInImageY = 30;
constexpr int kSizeBand = 30;  // pointer x pixels per size step

void showImageAtPointer(Program& p) {
  pasteClamped(p, p.pointerX, p.pointerY, p.workBlock, PasteAction::Xor);
}

// The image is shown clamped inside the screen, so sizing starts from
// where the child saw it.
void clampAnchor(Program& p) {
  p.anchorX = std::clamp(p.anchorX, 0, kScreenWidth - blockWidth(p.workBlock));
  p.anchorY = std::clamp(p.anchorY, 0, kScreenHeight - blockHeight(p.workBlock));
}

// The flag flips first: the walk always completes, also when the window
// closes during it.
void toggleOutline(Program& p) {
  p.outlineShown = !p.outlineShown;
  traceOutline(p, p.chosenPictureIndex, p.anchorX + kOriginInImageX, p.anchorY + kOriginInImageY,
               p.sizeSetting);
}

// ESC on the pad puts padImage back, which takes the outline off, and the
// restore shows the image at the pointer: the sizing is over, and the
// outline must not be toggled again over the restored pad. Says whether
// the poll restored the pad.
//
// The poll reads the buttons afresh, so a press that an outline walk saw
// (a click that ended during the redraw, which the host reported to the
// walk's read) is kept: a press made while an outline is drawn always
// reaches the sizing.
bool pollRestoredPad(Program& p) {
  const bool bottomSeen = p.bottomButton, topSeen = p.topButton;
  const int restoresBefore = p.padRestores;
  pollPointer(p);
  p.bottomButton = p.bottomButton || bottomSeen;
  p.topButton = p.topButton || topSeen;
  return p.padRestores != restoresBefore;
}

void endSizing(Program& p) { p.sizingPicture = false; }

// Sizing ends only once the picture's image is about to be shown again: at
// every wait for a button the screen then holds what the flags say (no
// pointer while sizing, the outline as outlineShown), which is what the
// drawing kept at a closed window relies on.
void placePicture(Program& p) {
  toggleOutline(p);
  waitBottomRelease(p);
  drawPlacedPicture(p, p.chosenPictureIndex, p.anchorX + kOriginInImageX,
                    p.anchorY + kOriginInImageY, sizeFactor(p.sizeSetting), p.drawColour);
  waitBottomRelease(p);
  endSizing(p);
  showImageAtPointer(p);
}

void dropPicture(Program& p) {
  toggleOutline(p);
  waitTopRelease(p);
  endSizing(p);
  showImageAtPointer(p);
}

// The pointer stays on the pad until the button is up, for the same reason.
Screen backToPictureMenu(Program& p) {
  waitTopRelease(p);
  if (p.pictureChosen) {
    showImageAtPointer(p);  // takes the image off: exclusive-or
  } else {
    togglePointer(p);
  }
  captureBlock(p.machine, 0, 0, kScreenWidth - 1, kScreenHeight - 1, p.padImage);
  p.pictureOnPad = false;
  stepBackOnePage(p);
  p.padActive = false;
  return Screen::PictureMenuAgain;
}

}  // namespace

Screen pictureTool(Program& p) {
  for (;;) {
    pollPointer(p);
    p.padActive = true;
    if (p.pictureChosen && p.bottomButton) {
      waitBottomRelease(p);
      p.anchorX = p.pointerX;
      p.anchorY = p.pointerY;
      sizePicture(p);
      continue;  // the buttons it read belong to the sizing
    }
    if (p.topButton) return backToPictureMenu(p);
  }
}

void takeOffSizingOutline(Program& p) {
  if (!p.outlineShown) return;
  p.outlineShown = false;
  traceOutlineWithoutButtons(p, p.chosenPictureIndex, p.anchorX + kOriginInImageX,
                             p.anchorY + kOriginInImageY, p.sizeSetting);
}

void sizePicture(Program& p) {
  p.sizingPicture = true;
  clampAnchor(p);
  pasteBlock(p.machine, p.anchorX, p.anchorY, p.workBlock, PasteAction::Xor);
  p.sizeSetting = p.pointerX;
  // The press that started the sizing is over (pictureTool waited for its
  // release): from here on only a press the walks or the polls see counts.
  p.bottomButton = false;
  p.topButton = false;
  toggleOutline(p);
  for (;;) {
    p.sizeSetting = p.pointerX;
    if (pollRestoredPad(p)) return endSizing(p);
    if (p.sizeSetting / kSizeBand != p.pointerX / kSizeBand) {
      toggleOutline(p);
      if (pollRestoredPad(p)) return endSizing(p);
      p.sizeSetting = p.pointerX;
      toggleOutline(p);
    }
    if (p.bottomButton) return placePicture(p);
    if (p.topButton) return dropPicture(p);
  }
}

}  // namespace cw
