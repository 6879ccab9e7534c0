#include <gtest/gtest.h>

#include <string>

#include "platform/graphics.hpp"
#include "tests/test_pad_fixture.hpp"

namespace cw {
namespace {

using namespace padtest;
using shelltest::calibrated;
using shelltest::readDump;
using shelltest::runOnTestDisk;
using shelltest::sameScreen;
using shelltest::stampPixel;

constexpr int kEraser = 4, kFill = 7;

// The whole pad in one colour, by the fill tool on the empty pad.
std::string padIn(int colour) {
  return pickColour(colour) + toolAt(kFill, 100, 100) + click() + flip();
}

// Stamp k of the test menu with its square's corner at (x, y): where the
// stamp has a stroke the pad takes `colour`.
void stampAt(Machine& m, int k, int x, int y, int colour) {
  for (int j = 0; j < 13; ++j) {
    for (int i = 0; i < 13; ++i) {
      if (stampPixel(k, i, j)) setPixel(m, x + i, y + j, colour);
    }
  }
}

TEST(PadEraser, TheHotSpotIsTheSquaresBottomRightPixel) {
  const auto r = runOnTestDisk(calibrated() + padIn(3) + pickCell(kEraser) + moveTo(313, 193) +
                               flip() + click() + flip());
  ASSERT_TRUE(r.program);
  EXPECT_TRUE(sameScreen(padOf(r), drawn([](Machine& m) {
                           fillBox(m, 0, 0, 319, 199, 3);
                           fillBox(m, 313, 193, 319, 199, 0);
                         })));
}

// A colour pick uses the scratch block that holds the eraser; the eraser
// still shows as a 7 by 7 square and clears 7 by 7 squares.
TEST(PadEraser, AfterAColourPickItIsStillSevenBySeven) {
  TempDir dir;
  const auto r = runOnTestDisk(calibrated() + padIn(3) + pickCell(kEraser) + pickColour(1) +
                               moveTo(100, 100) + flip() + dumpTo(dir / "pointer") + click() +
                               moveTo(200, 30) + "press bottom\nwait 60\n" + moveTo(230, 30) +
                               "release bottom\nwait 60\n" + flip());
  ASSERT_TRUE(r.program);
  EXPECT_TRUE(sameScreen(readDump(dir / "pointer"), drawn([](Machine& m) {
                           fillBox(m, 0, 0, 319, 199, 3);
                           fillBox(m, 100, 100, 106, 106, 0);  // the pointer, inverted
                         })));
  // A held button erases at every pass.
  EXPECT_TRUE(sameScreen(padOf(r), drawn([](Machine& m) {
                           fillBox(m, 0, 0, 319, 199, 3);
                           fillBox(m, 100, 100, 106, 106, 0);
                           fillBox(m, 200, 30, 206, 36, 0);
                           fillBox(m, 230, 30, 236, 36, 0);
                         })));
}

// Near an edge the stamp is moved inside the screen, never cut; the second
// visit finds the stamp (not the star) as its pointer again.
TEST(PadStamp, AStampNearAnEdgeLandsWholeInsideTheScreen) {
  TempDir dir;
  const auto r =
      runOnTestDisk(calibrated() + pickStamp(1) + moveTo(100, 60) + flip() +
                    dumpTo(dir / "pointer") + moveTo(-6, 100) + click() + flip() + moveTo(313, 40) +
                    flip() + click() + moveTo(150, 193) + click() + flip());
  ASSERT_TRUE(r.program);
  EXPECT_TRUE(
      sameScreen(readDump(dir / "pointer"), drawn([](Machine& m) { stampAt(m, 1, 100, 60, 3); })));
  EXPECT_TRUE(sameScreen(padOf(r), drawn([](Machine& m) {
                           stampAt(m, 1, 0, 100, 3);
                           stampAt(m, 1, 307, 40, 3);
                           stampAt(m, 1, 150, 187, 3);
                         })));
}

TEST(PadStamp, OnlyTheStrokesChangeThePad) {
  struct Case {
    const char* name;
    int pad, colour;
  };
  const Case cases[] = {
      {"colour 3 over colour 2", 2, 3},
      {"colour 1 over colour 2", 2, 1},
      // Invisible as a pointer, so the mask flashes; it leaves nothing.
      {"colour 0 over colour 3", 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = runOnTestDisk(calibrated() + padIn(c.pad) + pickStamp(2) + pickColour(c.colour) +
                                 moveTo(100, 100) + flip() + click() + moveTo(200, 50) +
                                 moveTo(190, 60) + flip());
    ASSERT_TRUE(r.program);
    EXPECT_TRUE(sameScreen(padOf(r), drawn([&](Machine& m) {
                             fillBox(m, 0, 0, 319, 199, c.pad);
                             stampAt(m, 2, 100, 100, c.colour);
                           })));
  }
}

}  // namespace
}  // namespace cw
