#pragma once
// The flip between the menu and the Drawing Pad, the pad's ESC restore and
// the rubber band.

#include "shell/program.hpp"

namespace cw {

// The top button on the menu: shows the pad and runs the tool of
// `selection` until it returns to the menu.
void enterPad(Program& p);
// The way back from every tool: keeps the pad in padImage, shows the menu.
void returnToMenu(Program& p);
// ESC on the pad (called by pollPointer): the pad as it was last entered.
void restorePad(Program& p);
// Every poll while an anchor is set: moves the exclusive-or band.
void updateRubberBand(Program& p);
void eraseBoxBand(Program& p);

}  // namespace cw
