// Text on the graphics screen: 40 columns by 25 rows of 8 x 8 cells, each
// character written straight into the screen memory as colour 3 on colour 0
// over its whole cell.
//
// The cursor's column runs 1..41: after a character in column 40 it stands
// at 41, "the row is full", and the move to the next row waits until
// something more is printed. So a text that ends exactly in column 40 and
// then a line end advance one row, not two (the help pages rely on it), and
// a text that ends in column 40 of row 25 scrolls nothing (the bottom-row
// prompts rely on that).
//
// Going below row 24 scrolls rows 1-24 up one row and clears row 24; the
// cursor stays on row 24. Row 25 is never moved: it is the status row that
// dialogs write with printText alone.
//
// inputLine edits with Backspace (one character) and ESC (the whole reply);
// a reply holds at most 255 characters, as the old line editor did.
// inputNumber takes an empty (or all-blank) reply as 0, as the old machine
// did; its callers check the range and ask again.

#include "platform/text.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/catalogue.hpp"
#include "platform/devices.hpp"
#include "platform/errors.hpp"

namespace cw {
namespace {

constexpr int kColumns = kTextColumns;
constexpr int kRows = kTextRows;
constexpr int kLastScrollingRow = 24;  // row 25 stays where it is
constexpr int kCellSize = kTextCellSize;
constexpr int kCellPixels = kCellSize * kCellSize;
constexpr std::size_t kMaxReply = 255;

constexpr char kBackspace = 8;
constexpr char kEnter = 13;
constexpr char kEscape = 27;

constexpr VirtualNs kCellCost = kCellPixels * cost::kDrawPixel;
// A scroll moves (or clears) every pixel of rows 1-24.
constexpr VirtualNs kScrollCost =
    static_cast<VirtualNs>(kLastScrollingRow) * kCellSize * kScreenWidth * cost::kDrawPixel;

// ---- The font ------------------------------------------------------------

struct GlyphArt {
  int code;
  std::array<const char*, kCellSize> rows;
};

constexpr GlyphArt kFontArt[] = {
#include "platform/font.inc"
};

constexpr int kFirstCode = 32;
constexpr int kLastCode = 126;
constexpr int kFirstUpperCode = 128;  // the code page's accented letters and signs
constexpr int kCodes = 256;
constexpr std::size_t kGlyphCount = std::size(kFontArt);
static_assert(kGlyphCount > kLastCode - kFirstCode + 1, "font.inc: codes 32-126 first");

// One glyph as it lies in the screen memory: per pixel row the two bytes of
// the cell, high byte leftmost, two bits per pixel, ink colour 3.
using CellBits = std::array<std::uint16_t, kCellSize>;

constexpr std::uint16_t cellRowBits(const char* art) {
  std::uint16_t bits = 0;
  for (int x = 0; x < kCellSize; ++x) {
    if (art[x] != '#' && art[x] != '.') throw "font.inc: a row is 8 of '#' and '.'";
    bits = static_cast<std::uint16_t>((bits << 2) | (art[x] == '#' ? 3 : 0));
  }
  if (art[kCellSize] != '\0') throw "font.inc: a row is 8 of '#' and '.'";
  return bits;
}

// Every code's glyph: codes 32-126 each have their own, the upper half
// those font.inc draws; every other code shows the last glyph of font.inc.
constexpr std::array<CellBits, kCodes> buildFont() {
  std::array<CellBits, kCodes> font{};
  const GlyphArt& other = kFontArt[kGlyphCount - 1];
  if (other.code != 0) throw "font.inc: the glyph for any other code comes last";
  std::array<bool, kCodes> drawn{};
  int previous = kFirstCode - 1;
  for (std::size_t i = 0; i + 1 < kGlyphCount; ++i) {
    const int code = kFontArt[i].code;
    const bool lowerHalf = code <= kLastCode;
    if (code <= previous || code >= kCodes || (lowerHalf && code != previous + 1) ||
        (!lowerHalf && (code < kFirstUpperCode || previous < kLastCode))) {
      throw "font.inc: glyphs out of order";
    }
    previous = code;
    drawn[static_cast<std::size_t>(code)] = true;
    for (int y = 0; y < kCellSize; ++y) font[code][y] = cellRowBits(kFontArt[i].rows[y]);
  }
  if (previous < kLastCode) throw "font.inc: codes 32-126 first";
  for (std::size_t code = 0; code < kCodes; ++code) {
    if (drawn[code]) continue;
    for (int y = 0; y < kCellSize; ++y) font[code][y] = cellRowBits(other.rows[y]);
  }
  return font;
}

constexpr std::array<CellBits, kCodes> kFont = buildFont();

constexpr std::array<bool, kCodes> drawnCodes() {
  std::array<bool, kCodes> drawn{};
  for (std::size_t i = 0; i + 1 < kGlyphCount; ++i) {
    drawn[static_cast<std::size_t>(kFontArt[i].code)] = true;
  }
  return drawn;
}

constexpr std::array<bool, kCodes> kDrawn = drawnCodes();

const CellBits& glyphFor(char c) { return kFont[static_cast<unsigned char>(c)]; }

// ---- Cells, line ends and the scroll -------------------------------------

void drawCell(Machine& m, TextCursor at, char c) {
  const CellBits& glyph = glyphFor(c);
  const int top = (at.row - 1) * kCellSize;
  const std::size_t byte = 2 * static_cast<std::size_t>(at.column - 1);
  for (int y = 0; y < kCellSize; ++y) {
    const std::size_t offset = rowOffset(top + y) + byte;
    m.screen[offset] = static_cast<std::uint8_t>(glyph[y] >> 8);
    m.screen[offset + 1] = static_cast<std::uint8_t>(glyph[y] & 0xFF);
  }
  charge(m, kCellCost);
}

// Rows 1-24 move up one text row in each of the two banks of the interleaved
// memory (8 pixel rows keep their bank), then row 24 is cleared.
void scrollUp(Machine& m) {
  constexpr int kBottom = (kLastScrollingRow - 1) * kCellSize;  // first pixel row of row 24
  for (int bank = 0; bank < 2; ++bank) {
    std::uint8_t* const first = &m.screen[rowOffset(bank)];
    const std::size_t moved = rowOffset(bank + kBottom) - rowOffset(bank);
    std::memmove(first, &m.screen[rowOffset(bank + kCellSize)], moved);
    const std::size_t cleared = rowOffset(bank + kBottom + kCellSize) - rowOffset(bank + kBottom);
    std::memset(first + moved, 0, cleared);
  }
  charge(m, kScrollCost);
}

// Column 1 of the next row; says whether the screen scrolled for it.
bool endLine(Machine& m) {
  m.cursor.column = 1;
  if (m.cursor.row < kLastScrollingRow) {
    ++m.cursor.row;
    return false;
  }
  scrollUp(m);
  m.cursor.row = kLastScrollingRow;
  return true;
}

// Moves to the next row when the cursor stands past column 40; says whether
// the screen scrolled for it.
bool wrapIfFull(Machine& m) { return m.cursor.column > kColumns && endLine(m); }

void putCharacter(Machine& m, char c) {
  wrapIfFull(m);
  drawCell(m, m.cursor, c);
  ++m.cursor.column;
}

// A text that does not fit in the rest of the row starts on the next one,
// unless it already starts at column 1 (then it simply wraps).
void startText(Machine& m, std::size_t length) {
  const auto rest = static_cast<std::size_t>(kColumns + 1 - m.cursor.column);
  if (m.cursor.column > 1 && length > rest) endLine(m);
}

[[noreturn]] void illegalCall(const std::string& what) {
  throw FatalError{errc::kIllegalCall, what};
}

// ---- Line entry ----------------------------------------------------------

// Where each character of the reply was echoed, so that Backspace can take
// it off again even after the echo wrapped or scrolled.
struct Echo {
  std::string typed;
  std::vector<TextCursor> cells;
};

void echoCharacter(Machine& m, Echo& echo, char c) {
  if (wrapIfFull(m)) {
    for (TextCursor& cell : echo.cells) {
      if (cell.row <= kLastScrollingRow) --cell.row;
    }
  }
  echo.cells.push_back(m.cursor);
  echo.typed.push_back(c);
  putCharacter(m, c);
}

void eraseLastCharacter(Machine& m, Echo& echo) {
  if (echo.typed.empty()) return;
  const TextCursor cell = echo.cells.back();
  echo.typed.pop_back();
  echo.cells.pop_back();
  if (cell.row < 1) return;  // scrolled off the top: nothing left to erase
  drawCell(m, cell, ' ');
  m.cursor = cell;
}

bool isBlank(char c) { return c == ' '; }

// An optional sign and digits, blanks around them; empty gives 0.
std::optional<int> parseReply(std::string_view reply) {
  while (!reply.empty() && isBlank(reply.front())) reply.remove_prefix(1);
  while (!reply.empty() && isBlank(reply.back())) reply.remove_suffix(1);
  if (reply.empty()) return 0;
  const bool negative = reply.front() == '-';
  if (reply.front() == '-' || reply.front() == '+') reply.remove_prefix(1);
  if (reply.empty()) return std::nullopt;
  constexpr long long kLimit = -static_cast<long long>(std::numeric_limits<int>::min());
  long long value = 0;
  for (const char c : reply) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > kLimit) return std::nullopt;  // too big for the number: asked again
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace

void setTextPosition(Machine& m, int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kColumns) {
    illegalCall("setTextPosition(" + std::to_string(row) + ", " + std::to_string(column) + ")");
  }
  m.cursor = {row, column};
}

void eraseMessageArea(Machine& m) {
  constexpr MessageArea a = kMessageArea;
  const std::string blanks(a.lastColumn - a.firstColumn + 1, ' ');
  for (int row = a.firstRow; row <= a.lastRow; ++row) {
    setTextPosition(m, row, a.firstColumn);
    printText(m, blanks);
  }
  setTextPosition(m, a.firstRow, a.firstColumn + 1);
}

void printText(Machine& m, std::string_view text) {
  if (text.empty()) return;
  notePrinted(m, text);
  startText(m, text.size());
  for (const char c : text) putCharacter(m, c);
}

void printLine(Machine& m, std::string_view text) {
  printText(m, text);
  noteLineEnd(m);
  endLine(m);
}

void printNumber(Machine& m, int n) {
  const long long value = n;
  std::string text(1, value < 0 ? '-' : ' ');
  text += std::to_string(value < 0 ? -value : value);
  text += ' ';
  printText(m, text);
}

void printNumber2(Machine& m, int n) {
  std::string digits = std::to_string(n);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), ' ');
  printText(m, digits);  // a wider number is printed whole
}

