/*
 * Checks the pad's fill tool by running whole input scripts and comparing the resulting pad with a
 * picture drawn directly on a Machine. The helpers only return script text, so pieces are joined
 * with + and played in that order after calibrated(). What a fill covers depends on what the
 * earlier pieces left on the pad.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/graphics.hpp"
#include "tests/test_pad_fixture.hpp"

namespace cw {
namespace {

using namespace padtest;
using shelltest::calibrated;
using shelltest::runOnTestDisk;
using shelltest::sameScreen;

constexpr int kLine = 1, kBox = 3, kFill = 7;

// Drawing on the pad with the line and box tools, hot spots given; each
// piece starts and ends on the menu.
std::string lineOf(int colour, int x1, int y1, int x2, int y2) {
  // The hot spot lies 6 right of and 6 below the position that is scripted, so a line from (150,
  // 85) is begun at (144, 79). The first click sets one end and the second the other.
  return pickColour(colour) + toolAt(kLine, x1 - 6, y1 - 6) + click() + moveTo(x2 - 6, y2 - 6) +
         click() + flip();
}
std::string boxOf(int colour, int x1, int y1, int x2, int y2) {
  return pickColour(colour) + toolAt(kBox, x1 - 6, y1 - 6) + click() + moveTo(x2 - 6, y2 - 6) +
         click() + flip();
}
std::string fillAt(int colour, int hx, int hy) {
  return pickColour(colour) + toolAt(kFill, hx - 6, hy - 6) + click() + flip();
}

// The expected picture is painted by calls in order, so a later call covers an earlier one where
// they overlap.
struct FillCase {
  const char* name;
  std::string script;
  std::function<void(Machine&)> expected;
};

TEST(PadFill, TheBorderIsTheFirstOtherColourOnTheHotSpotsRowLeftFirst) {
  const FillCase cases[] = {
      {"inside a closed outline", boxOf(2, 50, 50, 150, 120) + fillAt(1, 100, 85),
       [](Machine& m) {
         drawBox(m, 50, 50, 150, 120, 2);
         fillBox(m, 51, 51, 149, 119, 1);
       }},
      {"on a shape: it and every colour joined to it",
       boxOf(1, 50, 50, 150, 120) + lineOf(2, 150, 85, 250, 85) + fillAt(3, 50, 85),
       [](Machine& m) {
         // The hot spot is on colour 1 at x 50 and its left neighbour is 0, so 0 is the border.
         // Colours 1 and 2 both differ from it, and the fill runs through the box and on along the
         // joined line.
         drawBox(m, 50, 50, 150, 120, 3);
         drawLine(m, 150, 85, 250, 85, 3);
       }},
      {"the colour on the left wins over a closer one on the right",
       lineOf(1, 50, 0, 50, 199) + lineOf(2, 200, 50, 200, 150) + fillAt(3, 180, 100),
       [](Machine& m) {
         // From x 180 the search leftwards meets colour 1 at x 50, though colour 2 at x 200 is
         // nearer. Colour 1 becomes the border, and the line of colour 2 is painted over.
         drawLine(m, 50, 0, 50, 199, 1);
         fillBox(m, 51, 0, 319, 199, 3);
       }},
      {"the empty pad", fillAt(3, 160, 100), [](Machine& m) { fillBox(m, 0, 0, 319, 199, 3); }},
      {"a row all of the drawing colour", lineOf(3, 0, 100, 319, 100) + fillAt(3, 160, 100),
       [](Machine& m) { drawLine(m, 0, 100, 319, 100, 3); }},
      {"x 0: the right search decides", lineOf(2, 100, 0, 100, 199) + fillAt(3, 0, 50),
       [](Machine& m) {
         // Nothing lies left of x 0, so the search to the right finds colour 2 at x 100 and the
         // fill stops at x 99.
         fillBox(m, 0, 0, 99, 199, 3);
         drawLine(m, 100, 0, 100, 199, 2);
       }},
      {"next to a line along x 0: the left search reaches it",
       lineOf(2, 0, 0, 0, 199) + fillAt(3, 100, 100),
       [](Machine& m) {
         drawLine(m, 0, 0, 0, 199, 2);
         fillBox(m, 1, 0, 319, 199, 3);
       }},
      {"next to a line along x 319: the right search reaches it",
       lineOf(2, 319, 0, 319, 199) + fillAt(3, 100, 100),
       [](Machine& m) {
         fillBox(m, 0, 0, 318, 199, 3);
         drawLine(m, 319, 0, 319, 199, 2);
       }},
      {"x 319 on a uniform row: the drawing colour bounds, so all is filled",
       lineOf(2, 100, 50, 200, 50) + fillAt(3, 319, 100),
       [](Machine& m) { fillBox(m, 0, 0, 319, 199, 3); }},
  };
  for (const FillCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = runOnTestDisk(calibrated() + c.script);
    // Stops the whole test, not just this case, because the lines below use the program.
    ASSERT_TRUE(r.program);
    EXPECT_FALSE(r.program->padActive);
    EXPECT_TRUE(sameScreen(padOf(r), drawn(c.expected)));
  }
}

TEST(PadFill, AHeldButtonFillsEveryAreaTheHotSpotPasses) {
  // The hot spot starts at (60, 50) in the first box and moves to (250, 150) in the second with
  // the button still down. The waits give the program time to act before the move and after the
  // release.
  const auto r =
      runOnTestDisk(calibrated() + boxOf(2, 20, 20, 100, 80) + boxOf(2, 200, 120, 300, 180) +
                    pickColour(1) + toolAt(kFill, 54, 44) + "press bottom\nwait 60\n" +
                    moveTo(244, 144) + "release bottom\nwait 60\n" + flip());
  ASSERT_TRUE(r.program);
  EXPECT_TRUE(sameScreen(padOf(r), drawn([](Machine& m) {
                           drawBox(m, 20, 20, 100, 80, 2);
                           fillBox(m, 21, 21, 99, 79, 1);
                           drawBox(m, 200, 120, 300, 180, 2);
                           fillBox(m, 201, 121, 299, 179, 1);
                         })));
}

}  // namespace
}  // namespace cw
