#pragma once
// Drawing on the screen memory. Coordinates are pixels, x 0..319 to the
// right and y 0..199 down; colours are pixel values 0..3. Every operation
// charges the clock for the pixels it touches.

#include "platform/machine.hpp"

namespace cw {

// Start-up: the four-colour mode, screen cleared, all 25 text rows free.
void setGraphicsMode(Machine& m);
// background 0-15, palette 0 (green, red, brown) or 1 (cyan, magenta, white).
void setColours(Machine& m, int background, int palette);
// All pixels 0, text cursor to row 1, column 1.
void clearScreen(Machine& m);

// Off the screen setPixel does nothing and getPixel gives -1.
void setPixel(Machine& m, int x, int y, int colour);
int getPixel(Machine& m, int x, int y);

// Corners inclusive, in either order; parts off the screen are clipped.
void drawLine(Machine& m, int x1, int y1, int x2, int y2, int colour);  // both end points set
void drawBox(Machine& m, int x1, int y1, int x2, int y2, int colour);   // outline
void fillBox(Machine& m, int x1, int y1, int x2, int y2, int colour);

// Paints every pixel reachable from (x, y) through horizontal and vertical
// neighbours not of the border colour, whatever colour it had. A start of
// the border colour (or off the screen) paints nothing. No recursion.
void floodFill(Machine& m, int x, int y, int fill, int border);

}  // namespace cw
