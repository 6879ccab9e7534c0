/*
 * Runs a drawing script line by line on a machine. Each line is split into tokens; the first names
 * a command, which is looked up in a table and handed the remaining arguments together with the
 * shared script state: machine, font, current line and origin. Commands read their arguments
 * strictly from left to right, and most check that none are left over before they draw. A grid is
 * handled in the main loop instead, since it takes up several lines. What was drawn before a
 * failing line stays on the machine.
 */
#include "tools/draw_script.hpp"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/blocks.hpp"
#include "platform/graphics.hpp"
#include "platform/macro.hpp"
#include "platform/text.hpp"
#include "tools/pixel_grid.hpp"

namespace cw {
namespace {

struct Point {
  int x = 0, y = 0;
};

// What the commands of one run share. The machine, font and line are only referred to, so they
// must outlive the run; the origin stays in force until the next `origin` command.
struct Script {
  Machine& m;
  const BigFont& font;
  const SourceLine* line = nullptr;
  Point origin{};

  Point point(Arguments& a) {
    // Each read moves on to the next argument, so x and y are read in separate statements to fix
    // their order.
    const int x = a.number("x");
    const int y = a.number("y");
    return {origin.x + x, origin.y + y};
  }
  int colour(Arguments& a, std::string_view what = "colour") {
    const int c = a.number(what);
    if (c < 0 || c > 3) a.fail("a colour is 0 to 3");
    return c;
  }
};

using Command = std::function<void(Script&, Arguments&)>;

void boxCommand(Script& s, Arguments& a, void (*draw)(Machine&, int, int, int, int, int)) {
  const Point p1 = s.point(a), p2 = s.point(a);
  const int c = s.colour(a);
  a.finish();
  draw(s.m, p1.x, p1.y, p2.x, p2.y, c);
}

void roundedBox(Machine& m, int x1, int y1, int x2, int y2, int c) {
  // Sorted first, so that + 1 and - 1 always point inwards. A box from (0, 0) to (9, 4) gets its
  // top from x 1 to 8 and its left side from y 1 to 3.
  const int left = std::min(x1, x2), right = std::max(x1, x2);
  const int top = std::min(y1, y2), bottom = std::max(y1, y2);
  drawLine(m, left + 1, top, right - 1, top, c);
  drawLine(m, left + 1, bottom, right - 1, bottom, c);
  drawLine(m, left, top + 1, left, bottom - 1, c);
  drawLine(m, right, top + 1, right, bottom - 1, c);
}

// The eight points of a circle for one step of the midpoint method; the
// disc joins them with lines, so that outline and disc cover the same edge.
void circlePoints(Machine& m, Point c, int r, bool filled, int colour) {
  // Walks one eighth of the circle, from (r, 0) to the diagonal; error tells whether x must step
  // in. Radius 3 visits (3, 0), (3, 1) and (2, 2); radius 0 draws just the centre.
  int x = r, y = 0, error = 1 - r;
  while (x >= y) {
    // Each entry is a row offset with the left and right x offsets in that row, which gives the
    // disc its line and the outline its two end pixels.
    const int spans[4][3] = {{y, -x, x}, {-y, -x, x}, {x, -y, y}, {-x, -y, y}};
    for (const auto& s : spans) {
      if (filled) {
        drawLine(m, c.x + s[1], c.y + s[0], c.x + s[2], c.y + s[0], colour);
      } else {
        setPixel(m, c.x + s[1], c.y + s[0], colour);
        setPixel(m, c.x + s[2], c.y + s[0], colour);
      }
    }
    ++y;
    if (error < 0) {
      error += 2 * y + 1;
    } else {
      --x;
      error += 2 * (y - x) + 1;
    }
  }
}

void circleCommand(Script& s, Arguments& a, bool filled) {
  const Point c = s.point(a);
  const int r = a.number("radius");
  const int colour = s.colour(a);
  a.finish();
  // Without this check a negative radius would silently draw nothing, as the loop would end at
  // once.
  if (r < 0) a.fail("a radius is 0 or more");
  circlePoints(s.m, c, r, filled, colour);
}

void requireOnScreen(Arguments& a, int x, int y, int width, int height) {
  // x + width is the first column past the shape, so it may equal the screen width: a label of 5
  // characters fits at x 280 (280 + 40 = 320) but not at 281.
  if (x < 0 || y < 0 || x + width > kScreenWidth || y + height > kScreenHeight) {
    a.fail("this would reach off the screen");
  }
}

// The machine's text is drawn in colour 3 on colour 0 over whole cells, at
// text positions only. Labels are printed on a scratch screen instead and
// pasted, letters only, at any pixel and in any colour: the letters' mask
// clears their pixels (And), then the recoloured letters are added (Or).
void drawLabel(Machine& m, Arguments& a, int x, int y, int colour, const std::string& text) {
  const int width = 8 * static_cast<int>(text.size());
  // Forty characters of 8 pixels fill one row of the scratch screen, where the text is printed
  // before it is captured.
  if (text.empty() || text.size() > 40) a.fail("a label holds 1 to 40 characters");
  requireOnScreen(a, x, y, width, 8);
  NullHost host;
  Machine scratch(host);
  clearScreen(scratch);
  setTextPosition(scratch, 1, 1);
  printText(scratch, text);
  std::vector<std::uint8_t> letters(blockBytes(width, 8));
  captureBlock(scratch, 0, 0, width - 1, 7, letters);
  // The mask is copied before the recolouring, while letter pixels are still 3 and the rest 0;
  // inverted, letters are 0 and the rest 3.
  std::vector<std::uint8_t> mask = letters;
  invertBlockPixels(mask);
  pasteBlock(m, x, y, mask, PasteAction::And);
  recolourBlock(letters, colour);
  // For colour 1 over a screen pixel of 2, And leaves 0 and Or gives 1; Or alone would have given
  // 3. Beside the letter, 2 And 3 Or 0 stays 2.
  pasteBlock(m, x, y, letters, PasteAction::Or);
}

// A screen's words are drawn in the machine's language, unless marked
// `verbatim` (the program's name is the same in every language).
std::string wordsFor(Script& s, Arguments& a, const std::string& english) {
  // The English text is itself the key for the translation. Callers measure and centre the result,
  // not the English, as its length may differ.
  return a.option("verbatim") ? english : std::string(tr(s.m, english));
}

void labelCommand(Script& s, Arguments& a) {
  Point p = s.point(a);
  const int colour = s.colour(a);
  const std::string english = a.text("label");
  const std::string text = wordsFor(s, a, english);
  // Half of 8 pixels a character: five characters centred on x 160 start at 140.
  if (a.option("centre")) p.x -= 4 * static_cast<int>(text.size());
  a.finish();
  drawLabel(s.m, a, p.x, p.y, colour, text);
}

void bigCommand(Script& s, Arguments& a) {
  Point p = s.point(a);
  BigTextStyle style;
  style.size = a.number("size");
  if (style.size < 1) a.fail("a size is 1 or more");
  const std::string english = a.text("text");
  const std::string text = wordsFor(s, a, english);
  // These options may come in any order, but size and words are settled before the loop because
  // `centre` needs both for the width.
  while (!a.done()) {
    if (a.option("centre")) {
      p.x -= bigTextWidth(s.font, text, style.size) / 2;
    } else if (a.option("outline")) {
      style.outline = s.colour(a, "outline colour");
    } else if (a.option("shadow")) {
      style.shadow = s.colour(a, "shadow colour");
    } else if (a.option("colours")) {
      // The default colour goes first, so that only the listed ones are used in turn. The list
      // must not stay empty, as drawBigText divides by its length.
      style.colours.clear();
      while (const std::optional<int> c = a.maybeNumber()) {
        if (*c < 0 || *c > 3) a.fail("a colour is 0 to 3");
        style.colours.push_back(*c);
      }
      if (style.colours.empty()) a.fail("colours takes one colour or more");
    } else {
      a.fail("expected centre, colours, outline or shadow");
    }
  }
  drawBigText(s.m, s.font, p.x, p.y, text, style, *s.line);
}

void invertCommand(Script& s, Arguments& a) {
  const Point p1 = s.point(a), p2 = s.point(a);
  a.finish();
  // The corners may be given in any order; the paste needs the top-left one. Both ends count, so x
  // 10 to 19 is 10 pixels wide.
  const int left = std::min(p1.x, p2.x), top = std::min(p1.y, p2.y);
  const int width = std::abs(p2.x - p1.x) + 1, height = std::abs(p2.y - p1.y) + 1;
  requireOnScreen(a, left, top, width, height);
  std::vector<std::uint8_t> block(blockBytes(width, height));
  captureBlock(s.m, p1.x, p1.y, p2.x, p2.y, block);
  pasteBlock(s.m, left, top, block, PasteAction::CopyInverted);
}

const std::map<std::string, Command, std::less<>>& commands() {
  // Built at the first call and kept for all later scripts. `grid` is missing here because a
  // command sees only its own line.
  static const std::map<std::string, Command, std::less<>> table = {
      {"origin",
       [](Script& s, Arguments& a) {
         const int x = a.number("x"), y = a.number("y");
         a.finish();
         // The numbers are taken as they stand, not through point(), so origins replace each other
         // rather than add up.
         s.origin = {x, y};
       }},
      {"box", [](Script& s, Arguments& a) { boxCommand(s, a, drawBox); }},
      {"rbox", [](Script& s, Arguments& a) { boxCommand(s, a, roundedBox); }},
      {"fill", [](Script& s, Arguments& a) { boxCommand(s, a, fillBox); }},
      {"line",
       [](Script& s, Arguments& a) {
         std::vector<int> numbers;
         while (!a.done()) numbers.push_back(a.number("a point or the colour"));
         // Two coordinates a point plus the colour make an odd count, at least 5.
         if (numbers.size() < 5 || numbers.size() % 2 == 0) {
           a.fail("a line takes two or more points and a colour");
         }
         const int c = numbers.back();
         if (c < 0 || c > 3) a.fail("a colour is 0 to 3");
         // Stops before the colour: 7 numbers give lines from i = 0 and i = 2, and at i = 4 the
         // test 7 < 7 fails.
         for (std::size_t i = 0; i + 3 < numbers.size(); i += 2) {
           drawLine(s.m, s.origin.x + numbers[i], s.origin.y + numbers[i + 1],
                    s.origin.x + numbers[i + 2], s.origin.y + numbers[i + 3], c);
         }
       }},
      {"pixel",
       [](Script& s, Arguments& a) {
         const Point p = s.point(a);
         const int c = s.colour(a);
         a.finish();
         setPixel(s.m, p.x, p.y, c);
       }},
      {"flood",
       [](Script& s, Arguments& a) {
         const Point p = s.point(a);
         const int fill = s.colour(a, "fill colour"), border = s.colour(a, "border colour");
         a.finish();
         floodFill(s.m, p.x, p.y, fill, border);
       }},
      {"circle", [](Script& s, Arguments& a) { circleCommand(s, a, false); }},
      {"disc", [](Script& s, Arguments& a) { circleCommand(s, a, true); }},
      {"macro",
       [](Script& s, Arguments& a) {
         const Point p = s.point(a);
         const int c = s.colour(a);
         const std::string moves = a.text("moves");
         a.finish();
         // Colour, scale and start are put before the script's moves; for colour 1 at (50, 60) the
         // string begins "c1 s4 bm50,60".
         drawMacro(s.m, "c" + std::to_string(c) + " s4 bm" + std::to_string(p.x) + "," +
                            std::to_string(p.y) + moves);
       }},
      {"text",
       [](Script& s, Arguments& a) {
         const int row = a.number("row"), column = a.number("column");
         const std::string text = a.text("text");
         a.finish();
         // Rows and columns count from 1 and ignore the origin; this text is not translated
         // either.
         if (row < 1 || row > 25 || column < 1 || column > 40) a.fail("no such text position");
         setTextPosition(s.m, row, column);
         printText(s.m, text);
       }},
      {"label", labelCommand},
      {"big", bigCommand},
      {"invert", invertCommand},
  };
  return table;
}

}  // namespace

void runDrawScript(Machine& m, std::span<const SourceLine> script, const BigFont& font) {
  Script s{m, font};
  for (std::size_t i = 0; i < script.size(); ++i) {
    const SourceLine& line = script[i];
    std::vector<Token> tokens = tokenize(line);
    if (tokens.empty()) continue;
    if (tokens.front().quoted) failAt(line, "a line starts with a command");
    // Copied out before the tokens are moved into the arguments, which start at token 1, just
    // after the command.
    const std::string name = tokens.front().text;
    s.line = &line;
    Arguments a(line, std::move(tokens), 1);
    if (name == "grid") {
      const Point p = s.point(a);
      a.finish();
      // With `grid` at index 4 and `end` at 8, the rows are 5 to 7; i stays on `end` and the
      // loop's own step goes on to 9. The `end` line must hold nothing else, not even spaces.
      const std::size_t first = ++i;
      while (i < script.size() && script[i].text != "end") ++i;
      if (i == script.size()) failAt(line, "a grid without its 'end'");
      drawPixelGrid(m, p.x, p.y, parsePixelGrid(script.subspan(first, i - first)));
      continue;
    }
    const auto found = commands().find(name);
    if (found == commands().end()) failAt(line, "unknown command '" + name + "'");
    found->second(s, a);
  }
}

}  // namespace cw
