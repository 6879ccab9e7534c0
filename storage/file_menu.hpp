#pragma once
// The file menu: save, load, list and print pictures, worked with the
// keyboard.

#include "shell/program.hpp"

namespace cw {

// Picking the file cell of the menu. Called by the menu pick with the menu
// on the screen and the star drawn; returns with the menu as it was, the
// star drawn and the pointer unchanged.
void showFileMenu(Program& p);

}  // namespace cw