void tabTo(Machine& m, int column) {
  if (column < 1 || column > kColumns) illegalCall("tabTo(" + std::to_string(column) + ")");
  if (m.cursor.column > column) endLine(m);
  while (m.cursor.column < column) putCharacter(m, ' ');
}

int cursorRow(const Machine& m) { return m.cursor.row; }

bool fontDraws(char code) { return kDrawn[static_cast<unsigned char>(code)]; }

std::string typedCharacters(std::string_view utf8) {
  std::string typed;
  for (const char c : utf8ToCodePage437(utf8, '\0')) {
    if (c != '\0' && fontDraws(c)) typed.push_back(c);
  }
  return typed;
}

int cursorColumn(const Machine& m) { return m.cursor.column; }

namespace {

std::string readLine(Machine& m, std::string_view prompt, bool digits) {
  printText(m, prompt);
  Echo echo;
  for (;;) {
    const std::string key = digits ? pollDigitKey(m) : pollKey(m);
    if (key.size() != 1) continue;  // no key waiting, or an extended key
    const char c = key.front();
    if (c == kEnter) return echo.typed;
    if (c == kBackspace) {
      eraseLastCharacter(m, echo);
    } else if (c == kEscape) {
      while (!echo.typed.empty()) eraseLastCharacter(m, echo);
    } else if (fontDraws(c) && echo.typed.size() < kMaxReply) {
      echoCharacter(m, echo, c);  // the blank, ASCII's signs and the font's letters
    }
  }
}

}  // namespace

std::string inputLine(Machine& m, std::string_view prompt) { return readLine(m, prompt, false); }

int inputNumber(Machine& m, std::string_view prompt) {
  for (;;) {
    if (const std::optional<int> n = parseReply(readLine(m, prompt, true))) return *n;
    endLine(m);
    // TRANSLATORS: at most 40 columns; the question comes again below it.
    printLine(m, tr(m, "?Redo from start"));
  }
}

}  // namespace cw
