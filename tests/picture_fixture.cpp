/*
 * Builds script pieces that work the picture menu and reads back from the screen which pictures
 * its cells show. The pieces are plain text ending in a newline, so a test joins them and hands
 * the whole to PictureDisks::run. Picking a cell ends by parking the pointer, because the readers
 * count pixels and a star left over a cell's image would change the count.
 */
#include "tests/picture_fixture.hpp"

namespace cw::picturetest {

using shelltest::stickAt;

std::string lineSet(int count) {
  std::string text;
  for (int k = 1; k <= count; ++k) text += "r" + std::to_string(k) + "\r\n";
  return text;
}

std::string setFile(std::initializer_list<std::string> pictures) {
  std::string text;
  for (const std::string& picture : pictures) text += picture + "\r\n";
  return text;
}

// The set given here replaces the set1.stm that TestDisk has already written. The add-on folder
// exists from the start but stays empty until writeAddOn.
PictureDisks::PictureDisks(const std::string& set1) {
  writeTextFile(program / "set1.stm", set1);
  std::filesystem::create_directories(addOn());
}

void PictureDisks::writeAddOn(const std::string& name, const std::string& text) const {
  writeTextFile(addOn() / name, text);
}

ScenarioResult PictureDisks::run(const std::string& script) const {
  ScenarioOptions options;
  options.programDisk = program.path();
  options.addOnDisk = addOn();
  return runScenario(script, options);
}

std::string park() { return stickAt(-6, -6) + "wait 100\n"; }

std::string openPictureMenu() {
  return shelltest::calibrated() +
         shelltest::pressAt(shelltest::cellPickX(6), shelltest::cellPickY(6)) + "wait 1500\n" +
         park();
}

std::string clickAt(int x, int y) { return stickAt(x, y) + "wait 100\nclick bottom\nwait 1200\n"; }

std::string topClick() { return "click top\nwait 1200\n"; }

std::string getMore() { return clickAt(20, 180) + park(); }

std::string chooseCell(int c, int r) { return clickAt(80 * c + 20, 40 * r + 10) + park(); }

namespace {
// Counts over 41 by 33 pixels, both edges included: cell (1, 2) covers x 104 to 144 and y 92 to
// 124.
int countInImage(const ScreenMemory& s, int c, int r, int colour) {
  int n = 0;
  for (int y = 12 + 40 * r; y <= 44 + 40 * r; ++y) {
    for (int x = 28 + 76 * c; x <= 68 + 76 * c; ++x) n += pixelAt(s, x, y) == colour ? 1 : 0;
  }
  return n;
}
}  // namespace

// Picture "r1" lights 2 pixels and so reads 0; a blank cell reads -2, which no picture of lineSet
// gives.
int pictureInCell(const ScreenMemory& s, int c, int r) { return countInImage(s, c, r, 3) - 2; }
int markedPictureInCell(const ScreenMemory& s, int c, int r) {
  return countInImage(s, c, r, 0) - 2;
}

std::array<int, 16> page(const ScreenMemory& s) {
  std::array<int, 16> pictures{};
  for (int k = 0; k < 16; ++k)
    pictures[static_cast<std::size_t>(k)] = pictureInCell(s, k % 4, k / 4);
  return pictures;
}

bool showsPictureMenu(const ScreenMemory& s) {
  return shelltest::showsText(s, 1, 13, "<Picture Menu>") && pixelAt(s, 3, 100) == 1;
}

}  // namespace cw::picturetest
