#pragma once
// Big cheerful letters for the title screen and the menu: each letter a
// grid of cells (data/letters.txt), every cell drawn as a square of `size`
// pixels, with the outer corners rounded and diagonal strokes joined so
// that the letters read as soft shapes rather than as blocks; then an
// optional outline and drop shadow.

#include <map>
#include <string_view>
#include <vector>

#include "platform/machine.hpp"
#include "tools/pixel_grid.hpp"
#include "tools/source_text.hpp"

namespace cw {

struct BigFont {
  std::map<char, PixelGrid> letters;  // a cell is filled where the grid is not 0
  int height = 0;                     // cells, the same for every letter
};

// "letter A" starts a letter, rows of . and X follow; "#" lines are comments.
BigFont parseBigFont(std::span<const SourceLine> lines);

struct BigTextStyle {
  int size = 1;                 // pixels per cell
  std::vector<int> colours{3};  // letter colours, in turn
  int outline = -1;             // colour of a 1-pixel outline, -1 for none
  int shadow = -1;              // colour of the drop shadow, -1 for none
};

// The width in pixels of the letters' fill, one cell between letters.
int bigTextWidth(const BigFont& font, std::string_view text, int size);

// Draws the text with the top-left of its first letter's fill at (x, y).
// Characters the font lacks are an error, reported through `where`.
void drawBigText(Machine& m, const BigFont& font, int x, int y, std::string_view text,
                 const BigTextStyle& style, const SourceLine& where);

}  // namespace cw
