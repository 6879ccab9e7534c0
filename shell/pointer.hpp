#pragma once
// The flashing star and the two buttons. Every screen that shows the
// pointer runs its own loop around pollPointer.

#include "shell/program.hpp"

namespace cw {

// Reads the keyboard once, moves the pointer (joystick or arrow keys),
// clamps it, redraws and flashes the star (or moves a chosen picture's
// image), updates a rubber band, and reads both buttons. Once per pass of
// every pointer loop.
void pollPointer(Program& p);

// Flip the pointer image at the pointer, at the last pointer position and
// at the anchor; a second call takes off what the first drew.
void togglePointer(Program& p);
void toggleLastPointer(Program& p);
void toggleAnchorMark(Program& p);

// Return as soon as the button is up; the pointer is not moved meanwhile.
void waitBottomRelease(Program& p);
void waitTopRelease(Program& p);
// Returns as soon as the bottom button is down (at once if it is held):
// the calibration and the help pages wait for a press this way.
void waitBottomPress(Program& p);

}  // namespace cw
