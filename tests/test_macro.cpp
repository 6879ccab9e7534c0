#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/graphics.hpp"
#include "platform/machine.hpp"
#include "platform/macro.hpp"

namespace cw {
namespace {

struct Point {
  int x, y;
};

class Macro : public ::testing::Test {
 protected:
  NullHost host;
  Machine m{host};
  NullHost refHost;
  Machine ref{refHost};  // the same drawing made another way

  void expectPen(int x, int y) {
    EXPECT_EQ(m.pen.x, x);
    EXPECT_EQ(m.pen.y, y);
  }
  void expectSameScreen() { EXPECT_TRUE(m.screen == ref.screen); }
  int inkCount(const Machine& machine) const {
    int n = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) n += pixelAt(machine.screen, x, y) != 0;
    }
    return n;
  }
};

struct MoveCase {
  const char* commands;  // run from the pen at (100, 100), colour 3, scale 4
  Point end;
};
// The cases print by what they hold, so the test runner's names are readable
// and the same in every build (not the bytes of the pointers inside).
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.commands; }

class MacroMoves : public Macro, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MacroMoves, DrawALineToWhereThePenEnds) {
  const MoveCase& c = GetParam();
  drawMacro(m, "bm100,100");
  drawMacro(m, c.commands);
  expectPen(c.end.x, c.end.y);
  drawLine(ref, 100, 100, c.end.x, c.end.y, 3);
  expectSameScreen();
}

INSTANTIATE_TEST_SUITE_P(Cases, MacroMoves,
                         ::testing::Values(MoveCase{"u3", {100, 97}}, MoveCase{"d3", {100, 103}},
                                           MoveCase{"l3", {97, 100}}, MoveCase{"r3", {103, 100}},
                                           MoveCase{"e3", {103, 97}}, MoveCase{"f3", {103, 103}},
                                           MoveCase{"g3", {97, 103}}, MoveCase{"h3", {97, 97}},
                                           MoveCase{"r", {101, 100}},         // no count: one step
                                           MoveCase{"r0", {100, 100}},        // the pen's own pixel
                                           MoveCase{"m130,120", {130, 120}},  // absolute, drawing
                                           MoveCase{"m+10,-5",
                                                    {110, 95}},  // signed: relative steps
                                           MoveCase{"m-4,7", {96, 107}}));

struct ScaleCase {
  int scale;
  int count;
  int pixels;  // trunc(scale * count / 4)
};
void PrintTo(const ScaleCase& c, std::ostream* os) { *os << "s" << c.scale << " r" << c.count; }

class MacroScales : public Macro, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(MacroScales, AMoveIsScaleTimesCountOverFourTruncated) {
  const ScaleCase& c = GetParam();
  drawMacro(m, "bm10,50 s" + std::to_string(c.scale) + " r" + std::to_string(c.count));
  expectPen(10 + c.pixels, 50);
  EXPECT_EQ(inkCount(m), c.pixels + 1);
  drawMacro(m, "bm10,50 bf" + std::to_string(c.count));  // diagonals: each axis
  expectPen(10 + c.pixels, 50 + c.pixels);
  drawMacro(m, "bm100,100 bm+" + std::to_string(c.count) + ",-" + std::to_string(c.count));
  expectPen(100 + c.pixels, 100 - c.pixels);  // relative M is in steps too
}

INSTANTIATE_TEST_SUITE_P(Cases, MacroScales,
                         ::testing::Values(ScaleCase{5, 1, 1}, ScaleCase{5, 4, 5},
                                           ScaleCase{3, 1, 0}, ScaleCase{1, 3, 0},
                                           ScaleCase{7, 3, 5}, ScaleCase{4, 9, 9},
                                           ScaleCase{44, 2, 22}, ScaleCase{255, 1, 63}));

TEST_F(Macro, BMovesWithoutDrawingAndNLeavesThePenWhereItWas) {
  drawMacro(m, "c2 bm10,10 br5 d5");  // B belongs to the move after it
  drawLine(ref, 15, 10, 15, 15, 2);
  expectSameScreen();
  expectPen(15, 15);

  drawMacro(m, "bm40,40 b c1 r5 u4");  // a colour between B and its move
  drawLine(ref, 45, 40, 45, 36, 1);
  expectSameScreen();

  drawMacro(m, "bm60,60 c3 nr5 nd5 e2");
  drawLine(ref, 60, 60, 65, 60, 3);
  drawLine(ref, 60, 60, 60, 65, 3);
  drawLine(ref, 60, 60, 62, 58, 3);
  expectSameScreen();
  expectPen(62, 58);
}

