#include <gtest/gtest.h>

#include <string>

#include "pad/text_tool.hpp"
#include "platform/graphics.hpp"
#include "platform/text.hpp"
#include "tests/test_pad_fixture.hpp"

namespace cw {
namespace {

using namespace padtest;
using shelltest::blankFrom;
using shelltest::calibrated;
using shelltest::readDump;
using shelltest::runOnTestDisk;
using shelltest::sameScreen;
using shelltest::showsText;
using shelltest::xorStar;

constexpr int kFill = 7, kText = 8;

// Cells are named by the pointer's corner: x -6..7 is column 1, 312..313
// column 40; y -6..7 is row 1, 184..191 row 24, 192..193 row 25.
TEST(TextCursor, StepsOneCellForwardAndBack) {
  struct Case {
    Position from, next, previous;
  };
  const Case cases[] = {
      {{0, 0}, {8, 0}, {0, 0}},            // row 1, column 1: back goes nowhere
      {{-6, -6}, {2, -6}, {-6, -6}},       // still row 1, column 1
      {{7, 5}, {15, 5}, {7, 5}},           //
      {{8, 0}, {16, 0}, {0, 0}},           // column 2 back to column 1
      {{15, 3}, {23, 3}, {7, 3}},          //
      {{100, 50}, {108, 50}, {92, 50}},    // mid-row
      {{304, 0}, {0, 8}, {296, 0}},        // column 39: the next is column 1 below
      {{311, 20}, {0, 28}, {303, 20}},     //
      {{312, 40}, {0, 48}, {304, 40}},     // column 40
      {{313, 40}, {0, 48}, {305, 40}},     //
      {{0, 8}, {8, 8}, {312, 0}},          // column 1 back to column 40 above
      {{-6, 100}, {2, 100}, {312, 92}},    //
      {{304, 184}, {0, 191}, {296, 184}},  // row 24 wraps onto itself
      {{304, 191}, {0, 191}, {296, 191}},  //
      {{0, 191}, {8, 191}, {312, 183}},    // row 24 back to row 23
      {{304, 192}, {0, 191}, {296, 192}},  // row 25 wraps to row 24
      {{0, 193}, {8, 193}, {312, 185}},    // row 25 back to row 24
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from.x) + "," + std::to_string(c.from.y));
    EXPECT_EQ(nextTextCell(c.from), c.next);
    EXPECT_EQ(previousTextCell(c.from), c.previous);
  }
}

// Starts typing with the pointer at (x, y), types the keys, ends with ESC.
std::string typeAt(int x, int y, const std::string& keys) {
  return toolAt(kText, x, y) + click() + keys + "key <Esc>\nwait 300\n";
}

const std::string kForty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";

TEST(PadText, FromColumnOneTheFortiethCharacterGoesToTheNextRow) {
  const auto r = runOnTestDisk(calibrated() + typeAt(0, 0, "key " + kForty + "\n") + flip());
  ASSERT_TRUE(r.program);
  const ScreenMemory pad = padOf(r);
  EXPECT_TRUE(showsText(pad, 1, 1, kForty.substr(0, 39)));
  EXPECT_TRUE(blankFrom(pad, 1, 40));
  EXPECT_TRUE(showsText(pad, 2, 1, "n "));  // ESC blanks the underscore after it
  EXPECT_TRUE(blankFrom(pad, 2, 2));
}

