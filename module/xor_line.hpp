#pragma once
// The line half of the line and print module: rubber bands and picture
// outlines, drawn so that drawing them again takes them off.

#include "platform/machine.hpp"

namespace cw {

// Flips every pixel of the straight line from (x1, y1) to (x2, y2) by
// exclusive-or with 3. Callers pass points on the screen.
void xorLine(Machine& m, int x1, int y1, int x2, int y2);

}  // namespace cw
