#include "shell/pointer.hpp"

#include <cmath>

#include "pad/pad.hpp"
#include "pad/stamps.hpp"
#include "platform/blocks.hpp"
#include "platform/devices.hpp"
#include "platform/graphics.hpp"
#include "storage/making_of/recorder.hpp"

namespace cw {
namespace {

constexpr char kEscape = '\x1b';
constexpr int kHotSpot = 6;  // the star's centre, right of and below its corner

// The pointer's limits: the hot spot may reach every pixel of the screen.
constexpr int kMinPointer = -kHotSpot;
constexpr int kMaxPointerX = kScreenWidth - 1 - kHotSpot;   // 313
constexpr int kMaxPointerY = kScreenHeight - 1 - kHotSpot;  // 193

// The old machine computed the pointer in single precision: the quotient
// first, then the multiplication, then rounding down. Keeping that order
// and precision gives the same pixel for every raw reading, including the
// halfway reading of 155, 95.
int scaleReading(int raw, int low, int high, float span) {
  const float quotient = static_cast<float>(static_cast<long long>(raw) - low) /
                         static_cast<float>(static_cast<long long>(high) - low);
  const float scaled = std::floor(quotient * span);
  // Far-off readings (and an uncalibrated stick, whose quotient is not a
  // number) are kept well inside int; the clamp brings them on screen.
  constexpr float kFar = 100000.0F;
  if (!(scaled > -kFar)) return -static_cast<int>(kFar);
  if (scaled > kFar) return static_cast<int>(kFar);
  return static_cast<int>(scaled) - 10;
}

void readStick(Program& p) {
  const RawStick raw = readJoystick(p.machine);
  p.pointerX = scaleReading(raw.x, p.joyLeft, p.joyRight, 330.0F);
  p.pointerY = scaleReading(raw.y, p.joyTop, p.joyBottom, 210.0F);
}

// An ordinary key hands the pointer back to the joystick; the arrows move
// it one pixel each.
void applyArrowKey(Program& p) {
  if (p.lastKey.size() == 1) {
    p.keyboardMode = false;
    return;
  }
  if (p.lastKey.size() != 2 || p.lastKey[0] != '\0') return;
  switch (p.lastKey[1]) {
    case 'M': ++p.pointerX; break;
    case 'K': --p.pointerX; break;
    case 'H': --p.pointerY; break;
    case 'P': ++p.pointerY; break;
    default: break;
  }
}

void clampPointer(Program& p) {
  if (p.pointerX > kMaxPointerX) p.pointerX = kMaxPointerX;
  if (p.pointerY > kMaxPointerY) p.pointerY = kMaxPointerY;
  if (p.pointerX < kMinPointer) p.pointerX = kMinPointer;
  if (p.pointerY < kMinPointer) p.pointerY = kMinPointer;
}

bool pointerMoved(const Program& p) {
  return p.pointerX != p.lastPointerX || p.pointerY != p.lastPointerY;
}

void drawPointer(Program& p) {
  // The sizing loop shows the picture's outline itself.
  if (p.sizingPicture) return;
  if (p.pictureChosen && p.pictureOnPad) {
    // The pointer is the chosen picture's image, kept whole on the screen.
    if (pointerMoved(p)) {
      pasteClamped(p, p.lastPointerX, p.lastPointerY, p.workBlock, PasteAction::Xor);
      pasteClamped(p, p.pointerX, p.pointerY, p.workBlock, PasteAction::Xor);
    }
    return;
  }
  if (pointerMoved(p)) {
    toggleLastPointer(p);
    togglePointer(p);
  }
  // Off and on again on every poll: a frame sampled in between catches the
  // star off, which makes it flash.
  togglePointer(p);
  togglePointer(p);
  // The band still needs lastPointerX/Y to erase its previous position.
  if (p.anchorSet) updateRubberBand(p);
}

// The whole image when it stays clear of every edge, otherwise only its
// hot-spot pixel, which is always on the screen once the pointer is clamped.
void flipPointerImageAt(Program& p, int x, int y) {
  Machine& m = p.machine;
  const int width = blockWidth(p.starImage);
  const int height = blockHeight(p.starImage);
  if (x >= 0 && x < kScreenWidth - width && y >= 0 && y < kScreenHeight - height) {
    pasteBlock(m, x, y, p.starImage, PasteAction::Xor);
    return;
  }
  const int colour = getPixel(m, x + kHotSpot, y + kHotSpot);
  if (colour >= 0) setPixel(m, x + kHotSpot, y + kHotSpot, 3 - colour);
}

}  // namespace

void pollPointer(Program& p) {
  p.lastKey = pollKey(p.machine);
  if (!p.keyboardMode) {
    readStick(p);
    // Before the clamp: the star the restore draws at an off-screen
    // position changes nothing, and the steps below draw it on the screen.
    if (p.lastKey.size() == 1 && p.lastKey[0] == kEscape && p.padActive) restorePad(p);
    if (p.lastKey.size() == 2) p.keyboardMode = true;
  }
  if (p.keyboardMode) applyArrowKey(p);
  clampPointer(p);
  drawPointer(p);
  p.lastPointerX = p.pointerX;
  p.lastPointerY = p.pointerY;
  p.bottomButton = buttonDown(p.machine, Button::Bottom);
  p.topButton = buttonDown(p.machine, Button::Top);
  samplePadForMakingOf(p);
}

void togglePointer(Program& p) { flipPointerImageAt(p, p.pointerX, p.pointerY); }
void toggleLastPointer(Program& p) { flipPointerImageAt(p, p.lastPointerX, p.lastPointerY); }
void toggleAnchorMark(Program& p) { flipPointerImageAt(p, p.anchorX, p.anchorY); }

void waitBottomRelease(Program& p) {
  while (buttonDown(p.machine, Button::Bottom)) {
  }
}

void waitTopRelease(Program& p) {
  while (buttonDown(p.machine, Button::Top)) {
  }
}

void waitBottomPress(Program& p) {
  while (!buttonDown(p.machine, Button::Bottom)) {
  }
}

}  // namespace cw
