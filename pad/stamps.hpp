#pragma once
// The eraser and the stamps, and the clamped paste that keeps a block
// inside the screen.

#include <cstdint>
#include <span>
#include <utility>

#include "shell/program.hpp"

namespace cw {

struct Position {
  int x = 0;
  int y = 0;
};

// Pastes the block whole at (x, y) moved inside the screen; returns where.
Position pasteClamped(Program& p, int x, int y, std::span<const std::uint8_t> block,
                      PasteAction action);

void eraserTool(Program& p);
void stampTool(Program& p);

}  // namespace cw
