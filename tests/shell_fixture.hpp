#pragma once
// A program disk of known content for the shell's tests, and the script
// lines that calibrate the stick and put the pointer at a given place.
//
// The menu picture is blank except for five stamps and four colour boxes,
// so that an inverted box reads as colour 3 to its exact edges; the star
// is a 13 by 13 plus-and-cross whose centre is its hot spot.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <string_view>

#include "tests/scenario.hpp"

namespace cw::shelltest {

// A block image built pixel by pixel.
std::vector<std::uint8_t> makeBlock(int width, int height,
                                    const std::function<int(int, int)>& colourAt);
int blockPixel(const std::vector<std::uint8_t>& block, int x, int y);

// The star: colour 3 on its middle row and column and both diagonals.
bool starPixel(int x, int y);
std::vector<std::uint8_t> testStar();

// Stamp k (0..4) of the test menu, pixel (x, y) of its 13 by 13 square.
bool stampPixel(int k, int x, int y);
// What the test menu picture shows at screen pixel (x, y), menu at x 19.
int testMenuPixel(int x, int y);

// Expected screens: the test menu as start-up pastes it, a box inverted
// (corners inclusive), the star drawn by exclusive-or as the pointer
// toggles draw it (only its hot spot near an edge).
ScreenMemory testMenuScreen();
void invertBox(ScreenMemory& s, int x1, int y1, int x2, int y2);
void xorStar(ScreenMemory& s, int x, int y);
// The first pixel where two screens differ, for a readable failure.
::testing::AssertionResult sameScreen(const ScreenMemory& actual, const ScreenMemory& expected);

struct TestDisk {
  TempDir dir;
  TestDisk();  // all seven files
  std::filesystem::path operator/(const std::string& name) const { return dir / name; }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  const std::filesystem::path& path() const { return dir.path(); }
};

// The calibrated test stick spans 1024 raw units on both axes, from 0, 0:
// a power of two, so the pointer formula's quotient is exact and every
// pointer position has a raw reading that gives exactly it.
constexpr int kStickSpan = 1024;
int rawForPointerX(int pointerX);
int rawForPointerY(int pointerY);
std::string stickAt(int pointerX, int pointerY);  // a "stick" line

// Calibrates with corners 0, 0 and 1024, 1024 and waits until the menu is
// up and polled (the stick then points at 313, 193, off the grid).
std::string calibrated();

// Whether the screen shows the text as the platform prints it at the row
// and column (within one row), cell by cell.
::testing::AssertionResult showsText(const ScreenMemory& screen, int row, int column,
                                     std::string_view text);
// Whether the text cells of the row, from the column to the row's end, are blank.
bool blankFrom(const ScreenMemory& screen, int row, int column);

// The screen memory a script's `dump FILE` wrote.
ScreenMemory readDump(const std::filesystem::path& file);

// Counts the events equal to `event` ("beep").
int countEvents(const ScenarioResult& r, std::string_view event);

// A press of the bottom button with the pointer there, seen by one poll,
// and time for the two beeps of a pick.
std::string pressAt(int pointerX, int pointerY);

// What leaves the dialog a pick of grid cell k opens (the file menu, the
// clear question) at once, changing nothing; "" for the other cells.
std::string leaveDialogOf(int k);

// Where to put the pointer to pick grid cell k, and the menu's boxes.
int cellPickX(int k);
int cellPickY(int k);
void invertCell(ScreenMemory& s, int k);
void invertStampBox(ScreenMemory& s, int stamp);
void invertColourBox(ScreenMemory& s, int colour);

// Runs the script on the test disk (or `disk` when given).
ScenarioResult runOnTestDisk(const std::string& script, const TestDisk* disk = nullptr);

}  // namespace cw::shelltest
