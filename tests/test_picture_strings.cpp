#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "module/xor_line.hpp"
#include "pictures/picture_strings.hpp"
#include "platform/graphics.hpp"
#include "platform/machine.hpp"
#include "platform/macro.hpp"

namespace cw {
namespace {

struct FaultCase {
  const char* picture;
  const char* fault;  // a piece of the reason, "" when the string is fine
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << '"' << c.picture << '"'; }

class PictureStringRules : public ::testing::TestWithParam<FaultCase> {};

TEST_P(PictureStringRules, RefuseWhatTheWalkAndTheInterpreterReadDifferently) {
  const FaultCase& c = GetParam();
  const std::string fault = pictureStringFault(c.picture);
  if (std::string(c.fault).empty()) {
    EXPECT_EQ(fault, "");
  } else {
    EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureStringRules,
    ::testing::Values(FaultCase{"r10u10l10d10", ""}, FaultCase{"bu5r5", ""},
                      FaultCase{"r5bu5r5", ""}, FaultCase{"udlrefgh", ""},
                      FaultCase{"r05", ""},         // a leading zero reads alike in both
                      FaultCase{"r999l999", ""},    // the longest count, and back
                      FaultCase{"", "empty"},       // a blank line in a set file
                      FaultCase{"R5", "\"R\""},     // capitals are another language
                      FaultCase{"r5 u5", "\" \""},  // so are blanks
                      FaultCase{"r5,u5", "\",\""}, FaultCase{"r5x", "\"x\""},
                      FaultCase{"c2r5", "\"c\""},  // a colour would outlast the picture
                      FaultCase{"5r", "\"5\""},    // digits would join the origin's y
                      FaultCase{"bbr5", "\"b\""},  // the walk would blank two moves
                      FaultCase{"rb5", "\"5\""},   // the interpreter stops at B 5
                      FaultCase{"r5b", "at the end"}, FaultCase{"r0", "count of 0"},
                      FaultCase{"r1000", "above 999"},
                      FaultCase{"r999r999r999r999", "reach"},  // 16-bit pen at size 11
                      FaultCase{"r5\xc3\xa9", "where a move letter"}));

TEST(PictureStringRules, HoldAtMost255Characters) {
  std::string longest;
  while (longest.size() < 254) longest += "rl";
  longest += "r";
  EXPECT_EQ(pictureStringFault(longest), "");
  EXPECT_NE(pictureStringFault(longest + "l"), "");
}

TEST(PictureCommands, SetColourScaleAndOriginBeforeThePicture) {
  NullHost host;
  Machine m(host);
  NullHost refHost;
  Machine ref(refHost);
  // The pen left in another colour and scale must not matter.
  drawMacro(m, "c1 s20");
  drawMacro(m, menuPictureCommand("r10u10", 100, 100));
  drawLine(ref, 100, 100, 110, 100, 3);
  drawLine(ref, 110, 100, 110, 90, 3);
  EXPECT_TRUE(m.screen == ref.screen);

  drawMacro(m, placedPictureCommand("bu5r5", 200, 150, 3, 2));
  drawLine(ref, 200, 135, 215, 135, 2);
  EXPECT_TRUE(m.screen == ref.screen);
}

struct FactorCase {
  int pointerX, factor;
};
void PrintTo(const FactorCase& c, std::ostream* os) { *os << c.pointerX; }
class SizeFactors : public ::testing::TestWithParam<FactorCase> {};
TEST_P(SizeFactors, ComeInBandsOfThirtyPixels) {
  EXPECT_EQ(sizeFactor(GetParam().pointerX), GetParam().factor);
}
INSTANTIATE_TEST_SUITE_P(Cases, SizeFactors,
                         ::testing::Values(FactorCase{-6, 1}, FactorCase{29, 1}, FactorCase{30, 2},
                                           FactorCase{59, 2}, FactorCase{60, 3},
                                           FactorCase{299, 10}, FactorCase{300, 11},
                                           FactorCase{313, 11}));

}  // namespace
}  // namespace cw

namespace cw {
namespace {

// A fresh Program on a machine whose buttons are held only for the button
// reads numbered from `holdFrom` to `holdTo` (counted from 1), so a test can
// press a button in the middle of a walk whatever the clock's costs are.
class CountingButtons final : public NullHost {
 public:
  int reads = 0;
  int holdFrom = 0, holdTo = -1;
  Button held = Button::Bottom;
  bool buttonDown(Button b, VirtualNs) override {
    ++reads;
    return b == held && reads >= holdFrom && reads <= holdTo;
  }
};

struct Outline : ::testing::Test {
  CountingButtons host;
  Machine m{host};
  Program p{m};
  NullHost refHost;
  Machine ref{refHost};

