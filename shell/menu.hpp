#pragma once
// The menu screen, the program's home: twelve cells, five stamp boxes, four
// colour boxes and the background-and-palette area, and the main loop.

#include "shell/program.hpp"

namespace cw {

// Polls the pointer; the bottom button picks what is under it, the top
// button shows the pad with the tool of `selection`. Entered once, at the
// end of start-up; every screen and tool returns to it. Never returns: the
// program ends by WindowClosed or a fatal error thrown through it.
[[noreturn]] void mainLoop(Program& p);

// One half of a pick: inverts back the box at the remembered pick position
// (menuPointerX/Y) or inverts the box there and starts its action, then
// remembers the pointer as the pick position. mainLoop calls it twice per
// pass with the bottom button down, start-up once.
void pickMenuItem(Program& p);

// The box of grid cell 0 to 11, corners inclusive: what a pick of the cell
// inverts, and so the place its picture and its label are drawn in.
struct CellBox {
  int left, top, right, bottom;
};
CellBox menuCellBox(int cell);

// The colour boxes and the background-and-palette area: the part of a
// pick right of x 153 below the stamp row's top. Called by pickMenuItem.
void pickColourArea(Program& p);

// Makes the eraser's 7 by 7 block of colour 3 in workBlock from the menu's
// blank top-left corner. Called when the eraser cell is picked and after a
// colour pick while it is the selection.
void makeEraserBlock(Program& p);

// Returns when a key has come; the key is dropped. The disk prompts call it.
void waitAnyKey(Program& p);

}  // namespace cw
