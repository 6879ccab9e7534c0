#pragma once
// The TEXT tool: the child puts the star where the writing begins and
// presses the bottom button; from then on only the keyboard counts, behind
// an underscore cursor, until ESC.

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

}  // namespace cw
