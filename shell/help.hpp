#pragma once
// Three pages of helpful hints: the joystick's buttons, the TEXT cell and
// the PICTURE cell.

#include "shell/program.hpp"

namespace cw {

// Picking the help cell. Called by the menu pick with the menu on the
// screen and the star drawn; the bottom button turns the pages (no way
// back, no way out early), and after the third the menu comes back exactly
// as it was, with the star drawn. The stick, the top button and the
// keyboard are not read meanwhile.
void showHelp(Program& p);

}  // namespace cw
