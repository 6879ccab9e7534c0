#pragma once
// The flip between the menu and the Drawing Pad, the pad's ESC restore and
// the rubber band.

#include "shell/program.hpp"
#include "shell/screens.hpp"

namespace cw {

// The top button on the menu (mainLoop, unless the file or clear cell is
// the selection): shows the pad and runs the tool of `selection` until it
// has returned to the menu (Screen::Menu), or, for the picture tool, until
// it hands on to the picture menu.
Screen enterPad(Program& p);
// The way back from every tool: disarms the error trap, keeps the pad in
// padImage, shows the menu as it was, highlights included.
void returnToMenu(Program& p);
// ESC on the pad (called by pollPointer): the pad as it was last entered,
// with the pointer drawn again; a line or box in progress is dropped.
void restorePad(Program& p);
// Every poll while an anchor is set: moves the exclusive-or band from the
// last pointer position to the current one.
void updateRubberBand(Program& p);
// The line tools and the box tool: take the band drawn last off the pad.
void eraseLineBand(Program& p);
void eraseBoxBand(Program& p);
// The pad as the child sees it, with nothing drawn only for a while: the
// pointer, a band and anchor mark in progress, the typing cursor. Called
// once, when the program ends, to keep the drawing; the tool cannot go on.
void takeOffPadMarks(Program& p);

}  // namespace cw
