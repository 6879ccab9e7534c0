#pragma once
// The printer menu: the pad printed as drawn or with its colours inverted,
// as often as the child likes, worked with the keyboard alone.

#include "shell/program.hpp"

namespace cw {

// Choice 1 of the file menu. Returns when "3 - Return to Main Menu" is
// chosen, with the printer menu still on the screen; padImage is never
// changed.
void showPrinterMenu(Program& p);

}  // namespace cw