// A corner left of or above the screen still types one cell after another:
// no character covers the one before, and the wrap leaves row 1.
TEST(PadText, AStartLeftOfOrAboveTheFirstCellLosesNoCharacter) {
  struct Case {
    int x, y, row;
  };
  for (const Case& c : {Case{-6, -6, 1}, Case{-1, 60, 8}, Case{5, -3, 1}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    const auto r = runOnTestDisk(calibrated() + typeAt(c.x, c.y, "key " + kForty + "\n") + flip());
    ASSERT_TRUE(r.program);
    const ScreenMemory pad = padOf(r);
    EXPECT_TRUE(showsText(pad, c.row, 1, kForty.substr(0, 39)));
    EXPECT_TRUE(showsText(pad, c.row + 1, 1, "n "));
  }
}

TEST(PadText, AStartInColumnFortyWrapsAfterOneCharacter) {
  const auto r = runOnTestDisk(calibrated() + typeAt(313, 20, "key XY\n") + flip());
  ASSERT_TRUE(r.program);
  EXPECT_TRUE(showsText(padOf(r), 3, 40, "X"));
  EXPECT_TRUE(showsText(padOf(r), 4, 1, "Y "));
}

TEST(PadText, RowTwentyFourIsHeldAndRowTwentyFiveWrapsToIt) {
  struct Case {
    const char* name;
    int y;
    int firstRow;
  };
  const Case cases[] = {{"row 24", 184, 24}, {"row 24 at y 191", 191, 24}, {"row 25", 192, 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = runOnTestDisk(calibrated() + typeAt(0, c.y, "key " + kForty + "XY\n") + flip());
    ASSERT_TRUE(r.program);
    const ScreenMemory pad = padOf(r);
    if (c.firstRow == 25) {
      EXPECT_TRUE(showsText(pad, 25, 1, kForty.substr(0, 39)));
      EXPECT_TRUE(showsText(pad, 24, 1, "nXY "));
    } else {
      // The 40th character and on write over row 24 from column 1.
      EXPECT_TRUE(showsText(pad, 24, 1, "nXY " + kForty.substr(4, 35)));
      EXPECT_TRUE(blankFrom(pad, 23, 1));
      EXPECT_TRUE(blankFrom(pad, 25, 1));
    }
  }
}

TEST(PadText, BackspaceGoesBackOneCellAndTheNextKeyReplacesIt) {
  struct Case {
    const char* name;
    int x, y;
    std::string keys;
    int row, column;
    std::string shown;
  };
  const Case cases[] = {
      {"a b c, backspace, d", 0, 0, "key abc\nkey <Backspace>\nkey d\n", 1, 1, "abd "},
      {"from column 1 to column 40 above", 0, 16, "key <Backspace>\nkey X\n", 2, 40, "X"},
      {"nowhere from row 1, column 1", 0, 0, "key <Backspace>\nkey Y\n", 1, 1, "Y "},
      {"from column 2 to column 1", 8, 40, "key A\nkey <Backspace>\nkey <Backspace>\nkey B\n", 6, 1,
       "B  "},
      // A wrap skips column 40: Backspace goes back to the last letter.
      {"back over a wrap", 0, 0, "key " + kForty.substr(0, 39) + "\nkey <Backspace>\nkey Z\n", 1,
       39, "Z"},
      {"back to where a wrap landed, then over it", 0, 0,
       "key " + kForty + "\nkey <Backspace>\nkey <Backspace>\nkey Z\n", 1, 39, "Z"},
      {"row 24 wraps onto itself", 0, 184,
       "key " + kForty.substr(0, 39) + "\nkey <Backspace>\nkey Z\n", 24, 39, "Z"},
      {"row 25 wraps up to row 24 and back down", 0, 192,
       "key " + kForty.substr(0, 39) + "\nkey <Backspace>\nkey Z\n", 25, 39, "Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = runOnTestDisk(calibrated() + typeAt(c.x, c.y, c.keys) + flip());
    ASSERT_TRUE(r.program);
    EXPECT_TRUE(showsText(padOf(r), c.row, c.column, c.shown));
    EXPECT_TRUE(blankFrom(padOf(r), c.row, c.column + static_cast<int>(c.shown.size())));
  }
}

// The trail keeps the latest wraps; once full, the oldest go, and Backspace
// from a cell no remembered wrap landed on is an ordinary step back.
TEST(TextCursor, BackspaceUndoesTheLatestWrapsInTurn) {
  WrapTrail trail;
  const int wraps = static_cast<int>(WrapTrail::kCapacity) + 5;
  // Each from another cell of columns 39 and 40 of row 24, which wraps onto itself.
  const auto from = [](int i) { return Position{304 + i % 8, 184 + i / 8}; };
  Position cursor{};
  for (int i = 0; i < wraps; ++i) {
    cursor = advanceTextCursor(from(i), trail);
    ASSERT_EQ(cursor, (Position{0, 191}));
  }
  for (int i = wraps - 1; i >= wraps - static_cast<int>(WrapTrail::kCapacity); --i) {
    EXPECT_EQ(backspaceTextCursor(cursor, trail), from(i)) << i;
  }
  EXPECT_EQ(backspaceTextCursor(cursor, trail), previousTextCell(cursor));
  EXPECT_EQ(advanceTextCursor({8, 0}, trail), (Position{16, 0}));
  EXPECT_EQ(trail.count, 0u);  // a step within the row is no wrap
}

TEST(PadText, ControlKeysAreIgnoredAndTheUnderscoreStays) {
  TempDir dir;
  const auto r = runOnTestDisk(calibrated() + toolAt(kText, 0, 0) + click() +
                               "key a\nkey <Enter>\nkey <Left>\nkey <Tab>\nkey <F1>\nwait 200\n" +
                               dumpTo(dir / "typing") + "key b\nkey <Esc>\nwait 300\n" + flip());
  ASSERT_TRUE(r.program);
  EXPECT_TRUE(showsText(readDump(dir / "typing"), 1, 1, "a_"));
  EXPECT_TRUE(showsText(padOf(r), 1, 1, "ab "));
  EXPECT_TRUE(blankFrom(padOf(r), 1, 4));
}

// Text is colour 3 on colour 0 over the whole cell, whatever the drawing
// colour; ESC blanks the underscore's cell and the star comes back where
// the typing began.
TEST(PadText, TextCoversItsCellsInColourThreeAndEscapeGivesTheStarBack) {
  TempDir dir;
  const auto r = runOnTestDisk(calibrated() + pickColour(1) + toolAt(kFill, 100, 100) + click() +
                               flip() + toolAt(kText, 80, 80) + click() + "key Hi\nkey <Esc>\n" +
                               "wait 300\n" + dumpTo(dir / "typed") + flip());
  ASSERT_TRUE(r.program);
  ScreenMemory expected = drawn([](Machine& m) {
    fillBox(m, 0, 0, 319, 199, 1);
    setTextPosition(m, 11, 11);
    printText(m, "Hi ");
  });
  EXPECT_TRUE(sameScreen(padOf(r), expected));
  xorStar(expected, 80, 80);
  EXPECT_TRUE(sameScreen(readDump(dir / "typed"), expected));
}

// The space bar types a blank cell, colour 0 over the drawing, and moves
// on a cell as any character does: words stay apart, and a space can
// clear a cell of the picture.
TEST(PadText, TheSpaceBarTypesABlankCellAndMovesOn) {
  const auto r = runOnTestDisk(calibrated() + pickColour(1) + toolAt(kFill, 100, 100) + click() +
                               flip() + toolAt(kText, 80, 80) + click() +
                               "key \" a  b\"\nkey <Esc>\nwait 300\n" + flip());
  ASSERT_TRUE(r.program);
  const ScreenMemory expected = drawn([](Machine& m) {
    fillBox(m, 0, 0, 319, 199, 1);
    setTextPosition(m, 11, 11);
    printText(m, " a  b ");
  });
  EXPECT_TRUE(sameScreen(padOf(r), expected));
}

}  // namespace
}  // namespace cw
