#pragma once
// Script pieces and readers for the picture menu, the picture tool and the
// add-on dialog, run on the shell's test disk with a picture set and an
// add-on diskette of the test's own.
//
// Pointer positions are the star's corner, as the program keeps them.

#include <array>
#include <string>

#include "tests/shell_fixture.hpp"
#include "tests/test_pad_fixture.hpp"

namespace cw::picturetest {

// Pictures "r1" to "rN": picture k (from 0) is a line of k + 2 pixels to
// the right of its origin, so a cell tells which picture it shows.
std::string lineSet(int count);
// The same as a set file's text of the given pictures.
std::string setFile(std::initializer_list<std::string> pictures);

struct PictureDisks {
  shelltest::TestDisk program;
  TempDir addOnRoot;  // the add-on diskette is its folder "addon"
  explicit PictureDisks(const std::string& set1);
  std::filesystem::path addOn() const { return addOnRoot / "addon"; }
  void writeAddOn(const std::string& name, const std::string& text) const;
  ScenarioResult run(const std::string& script) const;
};

// From start-up to the picture menu (the PICTURE cell picked), with the
// pointer parked at the screen's top-left corner, on no cell's image.
std::string openPictureMenu();
std::string park();
// A bottom click with the pointer at (x, y), and time for what it does.
std::string clickAt(int x, int y);
std::string topClick();
// Get More, and choosing the cell in column c, row r.
std::string getMore();
std::string chooseCell(int c, int r);

// The picture a cell of the picture menu shows (its count of lit pixels
// less 2), or, marked, the same read from the inverted image.
int pictureInCell(const ScreenMemory& s, int c, int r);
int markedPictureInCell(const ScreenMemory& s, int c, int r);
std::array<int, 16> page(const ScreenMemory& s);
bool showsPictureMenu(const ScreenMemory& s);

}  // namespace cw::picturetest