TEST_F(Macro, LettersInEitherCaseWithBlanksAndSeparatorsAreTheSameCommands) {
  drawMacro(m, "  BM 10 , 20 C 1 S 8 R 5 ; f\t2;;U");
  drawMacro(ref, "bm10,20c1s8r5f2u");
  expectSameScreen();
  expectPen(ref.pen.x, ref.pen.y);
  EXPECT_EQ(m.pen.colour, 1);
  EXPECT_EQ(m.pen.scale, 8);
  EXPECT_GT(inkCount(m), 10);
}

TEST_F(Macro, ThePenItsColourAndScaleCarryOverToTheNextString) {
  drawMacro(m, "bm50,50 c2 s8");
  drawMacro(m, "r5");
  drawLine(ref, 50, 50, 60, 50, 2);
  expectSameScreen();
  expectPen(60, 50);
}

TEST_F(Macro, TheProgramsComposedCommandsDrawThePicture) {
  // The menu's and the pad's forms: the number conversion puts blanks in.
  drawMacro(m, "c3 s4 bm 34 , 42r10u10l10d10");
  drawBox(ref, 34, 32, 44, 42, 3);
  expectSameScreen();
  drawMacro(m, "bm 100 , 100s 12c 1bu5r5");
  drawLine(ref, 100, 85, 115, 85, 1);
  expectSameScreen();
}

