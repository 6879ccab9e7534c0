#pragma once
// Script pieces for driving the Drawing Pad through the whole program on the
// shell's test disk, and readers for what the pad holds afterwards.
//
// Scripts start from shelltest::calibrated(); pointer positions are given
// as the star's corner (the hot spot is 6 right and 6 down of it).

#include <string>

#include "tests/shell_fixture.hpp"

namespace cw::padtest {

// Moves the stick so that the pointer stands at (x, y), then lets a few
// polls run.
std::string moveTo(int x, int y);
// Picks a grid cell (0-11), a stamp box (0-4, selection 12-16) or a colour
// box (0-3) of the menu with one bottom click.
std::string pickCell(int cell);
std::string pickStamp(int stamp);
std::string pickColour(int colour);
// A top click, and time for the flip to finish.
std::string flip();
// Selects the tool of the cell and flips to the pad with the stick at
// (x, y).
std::string toolAt(int cell, int x, int y);
// A bottom press held for `ms` virtual milliseconds, then released.
std::string hold(int ms);
std::string click();
// ESC, and time for the restore's full-screen paste.
std::string escape();

// A dump of the screen into the file, taken at the next input call.
std::string dumpTo(const std::filesystem::path& file);

// The pad as the run left it in padImage (the menu is up at the end), or
// the screen itself, without the pointer, when the run ended on the pad.
ScreenMemory padOf(const ScenarioResult& r);
// How many pixels of the screen have the colour.
int countColour(const ScreenMemory& s, int colour);
// A blank screen with `draw` done on it by the platform.
ScreenMemory drawn(const std::function<void(Machine&)>& draw);

}  // namespace cw::padtest
