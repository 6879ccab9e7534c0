#include "pictures/picture_strings.hpp"

#include <algorithm>
#include <cstdlib>

#include "module/xor_line.hpp"
#include "platform/devices.hpp"
#include "platform/graphics.hpp"
#include "platform/host.hpp"
#include "platform/macro.hpp"
#include "platform/outside_text.hpp"

namespace cw {

bool pictureMoveStep(char c, PictureStep& step) {
  switch (c) {
    case 'u': step = {0, -1}; return true;
    case 'd': step = {0, 1}; return true;
    case 'l': step = {-1, 0}; return true;
    case 'r': step = {1, 0}; return true;
    case 'e': step = {1, -1}; return true;
    case 'f': step = {1, 1}; return true;
    case 'g': step = {-1, 1}; return true;
    case 'h': step = {-1, -1}; return true;
    default: return false;
  }
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string at(std::size_t i) { return " at character " + std::to_string(i + 1); }

// The interpreter reads a number after "m" with a blank before it, as the
// old number-to-text conversion wrote it.
std::string number(int n) { return " " + std::to_string(n); }

const std::string& pictureAt(const Program& p, int index) {
  return p.pictureStrings.at(static_cast<std::size_t>(index));
}

}  // namespace

std::string pictureStringFault(std::string_view picture) {
  if (picture.empty()) return "an empty picture";
  if (picture.size() > kMaxPictureStringLength) return "more than 255 characters";
  long long x = 0, y = 0;
  std::size_t i = 0;
  while (i < picture.size()) {
    if (picture[i] == 'b') ++i;
    PictureStep step;
    if (i == picture.size()) return "a \"b\" at the end, with no move after it";
    if (!pictureMoveStep(picture[i], step)) {
      // Quoted as a message may hold it: the byte may be anything a file holds.
      return "\"" + printable(std::string_view(picture).substr(i, 1)) + "\"" + at(i) +
             " where a move letter (u d l r e f g h) belongs";
    }
    ++i;
    long long count = 1;
    if (i < picture.size() && isDigit(picture[i])) {
      count = 0;
      const std::size_t first = i;
      while (i < picture.size() && isDigit(picture[i])) {
        count = std::min<long long>(count * 10 + (picture[i++] - '0'), kMaxPictureCount + 1);
      }
      if (count == 0) return "a count of 0" + at(first);
      if (count > kMaxPictureCount) {
        return "a count above " + std::to_string(kMaxPictureCount) + at(first);
      }
    }
    x += step.dx * count;
    y += step.dy * count;
    if (std::llabs(x) > kMaxPictureReach || std::llabs(y) > kMaxPictureReach) {
      return "the moves reach more than " + std::to_string(kMaxPictureReach) +
             " steps from the origin" + at(i - 1);
    }
  }
  return "";
}

std::string menuPictureCommand(std::string_view picture, int originX, int originY) {
  return "c3 s4 bm" + number(originX) + "," + number(originY) + std::string(picture);
}

std::string placedPictureCommand(std::string_view picture, int originX, int originY, int factor,
                                 int colour) {
  return "bm" + number(originX) + "," + number(originY) + "s" + number(4 * factor) + "c" +
         number(colour) + std::string(picture);
}

void drawMenuPicture(Program& p, int index, int originX, int originY) {
  drawMacro(p.machine, menuPictureCommand(pictureAt(p, index), originX, originY));
}

void drawPlacedPicture(Program& p, int index, int originX, int originY, int factor, int colour) {
  drawMacro(p.machine, placedPictureCommand(pictureAt(p, index), originX, originY, factor, colour));
}

int sizeFactor(int pointerX) { return pointerX / 30 + 1; }

namespace {

struct Walk {
  Program& p;
  int factor;
  int x, y;           // the walk point, not clamped
  char pending = 0;   // the move letter waiting for its count
  std::string count;  // the digits read for it
  bool blank = false;
  bool nextBlank = false;
  bool sample = true;   // read the buttons after every character
  bool closed = false;  // the window closed during a read
};

int clampX(int x) { return std::clamp(x, 0, kScreenWidth - 1); }
int clampY(int y) { return std::clamp(y, 0, kScreenHeight - 1); }

// The count as the walk reads it: no digits or 0 is one step. Set files are
// checked when loaded, so the digits here are few; the cap only keeps a
// string placed by other means from overflowing.
int stepsOf(const std::string& digits) {
  long long n = 0;
  for (char c : digits) n = std::min<long long>(n * 10 + (c - '0'), kMaxPictureCount);
  return n == 0 ? 1 : static_cast<int>(n);
}

void carryOut(Walk& w, char next) {
  PictureStep step;
  // Loaded sets hold no letter the walk has no move for (the loader refuses
  // them); a string placed by other means draws nothing for one.
  const bool known = pictureMoveStep(w.pending, step);
  const int length = stepsOf(w.count) * w.factor;
  const int endX = w.x + step.dx * length;
  const int endY = w.y + step.dy * length;
  w.pending = next;
  w.count.clear();
  if (w.blank) {
    w.blank = false;
  } else if (known) {
    xorLine(w.p.machine, clampX(w.x), clampY(w.y), clampX(endX), clampY(endY));
  }
  w.x = endX;
  w.y = endY;
  if (w.nextBlank) {
    w.blank = true;
    w.nextBlank = false;
  }
}

void walkCharacter(Walk& w, char c) {
  if (isDigit(c)) {
    w.count += c;
  } else if (c == 'b') {
    w.nextBlank = true;
  } else if (w.pending == 0) {
    w.pending = c;
  } else {
    carryOut(w, c);
  }
}

// After every character: a press seen while walking reaches the caller.
// A window closed meanwhile is reported once the outline is whole, so that
// it is either all on the screen or all off when the drawing is kept.
void sampleButtons(Walk& w) {
  if (!w.sample || w.closed) return;
  try {
    if (buttonDown(w.p.machine, Button::Bottom)) w.p.bottomButton = true;
    if (buttonDown(w.p.machine, Button::Top)) w.p.topButton = true;
  } catch (const WindowClosed&) {
    w.closed = true;
  }
}

void walkOutline(Program& p, int index, int originX, int originY, int v, bool sample) {
  Walk w{p, sizeFactor(v), originX, originY, 0, {}, false, false, sample, false};
  std::string moves = pictureAt(p, index);
  std::size_t first = 0;
  if (!moves.empty() && moves.front() == 'b') {
    w.blank = true;
    first = 1;
  }
  // The appended "l" only ends the last move; it is never carried out.
  moves += 'l';
  for (std::size_t i = first; i < moves.size(); ++i) {
    walkCharacter(w, moves[i]);
    sampleButtons(w);
  }
  if (w.closed) throw WindowClosed{};
}

}  // namespace

void traceOutline(Program& p, int index, int originX, int originY, int v) {
  walkOutline(p, index, originX, originY, v, true);
}

void traceOutlineWithoutButtons(Program& p, int index, int originX, int originY, int v) {
  walkOutline(p, index, originX, originY, v, false);
}

}  // namespace cw
