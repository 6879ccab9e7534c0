/*
 * Turns the lines of a settings source into the 38 bytes the print routine reads. One pass
 * collects the dot counts and the four colour patterns in whatever order they come, a later entry
 * replacing an earlier one of the same kind. Only after the pass is it checked that none is
 * missing, and the bytes are then laid out in their fixed order.
 */
#include "tools/module_settings.hpp"

#include <array>
#include <optional>

#include "tools/pixel_grid.hpp"

namespace cw {
namespace {

constexpr int kPatternSide = 8;

std::array<std::uint8_t, kPatternSide> patternBytes(const PixelGrid& grid, const SourceLine& at) {
  // Rows of unequal width have already failed in parsePixelGrid, so the first row's width stands
  // for all.
  if (grid.width() != kPatternSide || grid.height() != kPatternSide) {
    failAt(at, "a pattern is 8 rows of 8 dots");
  }
  std::array<std::uint8_t, kPatternSide> rows{};
  for (int r = 0; r < kPatternSide; ++r) {
    for (int c = 0; c < kPatternSide; ++c) {
      const int v = grid.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      if (v != 0 && v != 3) failAt(at, "a pattern has only . and X");
      // Column 0 lands in bit 7, so the row X.X..... becomes 0x80 | 0x20 = 0xA0.
      if (v == 3) rows[static_cast<std::size_t>(r)] |= static_cast<std::uint8_t>(0x80 >> c);
    }
  }
  return rows;
}

}  // namespace

std::vector<std::uint8_t> readModuleSettings(std::span<const SourceLine> lines) {
  std::optional<std::array<int, 2>> dots;
  std::array<std::optional<std::array<std::uint8_t, kPatternSide>>, 4> patterns;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const SourceLine& line = lines[i];
    std::vector<Token> tokens = tokenize(line);
    if (tokens.empty()) continue;
    Arguments a(line, tokens, 1);
    if (tokens.front().text == "dots") {
      const int across = a.number("dots across"), down = a.number("dots down");
      a.finish();
      // The screen's pixels are 1.2 times as tall as wide: only 5 across to
      // 6 down keeps the picture's shape, and the program prints with its
      // own settings otherwise (module/print_page.hpp).
      if (across < 1 || across > 15 || across * 6 != down * 5) {
        a.fail("dots keep the screen's shape: 5 across to 6 down, at most 15 across");
      }
      // Both numbers fit a byte: the check leaves only 5 by 6, 10 by 12 and 15 by 18.
      dots = std::array<int, 2>{across, down};
    } else if (tokens.front().text == "pattern") {
      const int colour = a.number("colour");
      a.finish();
      if (colour < 0 || colour > 3) a.fail("a colour is 0 to 3");
      // The last row is at index i + 8, which must exist: a pattern at index 2 needs at least 11
      // lines. The rows are taken as they stand, so a comment or blank line among them is an
      // error.
      if (i + kPatternSide >= lines.size()) a.fail("a pattern is 8 rows of 8 dots");
      patterns[static_cast<std::size_t>(colour)] =
          patternBytes(parsePixelGrid(lines.subspan(i + 1, kPatternSide)), line);
      // Steps over the rows just read; the loop's own ++i then passes the 'pattern' line.
      i += kPatternSide;
    } else {
      a.fail("expected 'dots' or 'pattern'");
    }
  }
  const std::string file = lines.empty() ? "module settings" : lines.front().file;
  if (!dots) throw SourceError(file + ": 'dots' is missing");
  std::vector<std::uint8_t> data = {'X',
                                    'L',
                                    'R',
                                    '1',
                                    static_cast<std::uint8_t>((*dots)[0]),
                                    static_cast<std::uint8_t>((*dots)[1])};
  for (std::size_t c = 0; c < patterns.size(); ++c) {
    if (!patterns[c])
      throw SourceError(file + ": the pattern of colour " + std::to_string(c) + " is missing");
    data.insert(data.end(), patterns[c]->begin(), patterns[c]->end());
  }
  return data;
}

}  // namespace cw
