#pragma once
// The picture menu: sixteen pictures of the loaded set at a time, one to
// choose and take to the pad.

#include "shell/program.hpp"
#include "shell/screens.hpp"

namespace cw {

// Picking the PICTURE cell of the menu. Called by the menu pick with the
// menu on the screen and the star drawn; returns the screen to show next
// (the pad to place the chosen picture, or the menu again).
Screen enterPictureMenu(Program& p);

}  // namespace cw
