#pragma once
// The yes/no question before the pad is cleared.

#include "shell/program.hpp"

namespace cw {

// Picking the clear cell of the menu. Called by the menu pick with the menu
// on the screen and the star drawn; returns with the menu as it was, the
// star drawn and the pointer back at the menu pick position.
void confirmClearPad(Program& p);

}  // namespace cw
