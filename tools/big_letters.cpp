/*
 * Reads a font of cell grids from text lines and paints words with it. Parsing yields a map from
 * character to grid, all of one height, in which the width and drawing functions look their
 * letters up. Drawing first lays the whole text out in an off-screen mask that records which
 * letter owns each pixel, and only then puts pixels on the machine: the shadow in one pass, fills
 * and outline in a second. Width and drawing must advance by the same cells for each character,
 * since the mask is sized from the width.
 */
#include "tools/big_letters.hpp"
#include "platform/catalogue.hpp"

#include <algorithm>

#include "platform/graphics.hpp"

namespace cw {
namespace {

// Cells a character without a grid takes up, before the gap of one cell: at size 4 a space moves
// the next letter on by (3 + 1) * 4 = 16 pixels.
constexpr int kSpaceCells = 3;

// Which letter of the text each pixel belongs to, -1 for none. One pixel
// of margin all round leaves room for the outline.
struct LetterMask {
  int width = 0, height = 0;
  std::vector<int> owner;
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  std::size_t index(int x, int y) const {
    return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
           static_cast<std::size_t>(x);
  }
  // Outside the mask reads as -1, so the outline test may look one pixel past the edge.
  int at(int x, int y) const { return inside(x, y) ? owner[index(x, y)] : -1; }
  void set(int x, int y, int letter) {
    if (inside(x, y)) owner[index(x, y)] = letter;
  }
};

// Cells beyond the grid count as empty, so a letter is rounded along its outer edges too.
bool filled(const PixelGrid& g, int r, int c) {
  return r >= 0 && c >= 0 && r < g.height() && c < g.width() &&
         g.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] != 0;
}

// The triangle of a cell's pixels nearest one of its corners (cx, cy are
// 0 for the left or top corner, 1 for the right or bottom one).
bool inCorner(int i, int j, int cx, int cy, int size) {
  const int di = cx ? size - 1 - i : i;
  const int dj = cy ? size - 1 - j : j;
  // Size 4 gives a limit of 2 and so 3 pixels a corner; size 1 gives 0, so one-pixel cells have no
  // corners. The four corners of a cell never overlap.
  return di + dj < size / 2;
}

// One cell at pixel (px, py): filled cells lose the corners that stick
// out; empty cells gain the corners that join two diagonal neighbours.
void drawCell(LetterMask& mask, const PixelGrid& g, int r, int c, int px, int py, int size,
              int letter) {
  const bool on = filled(g, r, c);
  for (int j = 0; j < size; ++j) {
    for (int i = 0; i < size; ++i) {
      bool set = on;
      for (int cy = 0; cy < 2; ++cy) {
        for (int cx = 0; cx < 2; ++cx) {
          if (!inCorner(i, j, cx, cy, size)) continue;
          const int dr = cy ? 1 : -1, dc = cx ? 1 : -1;
          const bool side1 = filled(g, r + dr, c), side2 = filled(g, r, c + dc);
          const bool diagonal = filled(g, r + dr, c + dc);
          // Both sides and the diagonal must be empty for a cut: a lone cell of size 4 loses 4 * 3
          // pixels and keeps its middle 2 x 2.
          if (on && !side1 && !side2 && !diagonal) set = false;
          if (!on && side1 && side2) set = true;
        }
      }
      if (set) mask.set(px + i, py + j, letter);
    }
  }
}

const PixelGrid* glyphFor(const BigFont& font, char c) {
  const auto found = font.letters.find(c);
  return found == font.letters.end() ? nullptr : &found->second;
}

}  // namespace

