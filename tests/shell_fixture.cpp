/*
 * Makes a small program disk of computed pictures and the means to predict and check what the
 * shell draws from it. The same pixel functions feed both the files on the disk and the expected
 * screens, so a test starts from testMenuScreen, applies the invert and star helpers, and compares
 * the outcome with sameScreen. Script pieces such as calibrated and pressAt bring the program to
 * the state under test, and runOnTestDisk runs them.
 */
#include "tests/shell_fixture.hpp"

#include <fstream>
#include <optional>
#include <stdexcept>

#include <algorithm>

#include "platform/files.hpp"
#include "platform/screen_memory.hpp"
#include "platform/text.hpp"

namespace cw::shelltest {

std::vector<std::uint8_t> makeBlock(int width, int height,
                                    const std::function<int(int, int)>& colourAt) {
  // Four pixels share a byte and each row starts on a new one, so 13 pixels take 4 bytes and a 13
  // by 13 block takes 4 + 52 = 56.
  const int rowBytes = (width + 3) / 4;
  std::vector<std::uint8_t> block(4 + static_cast<std::size_t>(rowBytes * height), 0);
  // The header gives the width in bits, two to a pixel, then the height, each low byte first. A
  // width of 301 is stored as 602, the bytes 0x5A and 0x02.
  block[0] = static_cast<std::uint8_t>((2 * width) & 0xFF);
  block[1] = static_cast<std::uint8_t>((2 * width) >> 8);
  block[2] = static_cast<std::uint8_t>(height & 0xFF);
  block[3] = static_cast<std::uint8_t>(height >> 8);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto at = static_cast<std::size_t>(4 + y * rowBytes + x / 4);
      block[at] = static_cast<std::uint8_t>(block[at] | ((colourAt(x, y) & 3) << pixelShift(x)));
    }
  }
  return block;
}

// Undoes the layout of makeBlock, taking the row length from the header. x and y must lie inside
// the block, as nothing here checks them.
int blockPixel(const std::vector<std::uint8_t>& block, int x, int y) {
  const int width = (block[0] | (block[1] << 8)) / 2;
  const int rowBytes = (width + 3) / 4;
  return (block[static_cast<std::size_t>(4 + y * rowBytes + x / 4)] >> pixelShift(x)) & 3;
}

// A 13 by 13 star: the middle column, the middle row and both diagonals, all crossing at (6, 6).
bool starPixel(int x, int y) { return x == 6 || y == 6 || x == y || x + y == 12; }

std::vector<std::uint8_t> testStar() {
  return makeBlock(13, 13, [](int x, int y) { return starPixel(x, y) ? 3 : 0; });
}

// The slanted stripes shift with k and column k is solid, so the five stamps differ from one
// another and a wrong one shows up in a comparison.
bool stampPixel(int k, int x, int y) { return (x + 2 * y + k) % 4 == 0 || x == k; }

int testMenuPixel(int x, int y) {
  for (int k = 0; k < 5; ++k) {
    // The stamps start at x 27, 55, 83, 111 and 139, and the colour boxes below at 166, 194, 222
    // and 250, so the two groups never overlap.
    const int left = 27 + 28 * k;
    if (x >= left && x < left + 13 && y >= 169 && y < 182) {
      return stampPixel(k, x - left, y - 169) ? 3 : 0;
    }
  }
  for (int k = 0; k < 4; ++k) {
    const int left = 166 + 28 * k;
    // The box of the start-up colour 3 is shown inverted.
    if (x >= left && x <= left + 16 && y >= 172 && y <= 180) return k == 3 ? 0 : k;
  }
  return 0;
}

ScreenMemory testMenuScreen() {
  ScreenMemory s{};
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) putPixel(s, x, y, testMenuPixel(x, y));
  }
  return s;
}