  void setPicture(const std::string& moves) { p.pictureStrings[0] = moves; }
  // The picture at `factor` as the interpreter draws it, in colour 3 on a
  // blank screen.
  ScreenMemory placed(int originX, int originY, int factor) {
    NullHost h;
    Machine drawn(h);
    Program q(drawn);
    q.pictureStrings[0] = p.pictureStrings[0];
    drawPlacedPicture(q, 0, originX, originY, factor, 3);
    return drawn.screen;
  }
};

int pointerXFor(int factor) { return 30 * (factor - 1); }

// The square at sizes 1 and 3, in the outline and in the placed picture.
// Each exclusive-or segment leaves out its end pixel, which the next one
// starts with, so the closed outline is the whole square, corners too.
TEST_F(Outline, TheSquareIsTheSameInTheOutlineAndThePlacedPicture) {
  setPicture("r10u10l10d10");
  for (const int factor : {1, 3}) {
    SCOPED_TRACE(factor);
    m.screen = {};
    ref.screen = {};
    const int side = 10 * factor;
    drawBox(ref, 100, 100 - side, 100 + side, 100, 3);
    EXPECT_TRUE(placed(100, 100, factor) == ref.screen);

    traceOutline(p, 0, 100, 100, pointerXFor(factor));
    EXPECT_TRUE(m.screen == ref.screen);
  }
}

struct WalkCase {
  const char* moves;
  // The lines the outline shows from the origin (100, 100) at size 1.
  std::vector<std::array<int, 4>> lines;
};
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.moves; }

class OutlineWalks : public Outline, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(OutlineWalks, DrawTheirMovesAsExclusiveOrLines) {
  setPicture(GetParam().moves);
  traceOutline(p, 0, 100, 100, 0);
  for (const auto& l : GetParam().lines) xorLine(ref, l[0], l[1], l[2], l[3]);
  EXPECT_TRUE(m.screen == ref.screen);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutlineWalks,
                         ::testing::Values(
                             // "b" first: the first move draws nothing.
                             WalkCase{"bu5r5", {{100, 95, 105, 95}}},
                             // "b" in the middle blanks the move after it.
                             WalkCase{"r5bu5r5", {{100, 100, 105, 100}, {105, 95, 110, 95}}},
                             // No count and a count of 0 are one step.
                             WalkCase{"r0u", {{100, 100, 101, 100}, {101, 100, 101, 99}}},
                             // Past the left edge: drawn to x 0, and the walk goes on from the
                             // point off the screen, so the next move is where the interpreter
                             // puts it.
                             WalkCase{"l150u5r60",
                                      {{100, 100, 0, 100}, {0, 100, 0, 95}, {0, 95, 10, 95}}}));

TEST_F(Outline, TracingTwiceLeavesTheScreenAsItWas) {
  fillBox(m, 50, 50, 250, 150, 2);
  setPixel(m, 5, 5, 1);
  const ScreenMemory before = m.screen;
  setPicture("r10u10bl5f20g3l300d2e4h9");
  for (const int v : {-6, 29, 100, 313}) {
    traceOutline(p, 0, 120, 100, v);
    EXPECT_FALSE(m.screen == before);
    traceOutline(p, 0, 120, 100, v);
    EXPECT_TRUE(m.screen == before) << v;
  }
}

// The walk reads both buttons after every character and keeps a press it
// saw; it never clears one.
TEST_F(Outline, AButtonHeldOnlyDuringTheWalkIsSeen) {
  setPicture("r10u10l10d10");
  for (const Button b : {Button::Bottom, Button::Top}) {
    SCOPED_TRACE(b == Button::Bottom ? "bottom" : "top");
    p.bottomButton = p.topButton = false;
    host.held = b;
    host.reads = 0;
    host.holdFrom = 9;  // the walk reads both buttons after each character
    host.holdTo = 10;
    traceOutline(p, 0, 100, 100, 0);
    EXPECT_GT(host.reads, host.holdTo) << "the press ended before the walk did";
    EXPECT_EQ(p.bottomButton, b == Button::Bottom);
    EXPECT_EQ(p.topButton, b == Button::Top);
    host.holdTo = -1;
    traceOutline(p, 0, 100, 100, 0);
    EXPECT_EQ(p.bottomButton, b == Button::Bottom) << "kept, not cleared";
  }
}

// The moves of a picture string: an optional "b", a letter and its count.
std::vector<std::string> movesOf(const std::string& picture) {
  std::vector<std::string> moves;
  std::size_t i = 0;
  while (i < picture.size()) {
    const std::size_t start = i;
    if (picture[i] == 'b') ++i;
    ++i;
    while (i < picture.size() && std::isdigit(static_cast<unsigned char>(picture[i]))) ++i;
    moves.push_back(picture.substr(start, i - start));
  }
  return moves;
}

bool onScreen(int x, int y) { return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight; }
int clampX(int x) { return std::clamp(x, 0, kScreenWidth - 1); }
int clampY(int y) { return std::clamp(y, 0, kScreenHeight - 1); }

// The outline the walk should draw, made from the interpreter's moves: each
// move is run alone from where the interpreter's pen stood, and what it drew
// (less its end pixel, where the next segment begins) is flipped into the
// expected screen. Where a move leaves the screen, the outline is the
// segment between the two clamped points instead.
ScreenMemory outlineFromInterpreter(const std::vector<std::string>& moves, int x, int y,
                                    int factor) {
  NullHost host;
  Machine expected(host), alone(host);
  for (const std::string& move : moves) {
    drawMacro(alone, "bm " + std::to_string(x) + ", " + std::to_string(y) + "s " +
                         std::to_string(4 * factor) + "c3" + move);
    const int endX = alone.pen.x, endY = alone.pen.y;
    if (move.front() != 'b') {
      if (!onScreen(x, y) || !onScreen(endX, endY)) {
        xorLine(expected, clampX(x), clampY(y), clampX(endX), clampY(endY));
      } else {
        for (int py = std::min(y, endY); py <= std::max(y, endY); ++py) {
          for (int px = std::min(x, endX); px <= std::max(x, endX); ++px) {
            if (pixelAt(alone.screen, px, py) == 0) continue;
            putPixel(alone.screen, px, py, 0);
            if (px == endX && py == endY) continue;
            putPixel(expected.screen, px, py, 3 - pixelAt(expected.screen, px, py));
          }
        }
      }
      // What the move drew off the rectangle (only when it left the screen).
      alone.screen = {};
    }
    x = endX;
    y = endY;
  }
  return expected.screen;
}

std::vector<std::filesystem::path> shippedSets() {
  std::vector<std::filesystem::path> sets;
  for (const char* disk : {CW_BUILT_PROGRAM_DISK, CW_BUILT_ADDON_DISK}) {
    for (const auto& entry : std::filesystem::directory_iterator(disk)) {
      const std::string name = entry.path().filename().string();
      if (entry.path().extension() == ".stm" && name != "NAMES.stm") sets.push_back(entry.path());
    }
  }
  return sets;
}

// Every picture of every set shipped on the two disks, at every size, from
// an origin in the middle of the screen and one near its lower right
// corner, where most of a big picture runs off: the outline is the
// interpreter's moves.
TEST(OutlineAndInterpreter, AgreeOnEveryMoveOfEveryShippedPicture) {
  const std::vector<std::filesystem::path> sets = shippedSets();
  ASSERT_FALSE(sets.empty());
  NullHost host;
  Machine walk(host);
  Program p(walk);
  for (const auto& set : sets) {
    std::ifstream in(set, std::ios::binary);
    std::string picture;
    int number = 0;
    while (std::getline(in, picture)) {
      if (!picture.empty() && picture.back() == '\r') picture.pop_back();
      if (picture.empty()) continue;
      ++number;
      SCOPED_TRACE(set.filename().string() + " picture " + std::to_string(number) + " " + picture);
      ASSERT_EQ(pictureStringFault(picture), "");
      p.pictureStrings[0] = picture;
      const std::vector<std::string> moves = movesOf(picture);
      for (int factor = 1; factor <= 11; ++factor) {
        for (const auto& [x, y] : {std::pair{150, 120}, {285, 197}}) {
          walk.screen = {};
          traceOutline(p, 0, x, y, pointerXFor(factor));
          ASSERT_TRUE(walk.screen == outlineFromInterpreter(moves, x, y, factor))
              << "at size " << factor << " from " << x << ", " << y;
        }
      }
    }
  }
}

}  // namespace
}  // namespace cw