BigFont parseBigFont(std::span<const SourceLine> lines) {
  BigFont font;
  std::size_t i = 0;
  while (i < lines.size()) {
    const SourceLine& line = lines[i++];
    if (line.text.empty() || line.text.front() == '#') continue;
    // A letter beyond ASCII (the Spanish opening question mark) is named in
    // UTF-8 and drawn for its byte in the screen font's code page.
    const std::string named =
        line.text.rfind("letter ", 0) == 0 ? utf8ToCodePage437(line.text.substr(7)) : "";
    // A question mark counts only when typed as such, which makes the line exactly 8 bytes long; a
    // longer UTF-8 character that came out as '?' is refused.
    if (named.size() != 1 || (named == "?" && line.text.size() != 8)) {
      failAt(line, "expected 'letter' and one character");
    }
    const char name = named.front();
    const std::size_t first = i;
    // A blank line or a comment ends the letter as well, so rows that follow one are taken for a
    // bad heading.
    while (i < lines.size() && !lines[i].text.empty() && lines[i].text.front() != '#' &&
           lines[i].text.rfind("letter ", 0) != 0) {
      ++i;
    }
    PixelGrid grid = parsePixelGrid(lines.subspan(first, i - first));
    if (grid.height() == 0) failAt(line, "a letter without rows");
    // The first letter sets the height for the rest; 0 can stand for "not set yet" because a
    // letter without rows was refused above.
    if (font.height == 0) font.height = grid.height();
    if (grid.height() != font.height) failAt(line, "every letter must be equally tall");
    if (!font.letters.emplace(name, std::move(grid)).second) failAt(line, "a letter given twice");
  }
  return font;
}

int bigTextWidth(const BigFont& font, std::string_view text, int size) {
  int cells = 0;
  for (char c : text) {
    const PixelGrid* g = glyphFor(font, c);
    cells += (g ? g->width() : kSpaceCells) + 1;
  }
  // The gap after the last character is taken off again: two letters 5 cells wide at size 4 make
  // (6 + 6 - 1) * 4 = 44 pixels.
  return text.empty() ? 0 : (cells - 1) * size;
}

void drawBigText(Machine& m, const BigFont& font, int x, int y, std::string_view text,
                 const BigTextStyle& style, const SourceLine& where) {
  const int size = std::max(style.size, 1);
  LetterMask mask;
  mask.width = bigTextWidth(font, text, size) + 2;
  mask.height = font.height * size + 2;
  // The index of the first pixel below the mask equals width times height, the number of pixels in
  // it.
  mask.owner.assign(mask.index(0, mask.height), -1);

  int left = 1, letter = 0;
  for (char c : text) {
    const PixelGrid* g = glyphFor(font, c);
    if (g == nullptr && c != ' ')
      failAt(where, "no big letter for '" + codePage437ToUtf8(std::string(1, c)) + "'");
    if (g != nullptr) {
      for (int r = 0; r < g->height(); ++r) {
        for (int col = 0; col < g->width(); ++col) {
          drawCell(mask, *g, r, col, left + col * size, 1 + r * size, size, letter);
        }
      }
      // Only drawn letters are counted, so a space without a grid uses up no colour.
      ++letter;
    }
    left += ((g ? g->width() : kSpaceCells) + 1) * size;
  }

  auto nearLetter = [&](int px, int py) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (mask.at(px + dx, py + dy) >= 0) return true;
    return false;
  };
  const bool outlined = style.outline >= 0;
  auto inShape = [&](int px, int py) {
    return outlined ? nearLetter(px, py) : mask.at(px, py) >= 0;
  };
  const int drop = std::max(1, size / 2);
  const int ox = x - 1, oy = y - 1;  // the mask's margin
  // The shadow needs its own pass before the letters: in a shared one, the shadow of one pixel
  // would overwrite fill already drawn below and to the right.
  for (int py = 0; py < mask.height; ++py) {
    for (int px = 0; px < mask.width; ++px) {
      if (style.shadow >= 0 && inShape(px, py))
        setPixel(m, ox + px + drop, oy + py + drop, style.shadow);
    }
  }
  for (int py = 0; py < mask.height; ++py) {
    for (int px = 0; px < mask.width; ++px) {
      const int owner = mask.at(px, py);
      if (owner >= 0) {
        // The colours must not be empty, as the remainder divides by their number. With three
        // colours the fourth letter takes the first again.
        const int colour = style.colours[static_cast<std::size_t>(owner) % style.colours.size()];
        setPixel(m, ox + px, oy + py, colour);
      } else if (outlined && nearLetter(px, py)) {
        setPixel(m, ox + px, oy + py, style.outline);
      }
    }
  }
}

}  // namespace cw
