#include "pad/fill.hpp"

#include "pad/pad.hpp"
#include "platform/graphics.hpp"
#include "shell/pointer.hpp"

namespace cw {

namespace {

// The first colour other than `hotColour` on row y stepping from x by dx,
// or -1 when the row runs out.
int firstOtherColour(Machine& m, int x, int y, int dx, int hotColour) {
  for (x += dx; x >= 0 && x < kScreenWidth; x += dx) {
    const int colour = getPixel(m, x, y);
    if (colour != hotColour) return colour;
  }
  return -1;
}

}  // namespace

// Only the hot spot's row is searched, left first: the colour found there
// wins even when another lies closer on the right.
void fillAtPointer(Program& p) {
  Machine& m = p.machine;
  const int hx = p.pointerX + 6;
  const int hy = p.pointerY + 6;
  const int hotColour = getPixel(m, hx, hy);
  int borderColour = firstOtherColour(m, hx, hy, -1, hotColour);
  if (borderColour < 0) borderColour = firstOtherColour(m, hx, hy, +1, hotColour);
  if (borderColour < 0) borderColour = p.drawColour;
  floodFill(m, hx, hy, p.drawColour, borderColour);
}

void fillTool(Program& p) {
  for (;;) {
    if (p.bottomButton) {
      togglePointer(p);
      fillAtPointer(p);
      togglePointer(p);
    }
    if (p.topButton) {
      returnToMenu(p);
      return;
    }
    pollPointer(p);
  }
}

}  // namespace cw
