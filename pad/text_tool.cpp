#include "pad/text_tool.hpp"

#include <algorithm>
#include <string>

#include "pad/pad.hpp"
#include "platform/devices.hpp"
#include "platform/speech.hpp"
#include "platform/text.hpp"
#include "shell/pointer.hpp"

namespace cw {

namespace {

constexpr char kEscape = 27;
constexpr char kBackspace = 8;
constexpr int kCell = 8;
constexpr int kLastColumnX = 311;  // a cursor right of this wraps
constexpr int kLastWrapY = 191;    // wrapping never goes below row 24
constexpr int kColumn40X = 312;

void printAtCursor(Program& p, std::string_view text) {
  setTextPosition(p.machine, p.pointerY / kCell + 1, p.pointerX / kCell + 1);
  const QuietPrinting typing(p.machine);  // the child's own letters are not read back
  printText(p.machine, text);
}

// Enter, the extended keys (NUL and a scan code) and every other control
// code are ignored: the underscore stays and the next key is awaited.
std::string awaitTypedKey(Program& p) {
  for (;;) {
    std::string key = pollKey(p.machine);
    if (key.empty()) continue;
    const char c = key.front();
    if (c == kEscape || c == kBackspace || static_cast<unsigned char>(c) >= 32) return key;
  }
}

void moveCursor(Program& p, Position to) {
  p.pointerX = to.x;
  p.pointerY = to.y;
}

// The joystick, both buttons and the pointer poll are left alone while the
// child types, so ESC is the only way out and never reaches restorePad.
void typeText(Program& p) {
  togglePointer(p);
  p.typing = true;
  p.lastPointerX = p.pointerX;
  p.lastPointerY = p.pointerY;
  // A corner left of or above the screen names column or row 1 all the
  // same; a whole cell's step from there would stay in that cell and the
  // next character would cover the one before.
  moveCursor(p, {std::max(p.pointerX, 0), std::max(p.pointerY, 0)});
  WrapTrail trail;
  for (;;) {
    printAtCursor(p, "_");
    const std::string key = awaitTypedKey(p);
    const bool escape = key.front() == kEscape;
    const bool backspace = key.front() == kBackspace;
    printAtCursor(p, escape || backspace ? " " : key);
    const Position here{p.pointerX, p.pointerY};
    moveCursor(p, backspace ? backspaceTextCursor(here, trail) : advanceTextCursor(here, trail));
    if (escape) break;
  }
  p.typing = false;
  toggleLastPointer(p);  // the star where the typing began
}

}  // namespace

Position nextTextCell(Position pointer) {
  Position next{pointer.x + kCell, pointer.y};
  if (next.x > kLastColumnX) {
    next.x = 0;
    next.y += kCell;
    if (next.y > kLastWrapY) next.y = kLastWrapY;
  }
  return next;
}

Position previousTextCell(Position pointer) {
  if (pointer.x >= kCell) return {pointer.x - kCell, pointer.y};
  if (pointer.y >= kCell) return {kColumn40X, pointer.y - kCell};
  return pointer;
}

Position advanceTextCursor(Position cursor, WrapTrail& trail) {
  const Position next = nextTextCell(cursor);
  if (next.x >= cursor.x) return next;  // no wrap
  if (trail.count == WrapTrail::kCapacity) {
    std::move(trail.wraps.begin() + 1, trail.wraps.end(), trail.wraps.begin());
    --trail.count;
  }
  trail.wraps[trail.count++] = {next, cursor};
  return next;
}

Position backspaceTextCursor(Position cursor, WrapTrail& trail) {
  if (trail.count > 0 && trail.wraps[trail.count - 1].landed == cursor) {
    return trail.wraps[--trail.count].from;
  }
  return previousTextCell(cursor);
}

void textTool(Program& p) {
  for (;;) {
    if (p.bottomButton) typeText(p);
    if (p.topButton) {
      returnToMenu(p);
      return;
    }
    pollPointer(p);
  }
}

}  // namespace cw
