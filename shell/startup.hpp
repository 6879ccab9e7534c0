#pragma once
// Start-up: the screen mode, the blank pad, the title screen while the
// data files load, the joystick calibration, the menu with cell 0 picked,
// then the main loop.

#include "shell/program.hpp"

namespace cw {

// The program's entry, run once on a fresh Program; ends in mainLoop and
// never returns. A data file of the program disk that is missing or broken
// ends the program with a FatalError naming the file.
[[noreturn]] void startUp(Program& p);

// The two-corner calibration, repeated after "Joystick error" until each
// axis spans at least 20 raw units. Called by startUp on a cleared screen.
void calibrateJoystick(Program& p);

// The check the calibration must pass before the pointer formula divides
// by the spans.
bool calibrationSpansEnough(const Program& p);

}  // namespace cw
