#pragma once
// The picture tool on the Drawing Pad: the chosen picture's image follows
// the pointer; the bottom button fixes it and starts sizing with an
// outline, the joystick's x choosing the size; a second bottom press draws
// the picture in the drawing colour, the top button drops it. The top
// button with no sizing going on goes back to the picture menu.

#include "shell/program.hpp"
#include "shell/screens.hpp"

namespace cw {

// Runs on the pad until the top button; then keeps the pad in padImage
// and returns the picture menu (showPictureMenu, on the page last shown).
// Entered from the picture menu's top button and from the menu's flip to
// the pad when the selection is the picture cell.
Screen pictureTool(Program& p);

// The sizing loop, from a bottom press with a picture chosen until the
// picture is placed (bottom), dropped (top) or the pad restored (ESC).
// Returns with the image following the pointer again and no outline left.
void sizePicture(Program& p);

// Takes the sizing outline off the screen if it is shown. Called once,
// when the program ends during sizing, to keep the drawing without it.
void takeOffSizingOutline(Program& p);

}  // namespace cw
