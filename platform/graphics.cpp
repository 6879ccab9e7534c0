#include "platform/graphics.hpp"

namespace cw {

// Stubs so the tree links; the drawing routines follow.
void setGraphicsMode(Machine&) {}
void setColours(Machine& m, int background, int palette) { m.colours = {background, palette}; }
void clearScreen(Machine& m) {
  m.screen.fill(0);
  m.cursor = {};
}
void setPixel(Machine&, int, int, int) {}
int getPixel(Machine&, int, int) { return -1; }
void drawLine(Machine&, int, int, int, int, int) {}
void drawBox(Machine&, int, int, int, int, int) {}
void fillBox(Machine&, int, int, int, int, int) {}
void floodFill(Machine&, int, int, int, int) {}

}  // namespace cw
