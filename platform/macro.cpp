// The drawing-macro interpreter. It runs a string of commands from left to
// right with the pen of the machine (position, colour, scale), which carries
// over from one string to the next.
//
//   C n        colour n (0-3) for the lines that follow
//   S n        scale n (1-255): a move of count steps is trunc(scale * count
//              / 4) pixels, truncated toward zero
//   M x,y      line to the absolute pixel (x, y); with a sign before x
//              ("M+5,-3", "M-5,3") both numbers are relative, in steps
//   U D L R n  up, down, left, right n steps (n omitted: 1; 0: the pen's
//              own pixel)
//   E F G H n  up-right, down-right, down-left, up-left n steps on each axis
//   B          prefix: the next move only moves the pen
//   N          prefix: the next move draws but leaves the pen where it was
//   P f,b      floodFill from the pen with colour f up to border colour b
//   X text     runs the text after it, up to the next ';' or the end, as if
//              it stood in place of the X (the program hands its composed
//              commands over directly, so there is nothing to look up). An X
//              inside that text nests in it; a ';' closes every open X text.
//              At most 16 may be open at once, a bound the old interpreter
//              had from its stack; the 17th ends the string.
//
// Letters in either case. Blanks (spaces, tabs) and ';' between commands are
// skipped, and blanks between a letter and its numbers and around the comma.
// Numbers are decimal, 0 to 32767, and the pen stays within -32768..32767,
// the old machine's 16-bit range. Anything else (an unknown letter or sign,
// a missing or too large number, a colour or scale out of range, a move
// beyond the range) ends the string there: what came before stays drawn and
// nothing after it runs. The angle commands of older dialects are unknown.
//
// Lines go through drawLine, which skips the pixels off the screen, so a
// line that leaves the screen is cut at the edge with its slope unchanged,
// and the pen keeps the point off the screen.

#include "platform/macro.hpp"

#include <cstdint>
#include <limits>

#include "platform/graphics.hpp"

namespace cw {
namespace {

constexpr int kMaxNumber = std::numeric_limits<std::int16_t>::max();
constexpr long long kMinCoordinate = std::numeric_limits<std::int16_t>::min();
constexpr long long kMaxCoordinate = std::numeric_limits<std::int16_t>::max();
constexpr int kMaxColour = 3;
constexpr int kMinScale = 1;
constexpr int kMaxScale = 255;
constexpr int kMaxOpenX = 16;

struct Scanner {
  std::string_view text;
  std::size_t at = 0;

  bool atEnd() const { return at >= text.size(); }
  char peek() const { return atEnd() ? '\0' : text[at]; }
  void skipBlanks() {
    while (!atEnd() && (text[at] == ' ' || text[at] == '\t')) ++at;
  }
  bool take(char c) {
    skipBlanks();
    if (peek() != c) return false;
    ++at;
    return true;
  }
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char upperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Digits after optional blanks; false when there are none or the value is
// above the limit.
bool readNumber(Scanner& s, int& n) {
  s.skipBlanks();
  if (!isDigit(s.peek())) return false;
  long long value = 0;
  while (isDigit(s.peek())) {
    value = value * 10 + (s.peek() - '0');
    if (value > kMaxNumber) return false;
    ++s.at;
  }
  n = static_cast<int>(value);
  return true;
}

// A move's count: 1 when no digits follow.
bool readCount(Scanner& s, int& n) {
  s.skipBlanks();
  if (!isDigit(s.peek())) {
    n = 1;
    return true;
  }
  return readNumber(s, n);
}

// A number with an optional sign; says whether a sign was written.
bool readSigned(Scanner& s, int& n, bool& hasSign) {
  s.skipBlanks();
  const char sign = s.peek();
  hasSign = sign == '+' || sign == '-';
  if (hasSign) ++s.at;
  if (!readNumber(s, n)) return false;
  if (sign == '-') n = -n;
  return true;
}

bool readInRange(Scanner& s, int& n, int low, int high) {
  return readNumber(s, n) && n >= low && n <= high;
}

struct Run {
  Machine& m;
  Scanner s;
  bool blank = false;    // B: the next move draws nothing
  bool stayPut = false;  // N: the next move leaves the pen where it was
  int openX = 0;
};

long long steps(const Run& r, long long count) { return r.m.pen.scale * count / 4; }

bool moveTo(Run& r, long long x, long long y) {
  const bool fits =
      x >= kMinCoordinate && x <= kMaxCoordinate && y >= kMinCoordinate && y <= kMaxCoordinate;
  if (!fits) return false;
  MacroPen& pen = r.m.pen;
  if (!r.blank) drawLine(r.m, pen.x, pen.y, static_cast<int>(x), static_cast<int>(y), pen.colour);
  if (!r.stayPut) {
    pen.x = static_cast<int>(x);
    pen.y = static_cast<int>(y);
  }
  r.blank = false;
  r.stayPut = false;
  return true;
}

bool relativeMove(Run& r, int dx, int dy) {
  int count = 0;
  if (!readCount(r.s, count)) return false;
  const long long length = steps(r, count);
  return moveTo(r, r.m.pen.x + dx * length, r.m.pen.y + dy * length);
}

bool moveCommand(Run& r) {
  int x = 0;
  int y = 0;
  bool relative = false;
  bool ySign = false;
  if (!readSigned(r.s, x, relative) || !r.s.take(',') || !readSigned(r.s, y, ySign)) return false;
  if (!relative) return moveTo(r, x, y);
  return moveTo(r, r.m.pen.x + steps(r, x), r.m.pen.y + steps(r, y));
}

bool paintCommand(Run& r) {
  int fill = 0;
  int border = 0;
  if (!readInRange(r.s, fill, 0, kMaxColour) || !r.s.take(',') ||
      !readInRange(r.s, border, 0, kMaxColour)) {
    return false;
  }
  floodFill(r.m, r.m.pen.x, r.m.pen.y, fill, border);
  return true;
}

// Runs one command starting at its letter; false ends the string.
bool runCommand(Run& r, char letter) {
  int n = 0;
  switch (letter) {
    case 'U': return relativeMove(r, 0, -1);
    case 'D': return relativeMove(r, 0, 1);
    case 'L': return relativeMove(r, -1, 0);
    case 'R': return relativeMove(r, 1, 0);
    case 'E': return relativeMove(r, 1, -1);
    case 'F': return relativeMove(r, 1, 1);
    case 'G': return relativeMove(r, -1, 1);
    case 'H': return relativeMove(r, -1, -1);
    case 'M': return moveCommand(r);
    case 'B': r.blank = true; return true;
    case 'N': r.stayPut = true; return true;
    case 'C':
      if (!readInRange(r.s, n, 0, kMaxColour)) return false;
      r.m.pen.colour = n;
      return true;
    case 'S':
      if (!readInRange(r.s, n, kMinScale, kMaxScale)) return false;
      r.m.pen.scale = n;
      return true;
    case 'P': return paintCommand(r);
    case 'X': return ++r.openX <= kMaxOpenX;
    default: return false;
  }
}

}  // namespace

void drawMacro(Machine& m, std::string_view commands) {
  Run r{m, Scanner{commands}};
  for (;;) {
    r.s.skipBlanks();
    if (r.s.atEnd()) return;
    const char c = r.s.text[r.s.at++];
    if (c == ';') {
      r.openX = 0;
      continue;
    }
    if (!runCommand(r, upperCase(c))) return;
  }
}

}  // namespace cw
