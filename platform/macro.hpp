#pragma once
// The drawing-macro language: C n colour, S n scale (a step is n/4 pixels),
// M x,y absolute move, B prefix (move without drawing), U D L R and E F G H
// relative moves of n steps (1 when omitted), X to run a string held
// elsewhere. Letters in either case, blanks skipped. Lines are clipped at
// the screen's edges; the pen keeps its unclipped position. An unknown
// command or a malformed number ends the string there.

#include <string_view>

#include "platform/machine.hpp"

namespace cw {

void drawMacro(Machine& m, std::string_view commands);

}  // namespace cw
