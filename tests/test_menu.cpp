/*
 * Runs the program on scripted stick moves and clicks and checks how its menu answers them. A test
 * joins script pieces after calibrated(), hands them to runOnTestDisk and reads the end state: the
 * screen, the program's variables and the beeps. The expected screen is built separately, from
 * testMenuScreen() with the picked boxes inverted and the star xored on last, where the stick was
 * left. Cell 0 is picked at start-up with one beep, so the beep counts start from one and cell 0
 * stays inverted until a cell or stamp is picked.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/text.hpp"
#include "tests/shell_fixture.hpp"

namespace cw {
namespace {

using namespace shelltest;

// Each press inverts the previous pick's box back (a cell, a stamp box or a
// colour box, found from where that pick was made) before the new one.
TEST(MenuPick, APressInvertsTheOldPickBackAndTheNewBox) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> presses;
    std::function<void(ScreenMemory&)> picked;  // the menu's boxes shown inverted at the end
    int selection;
    bool highlighted;
    int beeps;        // the start-up pick's one, then two a press on a cell or stamp box
    bool remembered;  // the last press is the pick position; a colour pick leaves it
  };
  // In pointer positions a stamp box is 28 wide and stamp 13 starts at x 42, so 20 falls in stamp
  // 12 and 110, between 98 and 125, in stamp 15.
  const std::pair<int, int> stamp12{20, 170}, stamp15{110, 170};
  const Case cases[] = {
      {"cell 2, then cell 7",
       {{cellPickX(2), cellPickY(2)}, {cellPickX(7), cellPickY(7)}},
       [](ScreenMemory& s) { invertCell(s, 7); },
       7,
       true,
       5,
       true},
      {"stamp 12, then stamp 15",
       {stamp12, stamp15},
       [](ScreenMemory& s) { invertStampBox(s, 15); },
       15,
       false,
       5,
       true},
      {"stamp 15, then cell 3",
       {stamp15, {cellPickX(3), cellPickY(3)}},
       [](ScreenMemory& s) { invertCell(s, 3); },
       3,
       true,
       5,
       true},
      {"colour 1, then colour 2",
       {{187, 175}, {215, 175}},
       [](ScreenMemory& s) {
         // A colour pick leaves the cell highlight alone, so the start-up cell 0 stays inverted.
         // Colour box 1 is not listed because the second press must have inverted it back.
         invertCell(s, 0);
         invertColourBox(s, 3);  // shown inverted in the picture: now normal
         invertColourBox(s, 2);
       },
       0,
       true,
       1,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string script = calibrated();
    for (const auto& [x, y] : c.presses) script += pressAt(x, y);
    const ScenarioResult r = runOnTestDisk(script);
    // The lines below dereference r.program, so the test has to stop here when the run left none.
    ASSERT_TRUE(r.program);
    ScreenMemory expected = testMenuScreen();
    c.picked(expected);
    const auto [lastX, lastY] = c.presses.back();
    // The pointer stays where the last press was made, whichever kind of box that hit, so the star
    // belongs to the expected screen in each case.
    xorStar(expected, lastX, lastY);
    EXPECT_TRUE(sameScreen(r.screen, expected));
    EXPECT_EQ(r.program->selection, c.selection);
    EXPECT_EQ(r.program->cellHighlighted, c.highlighted);
    EXPECT_EQ(countEvents(r, "beep"), c.beeps);
    // With colour presses alone the pick position is still 0, 0 at the end. Storing a colour press
    // there would make the next pick invert the wrong box back.
    EXPECT_EQ(r.program->menuPointerX, c.remembered ? lastX : 0);
    EXPECT_EQ(r.program->menuPointerY, c.remembered ? lastY : 0);
  }
}

// The second press hits another point of the same cell. The cell is inverted back and then
// inverted again, which ends highlighted; a single inversion would leave it normal. Both presses
// beep twice: 1 + 2 * 2 = 5.
TEST(MenuPick, APressOnTheHighlightedCellKeepsItHighlighted) {
  const ScenarioResult r = runOnTestDisk(calibrated() + pressAt(cellPickX(5), cellPickY(5)) +
                                         pressAt(cellPickX(5) + 30, cellPickY(5) + 20));
  ASSERT_TRUE(r.program);
  ScreenMemory expected = testMenuScreen();
  invertCell(expected, 5);
  xorStar(expected, cellPickX(5) + 30, cellPickY(5) + 20);
  EXPECT_TRUE(sameScreen(r.screen, expected));
  EXPECT_TRUE(r.program->cellHighlighted);
  EXPECT_EQ(countEvents(r, "beep"), 5);
}

// The points sit on both sides of the box edges. Grid columns are 70 wide with edges at x 84, 154
// and 224, and rows change at y 56 and 96, so (223, 95) is column 2 of row 1: 1 * 4 + 2 = cell 6.
// Positions left of or above the grid, such as (-6, -6), still count for the first column and row.
TEST(MenuPick, ThePickPositionDecidesTheBox) {
  struct Case {
    int x, y;
    int selection;
  };
  const Case
      cases[] =
          {
              {-6, -6, 0},    {83, 55, 0},   {84, 55, 1},   {84, 56, 5},    {293, 20, 3},
              {223, 95, 6},   {154, 96, 10}, {14, 135, 8},  {14, 136, 8},   {84, 140, 9},
              {223, 140, 10},  // the lowest rows of grid row 2
              {-6, 153, 12},  {41, 193, 12}, {42, 160, 13}, {153, 153, 16}, {153, 193, 16},
          };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    // The script ends with what leaveDialogOf gives for the selection, because the comparison
    // below expects the plain menu to be up again.
    const ScenarioResult r =
        runOnTestDisk(calibrated() + pressAt(c.x, c.y) + leaveDialogOf(c.selection));
    ASSERT_TRUE(r.program);
    EXPECT_EQ(r.program->selection, c.selection);
    // Selections from 12 up are stamps; they have an inverted box of their own but do not count as
    // a highlighted cell.
    EXPECT_EQ(r.program->cellHighlighted, c.selection < 12);
    EXPECT_EQ(countEvents(r, "beep"), 3);
    // This cell replaces the menu on the screen, so the comparison with the menu picture cannot
    // apply and one pixel of the new screen is checked instead.
    if (c.selection == 6) {
      EXPECT_EQ(r.pixel(0, 0), 2) << "the PICTURE cell opens the picture menu";
      continue;
    }
    ScreenMemory expected = testMenuScreen();
    if (c.selection < 12) {
      invertCell(expected, c.selection);
    } else {
      invertStampBox(expected, c.selection);
    }
    xorStar(expected, c.x, c.y);
    EXPECT_TRUE(sameScreen(r.screen, expected));
  }
}

// The gap between the grid and the stamp row, and the places the pick
// formulas would send to a box that is not there, do nothing at all: no
// beep, nothing inverted, and the next press still inverts the last real
// pick back.
TEST(MenuPick, PressesOnNoBoxAreIgnored) {
  // In the last row the stamp formula would run on past the five boxes: (154 - 14) / 28 = 5 gives
  // 12 + 5 = 17, and x 313 gives 22. Lower down, the same x positions from 154 on belong to the
  // colour boxes.
  const int ignored[][2] = {
      {50, 141},  {200, 146}, {-6, 152},               // the gap
      {294, 20},  {313, 60},  {300, 100}, {294, 138},  // right of the grid
      {154, 153}, {240, 153}, {313, 153},              // stamps 17 to 22
  };
  // A real pick comes first, so that there is a selection, a pick position and a beep count of 1 +
  // 2 = 3 which the ignored presses could disturb.
  std::string script = calibrated() + pressAt(cellPickX(5), cellPickY(5));
  for (const auto& at : ignored) script += pressAt(at[0], at[1]);
  script += "wait 100\n";
  const ScenarioResult quiet = runOnTestDisk(script);
  ASSERT_TRUE(quiet.program);
  EXPECT_EQ(countEvents(quiet, "beep"), 3);
  EXPECT_EQ(quiet.program->selection, 5);
  EXPECT_EQ(quiet.program->menuPointerX, cellPickX(5));
  EXPECT_EQ(quiet.program->menuPointerY, cellPickY(5));
  ScreenMemory expected = testMenuScreen();
  invertCell(expected, 5);
  // The star still follows the stick to an ignored press, so it stands at the last of them while
  // cell 5 stays inverted.
  xorStar(expected, 313, 153);
  EXPECT_TRUE(sameScreen(quiet.screen, expected));

  // The script is run again from the start with one more press. Cell 5 must come back to normal
  // although the pointer has been in ten other places since it was picked.
  const ScenarioResult next = runOnTestDisk(script + pressAt(cellPickX(1), cellPickY(1)));
  ASSERT_TRUE(next.program);
  expected = testMenuScreen();
  invertCell(expected, 1);
  xorStar(expected, cellPickX(1), cellPickY(1));
  EXPECT_TRUE(sameScreen(next.screen, expected));
}

// Copies a buffer of bytes into a vector, so that one set of checks serves both stampImage and
// workBlock.
std::vector<std::uint8_t> blockOf(const auto& buffer) { return {buffer.begin(), buffer.end()}; }

// Checks a 13 by 13 block pixel by pixel: colourOfStamp where the stamp has a pixel,
// colourElsewhere in the rest. Byte 0 holds the width in bits, 13 * 2 = 26, and byte 2 the height.
// A failed ASSERT leaves only this helper, and the calling test goes on.
void expectStampBlock(const std::vector<std::uint8_t>& block, int stamp, int colourOfStamp,
                      int colourElsewhere) {
  ASSERT_EQ(block[0], 26);
  ASSERT_EQ(block[2], 13);
  for (int y = 0; y < 13; ++y) {
    for (int x = 0; x < 13; ++x) {
      ASSERT_EQ(blockPixel(block, x, y),
                stampPixel(stamp - 12, x, y) ? colourOfStamp : colourElsewhere)
          << x << ", " << y;
    }
  }
}

// The start-up drawing colour is 3, so the stamp is taken as 3 on 0 and its mask as 0 on 3.
// Picking colour 1 must change the image to 1 on 0 while the mask and the selection stay as they
// are.
TEST(MenuStamps, AStampIsTakenInTheDrawingColourAndRecolouredOnAColourPick) {
  const std::string pickStamp = calibrated() + pressAt(75, 170);
  const ScenarioResult picked = runOnTestDisk(pickStamp);
  ASSERT_TRUE(picked.program);
  EXPECT_EQ(picked.program->selection, 14);
  EXPECT_FALSE(picked.program->cellHighlighted);
  expectStampBlock(blockOf(picked.program->stampImage), 14, 3, 0);
  expectStampBlock(blockOf(picked.program->workBlock), 14, 0, 3);  // the mask
  ScreenMemory expected = testMenuScreen();
  invertStampBox(expected, 14);
  xorStar(expected, 75, 170);
  // skip
  EXPECT_TRUE(sameScreen(picked.screen, expected)) << "the star was not taken with the stamp";

  const ScenarioResult recoloured = runOnTestDisk(pickStamp + pressAt(187, 175));
  ASSERT_TRUE(recoloured.program);
  EXPECT_EQ(recoloured.program->selection, 14);
  EXPECT_EQ(recoloured.program->drawColour, 1);
  EXPECT_EQ(recoloured.program->colourPickX, 187);
  expectStampBlock(blockOf(recoloured.program->stampImage), 14, 1, 0);
  expectStampBlock(blockOf(recoloured.program->workBlock), 14, 0, 3);
  expected = testMenuScreen();
  invertStampBox(expected, 14);
  invertColourBox(expected, 3);  // the start-up colour's box, shown inverted, back to normal
  invertColourBox(expected, 1);
  xorStar(expected, 187, 175);
  EXPECT_TRUE(sameScreen(recoloured.screen, expected));
  EXPECT_EQ(countEvents(recoloured, "beep"), 3) << "colour picks do not beep";
}

// Colour boxes are 28 wide from x 154, and the cases take both sides of their edges: 181 is the
// last position of colour 0 and 182 the first of colour 1.
TEST(MenuStamps, ColourPicksFollowTheBoxes) {
  struct Case {
    int x;
    int colour;
  };
  const Case cases[] = {{154, 0}, {181, 0}, {182, 1}, {237, 2}, {238, 3}, {265, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    const ScenarioResult r = runOnTestDisk(calibrated() + pressAt(c.x, 190));
    ASSERT_TRUE(r.program);
    EXPECT_EQ(r.program->drawColour, c.colour);
  }
}

// The eraser is a solid 7 by 7 block of colour 3, whatever the drawing colour is; here that is 2.
// Its first byte is again the width in bits, 7 * 2 = 14.
TEST(MenuStamps, TheEraserBlockIsMadeAgainAfterAColourPick) {
  const ScenarioResult r =
      runOnTestDisk(calibrated() + pressAt(cellPickX(4), cellPickY(4)) + pressAt(215, 175));
  ASSERT_TRUE(r.program);
  EXPECT_EQ(r.program->selection, 4);
  EXPECT_EQ(r.program->drawColour, 2);
  const std::vector<std::uint8_t> eraser = blockOf(r.program->workBlock);
  ASSERT_EQ(eraser[0], 14);
  ASSERT_EQ(eraser[2], 7);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 7; ++x) ASSERT_EQ(blockPixel(eraser, x, y), 3);
  }
  // The top left 7 by 7 pixels of the menu must hold nothing of the block after it was made again.
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 7; ++x) ASSERT_EQ(pixelAt(r.screen, x, y), 0) << "the corner is blank";
  }
}

TEST(MenuPalette, EachPressStepsTheBackgroundThenThePalette) {
  struct Case {
    int presses;
    int background, palette;
    const char* paletteShown;
    const char* backgroundShown;
  };
  // The background counts up to 15, and the sixteenth press takes it back to 0 and changes the
  // palette from 1 to 0. Press 17 then shows background 1 in palette 0.
  const Case cases[] = {{1, 1, 1, " 1", " 1"},
                        {15, 15, 1, " 1", "15"},
                        {16, 0, 0, " 0", " 0"},
                        {17, 1, 0, " 0", " 1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.presses);
    std::string script = calibrated();  // the stick points at 313, 193: the palette area
    for (int i = 0; i < c.presses; ++i) script += "click bottom\nwait 100\n";
    const ScenarioResult r = runOnTestDisk(script);
    ASSERT_TRUE(r.program);
    EXPECT_EQ(r.colours.background, c.background);
    EXPECT_EQ(r.colours.palette, c.palette);
    EXPECT_EQ(r.program->backgroundColour, c.background);
    // The program's own variable holds palette 1 as -1, while the display state reports it as 1.
    EXPECT_EQ(r.program->paletteNumber, c.palette == 1 ? -1 : 0);
    EXPECT_TRUE(r.program->cellHighlighted) << "cell 0 is still the highlighted pick";
    EXPECT_TRUE(showsText(r.screen, 22, 36, c.paletteShown));
    EXPECT_TRUE(showsText(r.screen, 23, 36, c.backgroundShown));
    EXPECT_EQ(countEvents(r, "beep"), 1);
  }
}

// The star stands over the numbers' cells: it is taken off before they are
// printed and drawn again after, so no part of it is left in the menu.
TEST(MenuPalette, TheNumbersArePrintedUnderTheStar) {
  const ScenarioResult r = runOnTestDisk(calibrated() + pressAt(276, 166));
  ASSERT_TRUE(r.program);
  // The expected numbers are printed by the platform on a separate Machine. One press from the
  // start gives background 1 in palette 1, so both rows show 1, and the star goes on after them.
  NullHost host;
  Machine expected(host);
  expected.screen = testMenuScreen();
  invertCell(expected.screen, 0);
  setTextPosition(expected, 22, 36);
  printNumber2(expected, 1);
  setTextPosition(expected, 23, 36);
  printNumber2(expected, 1);
  xorStar(expected.screen, 276, 166);
  EXPECT_TRUE(sameScreen(r.screen, expected.screen));
}

// Three clicks must give background 3 with stamp 12 still selected: a press in the palette area
// counts once and is not taken as a new pick.
TEST(MenuPalette, OneStepPerPressAlsoWhileAStampIsTheSelection) {
  // The stick first, and a poll to see it, so no click lands on the stamp.
  std::string script = calibrated() + pressAt(20, 170) + stickAt(300, 190) + "wait 50\n";
  for (int i = 0; i < 3; ++i) script += "click bottom\nwait 100\n";
  const ScenarioResult r = runOnTestDisk(script);
  ASSERT_TRUE(r.program);
  EXPECT_EQ(r.program->selection, 12);
  EXPECT_FALSE(r.program->cellHighlighted);
  EXPECT_EQ(r.colours.background, 3);
}

// A top click with cell 9 or 10 selected must leave the menu as it was. Cell 1 is the
// counter-check: there the pad comes up and the screen must differ from the menu.
TEST(MenuTopButton, TheClearAndFileCellsHaveNoPad) {
  struct Case {
    int cell;
    bool showsPad;
  };
  for (const Case c : {Case{9, false}, Case{10, false}, Case{1, true}}) {
    SCOPED_TRACE(c.cell);
    const ScenarioResult r =
        runOnTestDisk(calibrated() + pressAt(cellPickX(c.cell), cellPickY(c.cell)) +
                      leaveDialogOf(c.cell) + "click top\nwait 1000\n");
    ASSERT_TRUE(r.program);
    EXPECT_EQ(r.program->selection, c.cell);
    EXPECT_EQ(r.program->padActive, c.showsPad);
    ScreenMemory menu = testMenuScreen();
    invertCell(menu, c.cell);
    xorStar(menu, cellPickX(c.cell), cellPickY(c.cell));
    EXPECT_EQ(static_cast<bool>(sameScreen(r.screen, menu)), !c.showsPad);
  }
}

}  // namespace
}  // namespace cw
