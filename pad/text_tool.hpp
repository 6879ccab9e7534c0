#pragma once
// The TEXT tool: the child puts the star where the writing begins and
// presses the bottom button; from then on only the keyboard counts, behind
// an underscore cursor, until ESC.

#include <array>
#include <cstddef>

#include "pad/stamps.hpp"
#include "shell/program.hpp"

namespace cw {

// Selection 8, entered from enterPad; returns once it has run returnToMenu.
void textTool(Program& p);

// The text cursor is the pointer: its top-left corner names the cell (row
// y div 8 + 1, column x div 8 + 1). These step it one cell.
// Forward: past x 311 to column 1 of the next row, held on row 24 (y 191).
Position nextTextCell(Position pointer);
// Back, always exactly one cell: to the column before, from column 1 to
// column 40 of the row above, and nowhere from row 1, column 1.
Position previousTextCell(Position pointer);

// The wraps of one spell of typing, the latest last: where each put the
// cursor and the cell it left. A wrap skips column 40 (from x 304) and on
// the bottom rows it goes sideways or up, so one cell back from where it
// landed is not where the last letter is. The oldest are forgotten once
// the trail is full: a child typing on and on needs no more than a screen.
struct TextWrap {
  Position landed, from;
};
struct WrapTrail {
  static constexpr std::size_t kCapacity = 32;
  std::array<TextWrap, kCapacity> wraps{};
  std::size_t count = 0;
};

// The next cell for a typed character, noting a wrap in the trail.
Position advanceTextCursor(Position cursor, WrapTrail& trail);
// Where Backspace takes the cursor: back over the latest wrap when the
// cursor is where it landed, else one cell back (previousTextCell).
Position backspaceTextCursor(Position cursor, WrapTrail& trail);

}  // namespace cw