// A line that leaves the screen sets the same on-screen pixels as the same
// line drawn where it fits, shifted: it is cut, not bent against the edge.
struct EdgeCase {
  const char* name;
  Point start;
  const char* moves;
  Point shift;  // where the same drawing fits on the screen
  Point pen;    // off the screen, as computed
};
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class MacroEdges : public Macro, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(MacroEdges, LinesAreClippedAndThePenKeepsTheUnclippedPoint) {
  const EdgeCase& c = GetParam();
  auto at = [](Point p) { return "bm" + std::to_string(p.x) + "," + std::to_string(p.y); };
  drawMacro(m, at(c.start) + c.moves);
  expectPen(c.pen.x, c.pen.y);
  drawMacro(ref, at({c.start.x + c.shift.x, c.start.y + c.shift.y}) + c.moves);
  ASSERT_EQ(ref.pen.x, c.pen.x + c.shift.x);  // the reference fits on the screen
  int onScreenInk = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const int rx = x + c.shift.x;
      const int ry = y + c.shift.y;
      const int want = onScreen(rx, ry) ? pixelAt(ref.screen, rx, ry) : 0;
      ASSERT_EQ(pixelAt(m.screen, x, y), want) << x << "," << y;
      onScreenInk += want != 0;
    }
  }
  EXPECT_GT(onScreenInk, 20);
  EXPECT_LT(onScreenInk, inkCount(ref));  // some of it really was off the screen
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MacroEdges,
    ::testing::Values(EdgeCase{"left", {10, 100}, "g25 r40 u7", {100, 0}, {25, 118}},
                      EdgeCase{"right", {305, 60}, "m+32,+11 d9 l40", {-100, 0}, {297, 80}},
                      EdgeCase{"top", {80, 6}, "h4e7 u9 f30", {0, 60}, {113, 16}},
                      EdgeCase{"bottom", {200, 190}, "f13 l30 e20", {0, -60}, {203, 183}},
                      EdgeCase{"corner", {5, 5}, "h10r30g20l20e30", {50, 50}, {15, -15}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(Macro, APenFarOffTheScreenStillComesBackToTheRightPlace) {
  drawMacro(m, "c3 bm160,100 s255 bl400 s4 r10");  // a line wholly off the screen
  EXPECT_EQ(inkCount(m), 0);
  expectPen(160 - 255 * 400 / 4 + 10, 100);
  drawMacro(m, "s255 r400 s4 r20");  // back on, and on from there
  expectPen(190, 100);
  drawLine(ref, 0, 100, 190, 100, 3);
  expectSameScreen();
}

// An unknown command or a malformed number ends the string there: the
// drawing is what the good part before it draws.
struct StopCase {
  const char* commands;
  const char* goodPart;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.commands); }

class MacroStops : public Macro, public ::testing::WithParamInterface<StopCase> {};

TEST_P(MacroStops, TheStringEndsWithoutDrawingMore) {
  const StopCase& c = GetParam();
  drawMacro(m, c.commands);
  drawMacro(ref, c.goodPart);
  expectSameScreen();
  expectPen(ref.pen.x, ref.pen.y);
  EXPECT_EQ(m.pen.colour, ref.pen.colour);
  EXPECT_EQ(m.pen.scale, ref.pen.scale);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MacroStops,
    ::testing::Values(
        StopCase{"bm10,10 r5 z r5", "bm10,10 r5"},   // unknown letter
        StopCase{"bm10,10 r5 a1 r5", "bm10,10 r5"},  // angles are not known
        StopCase{"bm10,10 r5 ,r5", "bm10,10 r5"},    // stray comma
        StopCase{"bm10,10 r5 -3", "bm10,10 r5"},     // stray sign
        StopCase{"bm10,10 r5 c r5", "bm10,10 r5"},   // no colour number
        StopCase{"bm10,10 r5 c4 r5", "bm10,10 r5"},  // colour out of range
        StopCase{"bm10,10 r5 s r5", "bm10,10 r5"}, StopCase{"bm10,10 r5 s0 r5", "bm10,10 r5"},
        StopCase{"bm10,10 r5 s256 r5", "bm10,10 r5"},
        StopCase{"bm10,10 r5 m20 r5", "bm10,10 r5"},  // no comma
        StopCase{"bm10,10 r5 m20, r5", "bm10,10 r5"}, StopCase{"bm10,10 r5 m,5 r5", "bm10,10 r5"},
        StopCase{"bm10,10 r5 m+,5 r5", "bm10,10 r5"},
        StopCase{"bm10,10 r5 r32768 d5", "bm10,10 r5"},  // number too large
        StopCase{"bm10,10 r5 r99999999999999999999 d5", "bm10,10 r5"},
        StopCase{"bm10,10 r5 m40000,5", "bm10,10 r5"},
        StopCase{"bm32767,10 r1 bm10,10 r5", "bm32767,10"},  // beyond the range
        StopCase{"bm10,10 s255 u32767 r5", "bm10,10 s255"},
        StopCase{"bm10,10 r5 p9,3 r5", "bm10,10 r5"}, StopCase{"bm10,10 r5 \xff r5", "bm10,10 r5"},
        StopCase{"bm10,10 r5 b", "bm10,10 r5"},  // a prefix with no move
        StopCase{"", ""}));

TEST_F(Macro, AStringWithANulInItStopsThere) {
  drawMacro(m, std::string("bm10,10 r5\0 r5", 14));
  drawMacro(ref, "bm10,10 r5");
  expectSameScreen();
}

TEST_F(Macro, XRunsTheTextAfterItInPlace) {
  drawMacro(m, "x c2 bm10,10 r5; d5");
  drawMacro(ref, "c2 bm10,10 r5 d5");
  expectSameScreen();

  drawMacro(m, "xbm50,50 x r3 x x d3");  // nested within the bound
  drawMacro(ref, "bm50,50 r3 d3");
  expectSameScreen();

  drawMacro(m, "bm70,70 x r3 q; r3");  // a fault inside ends the whole string
  drawMacro(ref, "bm70,70 r3");
  expectSameScreen();
}

TEST_F(Macro, XTextsNestAtMost16Deep) {
  drawMacro(m, "bm10,10" + std::string(16, 'x') + "r5");
  drawMacro(ref, "bm10,10 r5");
  expectSameScreen();
  drawMacro(m, "bm10,30" + std::string(17, 'x') + "r5");
  expectSameScreen();  // the 17th ends the string
  expectPen(10, 30);
  std::string closed = "bm10,50";
  for (int i = 0; i < 40; ++i) closed += "x;";  // each ';' closes the texts
  drawMacro(m, closed + "r5");
  drawMacro(ref, "bm10,50 r5");
  expectSameScreen();
}

TEST_F(Macro, PFillsFromThePen) {
  drawMacro(m, "c3 bm10,10 r10 d10 l10 u10 bm15,15 p2,3");
  drawBox(ref, 10, 10, 20, 20, 3);
  fillBox(ref, 11, 11, 19, 19, 2);
  expectSameScreen();
}

}  // namespace
}  // namespace cw
