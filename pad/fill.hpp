#pragma once
// The fill tool: paints the area under the hot spot in drawColour, up to
// the first other colour found on the hot spot's row.

#include "shell/program.hpp"

namespace cw {

// Selection 7, entered from enterPad; returns once it has run returnToMenu.
// A held button fills again on every pass.
void fillTool(Program& p);
// One fill at the hot spot, with the star already off the screen.
void fillAtPointer(Program& p);

}  // namespace cw