// Both corners belong to the box, and they must be on the screen. Inverting the same box twice
// restores it, which is how a test takes a mark away again.
void invertBox(ScreenMemory& s, int x1, int y1, int x2, int y2) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) putPixel(s, x, y, 3 - pixelAt(s, x, y));
  }
}

// The full star is drawn only where it fits; elsewhere just its centre pixel is inverted, so a
// corner at (-6, -6) marks pixel (0, 0). Drawing at the same place again removes the star.
void xorStar(ScreenMemory& s, int x, int y) {
  if (x >= 0 && x < kScreenWidth - 13 && y >= 0 && y < kScreenHeight - 13) {
    for (int j = 0; j < 13; ++j) {
      for (int i = 0; i < 13; ++i) {
        if (starPixel(i, j)) putPixel(s, x + i, y + j, pixelAt(s, x + i, y + j) ^ 3);
      }
    }
    return;
  }
  putPixel(s, x + 6, y + 6, 3 - pixelAt(s, x + 6, y + 6));
}

::testing::AssertionResult sameScreen(const ScreenMemory& actual, const ScreenMemory& expected) {
  // Stops at the first difference, going row by row from the top, so the message names one pixel
  // however many are wrong.
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (pixelAt(actual, x, y) != pixelAt(expected, x, y)) {
        return ::testing::AssertionFailure()
               << "pixel " << x << ", " << y << " is " << pixelAt(actual, x, y) << ", expected "
               << pixelAt(expected, x, y);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

TestDisk::TestDisk() {
  ScreenMemory title{};
  // The bit pairs of 0x1B are 0, 1, 2 and 3, so the title holds every colour.
  title.fill(0x1B);
  write("MAIN.PIC", makeImageFile(0xB800, 0, title));
  writeTextFile(dir / "set1.stm", "u5r5d5l5\r\ne3f3g3h3\r\n");
  const std::vector<std::uint8_t> module(400, 0x5A);
  write("xlr.sbr", makeImageFile(0, 0, module));
  write("cross.dat", makeImageFile(0, 0, testStar()));
  // The menu block covers screen columns 19 to 319, hence the shift by 19: its column 8 holds the
  // first stamp's left edge at x 27.
  write("MENU.PIC", makeImageFile(0, 0, makeBlock(301, 200, [](int x, int y) {
                                    return testMenuPixel(x + 19, y);
                                  })));
  // The file menu and the clear question, blank.
  write("tools.pic", makeImageFile(0xB800, 0, ScreenMemory{}));
  write("yesno.pic", makeImageFile(0xB800, 0, ScreenMemory{}));
}

void TestDisk::write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

namespace {
// The smallest raw reading that the formula maps to `pointer`.
int rawFor(int pointer, int span) { return ((pointer + 10) * kStickSpan + span - 1) / span; }
}  // namespace

int rawForPointerX(int pointerX) { return rawFor(pointerX, 330); }
int rawForPointerY(int pointerY) { return rawFor(pointerY, 210); }

std::string stickAt(int pointerX, int pointerY) {
  return "stick " + std::to_string(rawForPointerX(pointerX)) + " " +
         std::to_string(rawForPointerY(pointerY)) + "\n";
}

// Gives the two ends of the stick's travel, each confirmed by a bottom click. The stick is left at
// 1024 1024, so a piece that follows has to move it before clicking elsewhere.
std::string calibrated() {
  // The title and the three files take about three seconds of drive time.
  return "stick 0 0\n"
         "wait 5000\n"
         "click bottom\n"
         "wait 100\n"
         "stick 1024 1024\n"
         "click bottom\n"
         "wait 3000\n";
}

::testing::AssertionResult showsText(const ScreenMemory& screen, int row, int column,
                                     std::string_view text) {
  // Prints the text on a second machine and compares only the cells it covers, so no copy of the
  // letter shapes is needed here. Rows and columns count from 1: 14 letters at row 1, column 13
  // cover x 96 to 207 and y 0 to 7.
  NullHost host;
  Machine printed(host);
  setTextPosition(printed, row, column);
  printText(printed, text);
  const int top = 8 * (row - 1);
  for (int x = 8 * (column - 1); x < 8 * (column - 1 + static_cast<int>(text.size())); ++x) {
    for (int y = top; y < top + 8; ++y) {
      if (pixelAt(screen, x, y) != pixelAt(printed.screen, x, y)) {
        return ::testing::AssertionFailure()
               << "\"" << text << "\" differs at pixel " << x << ", " << y << " (row " << row
               << ", column " << column << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

bool blankFrom(const ScreenMemory& screen, int row, int column) {
  for (int x = 8 * (column - 1); x < kScreenWidth; ++x) {
    for (int y = 8 * (row - 1); y < 8 * row; ++y) {
      if (pixelAt(screen, x, y) != 0) return false;
    }
  }
  return true;
}

ScreenMemory readDump(const std::filesystem::path& file) {
  const std::vector<std::uint8_t> bytes = readFileBytes(file);
  const ImageFileView image = parseImageFile(bytes, file.string());
  ScreenMemory screen{};
  // The size must match before the copy, which would otherwise run past the end of the screen or
  // leave part of it unset.
  if (image.data.size() != screen.size()) throw std::runtime_error("not a whole screen");
  std::copy(image.data.begin(), image.data.end(), screen.begin());
  return screen;
}

// The whole event has to match: "save" does not count an event that has a name after it.
int countEvents(const ScenarioResult& r, std::string_view event) {
  const std::vector<std::string> events = r.events();
  return static_cast<int>(std::count(events.begin(), events.end(), event));
}

std::string pressAt(int pointerX, int pointerY) {
  return stickAt(pointerX, pointerY) + "wait 50\nclick bottom\nwait 600\n";
}

std::string leaveDialogOf(int k) {
  // Cell 9 is left with the top button and cell 10 with a key; for any other cell the script gets
  // nothing added.
  if (k == 9) return "click top\nwait 3000\n";
  if (k == 10) return "key 5\nwait 3000\n";
  return "";
}

// Cells lie four to a row, 70 apart across and 40 down. The pick point is 4 pixels inside the
// corner of the box invertCell marks: cell 6 is picked at (164, 66) and its box starts at (160,
// 62).
int cellPickX(int k) { return 24 + 70 * (k % 4); }
int cellPickY(int k) { return 26 + 40 * (k / 4); }

void invertCell(ScreenMemory& s, int k) {
  const int x = 20 + 70 * (k % 4), y = 22 + 40 * (k / 4);
  // Cells from 8 on, the bottom row, are 45 lines high instead of 40.
  invertBox(s, x, y, x + 69, y + (k >= 8 ? 44 : 39));
}

void invertStampBox(ScreenMemory& s, int stamp) {
  // Stamps are numbered from 12: stamp 12 spans x 20 to 48 and stamp 13 starts at 48, so
  // neighbours share a column, and inverting both leaves that column as it was.
  const int x = 20 + 28 * (stamp - 12);
  invertBox(s, x, 160, x + 28, 190);
}

void invertColourBox(ScreenMemory& s, int colour) {
  // These edges must agree with the boxes in testMenuPixel, where box 3 already stands inverted;
  // moving the mark to colour 1 takes an inversion of box 3 and one of box 1.
  const int x = 166 + 28 * colour;
  invertBox(s, x, 172, x + 16, 180);
}

ScenarioResult runOnTestDisk(const std::string& script, const TestDisk* disk) {
  // A disk made here lasts until the run is over and is removed on return, so a test that needs
  // its files afterwards must pass its own.
  std::optional<TestDisk> own;
  if (disk == nullptr) disk = &own.emplace();
  ScenarioOptions options;
  options.programDisk = disk->path();
  return runScenario(script, options);
}

}  // namespace cw::shelltest
