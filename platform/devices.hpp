#pragma once
// The keyboard, the two-button joystick and the beeper. Each read charges
// the clock one input read and may throw WindowClosed.

#include <string>

#include "platform/machine.hpp"

namespace cw {

// "" when no key waits, else 1 character, or 2 (NUL and the scan character:
// right "M", left "K", up "H", down "P") for an extended key. Never waits.
std::string pollKey(Machine& m);
// As pollKey, where the program asks for a number (Host::pollDigitKey).
std::string pollDigitKey(Machine& m);
RawStick readJoystick(Machine& m);  // raw x, y, growing right and down
bool buttonDown(Machine& m, Button button);
// 800 Hz for 0.22 s; the program waits for it.
void beep(Machine& m);
// Lets the clock run to `at` (nothing if it is there already) with the
// screen as it is: the display goes on showing it, and no input is read.
// Start-up holds its title screen with it.
void waitUntil(Machine& m, VirtualNs at);

}  // namespace cw
