#pragma once
// Small pictures given pixel by pixel as rows of characters: the pointer
// star and the menu's stamps.
//
//   .   colour 0        1   colour 1        2   colour 2        X or 3   colour 3

#include <span>
#include <string>
#include <vector>

#include "platform/machine.hpp"
#include "tools/source_text.hpp"

namespace cw {

struct PixelGrid {
  std::vector<std::vector<int>> rows;  // colours, top row first
  int width() const { return rows.empty() ? 0 : static_cast<int>(rows.front().size()); }
  int height() const { return static_cast<int>(rows.size()); }
};

// The lines of a grid file without its comments ("#" lines) and blank lines.
std::vector<SourceLine> gridRows(std::span<const SourceLine> lines);

// Every row must be as wide as the first; any other character is an error.
PixelGrid parsePixelGrid(std::span<const SourceLine> lines);

// Sets every pixel of the grid with its top-left pixel at (x, y).
void drawPixelGrid(Machine& m, int x, int y, const PixelGrid& grid);

}  // namespace cw
