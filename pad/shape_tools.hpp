#pragma once
// The tools that draw lines, dots and boxes in drawColour. Each is a loop
// of passes entered from enterPad; it returns once it has run returnToMenu.

#include "shell/program.hpp"

namespace cw {

void freehandTool(Program& p);        // selection 0
void lineTool(Program& p);            // selection 1
void dotTool(Program& p);             // selection 2
void boxTool(Program& p);             // selection 3
void connectedLinesTool(Program& p);  // selection 5

}  // namespace cw
