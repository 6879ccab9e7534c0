#include "module/xor_line.hpp"

namespace cw {

// Walks the same pixels as drawLine (forEachLinePixel) and flips each by
// XOR 3, so the band shows on any background and a second identical call
// takes it off again.
//
// The line is half-open: the pixel at (x1, y1) is flipped, the one at
// (x2, y2) is not. The callers draw closed chains (the four edges of a box
// band, a picture's outline), where each corner is the end of one segment
// and the start of the next; flipping both ends would flip every corner
// twice and leave a hole there. A zero-length call therefore flips nothing.
// The pixel path does not depend on the direction, so a chain drawn in
// either order flips the same pixels.
void xorLine(Machine& m, int x1, int y1, int x2, int y2) {
  long flipped = 0;
  // forEachLinePixel skips pixels off the screen, though callers pass points on it.
  forEachLinePixel(x1, y1, x2, y2, [&](int x, int y) {
    if (x == x2 && y == y2) return;
    m.screen[rowOffset(y) + static_cast<std::size_t>(x / 4)] ^=
        static_cast<std::uint8_t>(3 << pixelShift(x));
    ++flipped;
  });
  charge(m, flipped * cost::kDrawPixel);
}

}  // namespace cw
