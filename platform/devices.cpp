/*
 * Input reads charge the clock before asking the host, which thus gets the time after the cost;
 * beep passes its start time and charges last.
 */
#include "platform/devices.hpp"

namespace cw {

std::string pollKey(Machine& m) {
  charge(m, cost::kInputRead);
  return m.host.pollKey(m.clock.now);
}

RawStick readJoystick(Machine& m) {
  charge(m, cost::kInputRead);
  return m.host.readJoystick(m.clock.now);
}

bool buttonDown(Machine& m, Button button) {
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
