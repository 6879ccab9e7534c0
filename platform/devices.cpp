#include "platform/devices.hpp"

#include "platform/speech.hpp"

namespace cw {

namespace {

// Between two input calls the program is in a state it can end in, so the
// drawing is kept there, as a close would keep it. The keeping reads no
// input itself; the guard makes sure.
void keepDrawingIfAsked(Machine& m) {
  if (!m.keepDrawing || m.keepingDrawing || !m.host.keepDrawingAsked()) return;
  m.keepingDrawing = true;
  try {
    m.keepDrawing();
  } catch (...) {
    m.keepingDrawing = false;
    throw;
  }
  m.keepingDrawing = false;
}

}  // namespace

std::string pollKey(Machine& m) {
  keepDrawingIfAsked(m);
  sayShownText(m);
  charge(m, cost::kInputRead);
  return m.host.pollKey(m.clock.now);
}

std::string pollDigitKey(Machine& m) {
  keepDrawingIfAsked(m);
  charge(m, cost::kInputRead);
  return m.host.pollDigitKey(m.clock.now);
}

RawStick readJoystick(Machine& m) {
  keepDrawingIfAsked(m);
  sayShownText(m);
  charge(m, cost::kInputRead);
  return m.host.readJoystick(m.clock.now);
}

bool buttonDown(Machine& m, Button button) {
  keepDrawingIfAsked(m);
  sayShownText(m);
  charge(m, cost::kInputRead);
  return m.host.buttonDown(button, m.clock.now);
}

void beep(Machine& m) {
  m.host.beep(m.clock.now);
  m.host.logEvent(m.clock.now, "beep");
  charge(m, cost::kBeep);
}

void waitUntil(Machine& m, VirtualNs at) {
  // A time already past must not charge a negative difference.
  if (at > m.clock.now) charge(m, at - m.clock.now);
}

}  // namespace cw
