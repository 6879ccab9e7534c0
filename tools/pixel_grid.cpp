/*
 * Turns rows of characters into colour numbers and draws them on the machine's screen. Text with
 * comments or blank lines has to go through gridRows first, as parsePixelGrid takes each line it
 * gets for a row. No lines at all give a grid of 0 by 0, which draws nothing.
 */
#include "tools/pixel_grid.hpp"

#include "platform/graphics.hpp"

namespace cw {
namespace {

int colourOf(const SourceLine& line, char c) {
  switch (c) {
    case '.': return 0;
    case '1': return 1;
    case '2': return 2;
    case '3':
    case 'X': return 3;
    default: failAt(line, std::string("'") + c + "' is not a pixel (. 1 2 3 X)");
  }
}

}  // namespace

std::vector<SourceLine> gridRows(std::span<const SourceLine> lines) {
  std::vector<SourceLine> rows;
  for (const SourceLine& line : lines) {
    // The whole SourceLine is kept, so that a later error can still name its place.
    if (!line.text.empty() && line.text.front() != '#') rows.push_back(line);
  }
  return rows;
}

PixelGrid parsePixelGrid(std::span<const SourceLine> lines) {
  PixelGrid grid;
  for (const SourceLine& line : lines) {
    std::vector<int> row;
    for (char c : line.text) row.push_back(colourOf(line, c));
    if (row.empty()) failAt(line, "an empty pixel row");
    if (!grid.rows.empty() && row.size() != grid.rows.front().size()) {
      failAt(line, "this pixel row is not as wide as the first");
    }
    grid.rows.push_back(std::move(row));
  }
  return grid;
}

void drawPixelGrid(Machine& m, int x, int y, const PixelGrid& grid) {
  for (int r = 0; r < grid.height(); ++r) {
    for (int c = 0; c < grid.width(); ++c) {
      // Colour 0 is set as well, covering what was there.
      setPixel(m, x + c, y + r,
               grid.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
    }
  }
}

}  // namespace cw
