#pragma once
// The eraser and the stamps, and the clamped paste that keeps a block
// inside the screen.

#include <cstdint>
#include <span>

#include "shell/program.hpp"

namespace cw {

struct Position {
  int x = 0;
  int y = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// Pastes the block whole at (x, y) moved inside the screen, never cut, and
// returns where it went. Used by the eraser and stamp tools, by pollPointer
// and restorePad to move a chosen picture's image, and by the picture tool.
Position pasteClamped(Program& p, int x, int y, std::span<const std::uint8_t> block,
                      PasteAction action);

// Selection 4 and selections 12 to 16, entered from enterPad; each returns
// once it has run returnToMenu. While they run, the pointer shows their
// block instead of the star.
void eraserTool(Program& p);
void stampTool(Program& p);

}  // namespace cw
