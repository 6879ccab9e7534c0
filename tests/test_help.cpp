/*
 * Plays scripted joystick sessions that pick menu cell 11 and follow the three help pages it
 * opens, checking the screen at chosen moments. A test joins its commands into one script and
 * hands it to runOnTestDisk, so nothing can be inspected while the script runs. Screens from the
 * middle of a session are therefore written out by "dump" commands and read back afterwards with
 * readDump, while the result itself carries the final screen. The page helpers share expectPage
 * for the parts common to the three pages and add their own texts and pixels.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/shell_fixture.hpp"

namespace cw {
namespace {

using namespace shelltest;

// Text expected at a screen position. Rows and columns count from 1, unlike the pixel coordinates,
// which start at 0.
struct Line {
  int row, column;
  std::string_view text;
};

// Every page's title, then the page's own texts as the child reads them.
void expectPage(const ScreenMemory& s, std::initializer_list<Line> lines) {
  EXPECT_TRUE(blankFrom(s, 1, 1));
  EXPECT_TRUE(showsText(s, 2, 11, "HELPFUL HINTS"));
  for (const Line& l : lines) EXPECT_TRUE(showsText(s, l.row, l.column, l.text));
}

// This page mixes text with a drawing, so texts are checked by cell and the drawing by sample
// pixels.
void expectJoystickPage(const ScreenMemory& s) {
  expectPage(s, {{5, 6, "Top"},
                 {7, 3, "Bottom"},
                 {10, 28, "Joystick"},
                 {17, 1, "Top    Button: Flip/flop between"},
                 {18, 16, "the menu and the"},
                 {19, 16, "Drawing Pad"},
                 {21, 1, "Bottom Button: Pick from the menu"},
                 {22, 16, "or place something"},
                 {23, 16, "on the Drawing Pad"},
                 {25, 4, "(Press bottom button to continue)"}});
  struct Dot {
    int x, y, colour;
  };
  // Colour 0 entries matter as much as the set ones: (80, 40) lit with (81, 41) dark tells an
  // outline from a filled shape. The last dot lies 6 right of and 6 below kHelpX, kHelpY, so it
  // has to move if they do.
  const Dot drawing[] = {
      {80, 40, 3},   {200, 120, 3}, {81, 41, 0},                  // the base's outline
      {120, 50, 3},  {190, 100, 3}, {121, 51, 0},                 // the inner outline
      {145, 68, 3},  {165, 82, 3},  {144, 68, 0},                 // the pivot
      {90, 52, 3},   {100, 60, 3},  {90, 36, 3},   {100, 40, 3},  // the buttons
      {220, 120, 3}, {228, 110, 3}, {224, 115, 3},                // the stick's tip
      {240, 112, 0},                                              // no star where the pick was
  };
  for (const Dot& d : drawing) EXPECT_EQ(pixelAt(s, d.x, d.y), d.colour) << d.x << ", " << d.y;
}

// Row 9 is the tight fit: 33 characters from column 8 end at 8 + 33 - 1 = 40, and the text must
// still go on in row 10 with no row skipped.
void expectTextPage(const ScreenMemory& s) {
  expectPage(s, {{6, 1, "TEXT:  Select TEXT, then go to the"},
                 {7, 8, "drawing pad.  Put the flashing"},
                 {8, 8, "star where you want to begin"},
                 {9, 8, "writing.  Press the bottom button"},  // ends in column 40
                 {10, 8, "and type.  When you are finished"},
                 {11, 8, "press <ESC> and then the top"},
                 {12, 8, "button to get back to the menu."},
                 {25, 4, "(Press bottom button to continue)"}});
  EXPECT_TRUE(blankFrom(s, 13, 1)) << "the row after a text ending in column 40 stays blank";
}

// Row 5 fills the line in the same way: 31 characters from column 10 end in column 40, with the
// next text directly below.
void expectPicturePage(const ScreenMemory& s) {
  expectPage(s, {{4, 1, "PICTURE: Select PICTURE, then press"},
                 {5, 10, "the top button.  You are at the"},  // ends in column 40
                 {6, 10, "picture menu.  Place the"},
                 {7, 10, "flashing star on the picture"},
                 {8, 10, "you like and press the bottom"},
                 {9, 10, "button to select it.  Press"},
                 {10, 10, "the top button to go to the"},
                 {11, 10, "drawing pad.  Move the"},
                 {12, 10, "joystick until the picture"},
                 {13, 10, "is where you want it."},
                 {14, 10, "Joystick movement to the left"},
                 {15, 10, "makes the picture smaller."},
                 {16, 10, "Joystick movement to the"},
                 {17, 10, "right makes it bigger."},
                 {18, 10, "Press the bottom button to"},
                 {19, 10, "place it on the drawing pad."},
                 {25, 1, "(Press bottom button to return to menu)"}});
  EXPECT_TRUE(blankFrom(s, 20, 1));
}

constexpr int kHelpX = 234, kHelpY = 106;  // over cell 11

// The button stays down while page one is dumped, so the release alone brings page two. Two more
// clicks then reach page three and the menu.
TEST(Help, ThreePagesTurnedByTheBottomButtonWithThePickingPressCountingForPageOne) {
  TempDir out;
  const auto dump = [&](const char* name) { return "dump " + (out / name).string() + "\n"; };
  const std::string script =
      calibrated() + stickAt(kHelpX, kHelpY) + "wait 50\npress bottom\nwait 1500\n" + dump("one") +
      "release bottom\nwait 300\n" + dump("two") + "click bottom\nwait 300\n" + dump("three") +
      "click bottom\nwait 300\n";
  const ScenarioResult r = runOnTestDisk(script);
  ASSERT_TRUE(r.program);
  {
    // The helpers' failures point at the same lines in expectPage for each page, so the trace says
    // which page was being checked.
    SCOPED_TRACE("page 1");
    expectJoystickPage(readDump(out / "one"));
  }
  {
    SCOPED_TRACE("page 2, at once on the release");
    expectTextPage(readDump(out / "two"));
  }
  {
    SCOPED_TRACE("page 3");
    expectPicturePage(readDump(out / "three"));
  }
  // The expected screen is rebuilt from the plain menu: cell 11 inverted, then the star at the
  // stick's position. Equality shows that no help text or drawing is left behind.
  ScreenMemory menu = testMenuScreen();
  invertCell(menu, 11);
  xorStar(menu, kHelpX, kHelpY);
  EXPECT_TRUE(sameScreen(r.screen, menu));
  EXPECT_EQ(r.program->selection, 11);
  EXPECT_TRUE(r.program->cellHighlighted);
}

// Here the whole click is over before page one appears, so no release is left to turn it. The long
// wait shows that the page does not time out either.
TEST(Help, APressOverBeforeThePageIsUpLeavesPageOneUntilTheNextPress) {
  const ScenarioResult r =
      runOnTestDisk(calibrated() + stickAt(kHelpX, kHelpY) + "wait 50\nclick bottom\nwait 3000\n");
  ASSERT_TRUE(r.program);
  expectJoystickPage(r.screen);
}

TEST(Help, TheMenuComesBackAsItWasAndTheHighlightedHelpCellShowsItAgain) {
  TempDir out;
  // Three clicks, not two as after a held press: the picking click has ended before page one is
  // up, so that page needs a click of its own.
  const std::string turnPages =
      "wait 600\nclick bottom\nwait 300\nclick bottom\nwait 300\n"
      "click bottom\nwait 300\n";
  // The palette numbers printed first are part of the menu screen.
  const std::string script = calibrated() + "click bottom\nwait 300\n" + stickAt(kHelpX, kHelpY) +
                             "wait 50\nclick bottom\n" + turnPages + "dump " +
                             (out / "after").string() + "\nclick bottom\n" + turnPages;
  const ScenarioResult r = runOnTestDisk(script);
  ASSERT_TRUE(r.program);
  // Taken between the two visits to help, this dump is the reference for the second return.
  const ScreenMemory afterFirst = readDump(out / "after");
  EXPECT_TRUE(showsText(afterFirst, 23, 36, " 1"));
  ScreenMemory menu = testMenuScreen();
  invertCell(menu, 11);
  xorStar(menu, kHelpX, kHelpY);
  EXPECT_FALSE(sameScreen(afterFirst, menu)) << "the printed numbers are kept too";
  EXPECT_TRUE(sameScreen(r.screen, afterFirst));
  // The two visits turn six pages by click, yet the whole run gives just 1 + 2 + 2 = 5 beeps, so
  // page turns cannot each sound one.
  EXPECT_EQ(countEvents(r, "beep"), 1 + 2 + 2);
  EXPECT_TRUE(r.program->cellHighlighted);
}

}  // namespace
}  // namespace cw
