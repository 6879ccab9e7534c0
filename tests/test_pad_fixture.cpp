/*
 * Builds the script text that drives the pad tests and turns the pad's final state into a screen
 * that can be compared. The script functions only return strings, which take effect when a test
 * joins and runs them; their waits let the program handle one step before the next arrives.
 */
#include "tests/test_pad_fixture.hpp"

#include "platform/blocks.hpp"

namespace cw::padtest {

std::string moveTo(int x, int y) { return shelltest::stickAt(x, y) + "wait 60\n"; }

// Aims inside a cell of the four-column grid: cell 5 is column 1 of row 1, so the pointer goes to
// (100, 70).
std::string pickCell(int cell) {
  return moveTo(30 + 70 * (cell % 4), 30 + 40 * (cell / 4)) + "click bottom\nwait 600\n";
}

std::string pickStamp(int stamp) {
  return moveTo(20 + 28 * stamp, 170) + "click bottom\nwait 600\n";
}

std::string pickColour(int colour) {
  return moveTo(160 + 28 * colour, 170) + "click bottom\nwait 600\n";
}

std::string flip() { return "click top\nwait 800\n"; }

// The pick has to come first, since it moves the pointer to the cell; the last move then decides
// where the pad is entered.
std::string toolAt(int cell, int x, int y) { return pickCell(cell) + moveTo(x, y) + flip(); }

std::string hold(int ms) {
  return "press bottom\nwait " + std::to_string(ms) + "\nrelease bottom\nwait 100\n";
}

std::string click() { return "click bottom\nwait 100\n"; }

std::string escape() { return "key <Esc>\nwait 400\n"; }

std::string dumpTo(const std::filesystem::path& file) {
  return "dump " + file.string() + "\nwait 20\n";
}

namespace {
// padImage is a block and not a screen, so it is pasted onto a blank Machine to be compared pixel
// by pixel.
ScreenMemory fromBlock(std::span<const std::uint8_t> block) {
  NullHost host;
  Machine m(host);
  pasteBlock(m, 0, 0, block, PasteAction::Copy);
  return m.screen;
}
}  // namespace

// At its end the program keeps the pad as AUTOSAVE, which takes the
// pointer off the pad first.
ScreenMemory padOf(const ScenarioResult& r) {
  return r.program->padActive ? r.screen : fromBlock(r.program->padImage);
}

int countColour(const ScreenMemory& s, int colour) {
  int n = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) n += pixelAt(s, x, y) == colour ? 1 : 0;
  }
  return n;
}

ScreenMemory drawn(const std::function<void(Machine&)>& draw) {
  NullHost host;
  Machine m(host);
  draw(m);
  return m.screen;
}

}  // namespace cw::padtest
