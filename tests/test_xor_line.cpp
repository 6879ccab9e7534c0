/*
 * Checks xorLine by comparing whole screen memories with a saved background or with what drawLine
 * and drawBox leave behind. The first two tests share one list of segments, so a segment added
 * there is tested both for undoing itself and for covering the right pixels. Each test fills or
 * clears the screen before it draws.
 */
#include "module/xor_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/graphics.hpp"

namespace cw {
namespace {

struct XorLine : ::testing::Test {
  NullHost host;
  Machine m{host};
};

struct Segment {
  int x1, y1, x2, y2;
};

// The first segment is a single point, a line of no steps; the others run along both axes, along
// diagonals, steeply, backwards and over one single step.
const Segment kSegments[] = {
    {10, 10, 10, 10}, {0, 0, 319, 0},  {319, 199, 0, 199}, {5, 0, 5, 199},     {0, 0, 199, 199},
    {319, 0, 0, 199}, {3, 7, 250, 60}, {250, 60, 3, 7},    {100, 190, 110, 2}, {160, 100, 161, 101},
};

TEST_F(XorLine, TwoIdenticalCallsLeaveAnyBackgroundAsItWas) {
  // The fixed seed gives the same background on every run, so a failure can be repeated.
  std::mt19937 random(11);
  for (auto& byte : m.screen) byte = static_cast<std::uint8_t>(random());
  const ScreenMemory original = m.screen;
  for (const Segment& s : kSegments) {
    xorLine(m, s.x1, s.y1, s.x2, s.y2);
    // A point flips nothing because its only pixel is the end pixel, so the screen has changed
    // only for the other segments.
    if (s.x1 != s.x2 || s.y1 != s.y2) {
      EXPECT_NE(m.screen, original);
    }
    xorLine(m, s.x1, s.y1, s.x2, s.y2);
    EXPECT_EQ(m.screen, original) << s.x1 << "," << s.y1 << " " << s.x2 << "," << s.y2;
  }
}

// The band covers what drawLine would draw, less the end pixel, so that the
// line tool's final drawLine lands exactly where the band was shown.
TEST_F(XorLine, FlipsTheDrawnLinesPixelsFromTheStartUpToButNotTheEnd) {
  for (const Segment& s : kSegments) {
    clearScreen(m);
    drawLine(m, s.x1, s.y1, s.x2, s.y2, 3);
    putPixel(m.screen, s.x2, s.y2, 0);
    const ScreenMemory drawn = m.screen;
    clearScreen(m);
    const VirtualNs start = m.clock.now;
    xorLine(m, s.x1, s.y1, s.x2, s.y2);
    EXPECT_EQ(m.screen, drawn) << s.x1 << "," << s.y1 << " " << s.x2 << "," << s.y2;
    // One step for each pixel flipped: from 3,7 to 250,60 that is the larger of 247 and 53, so 247
    // times kDrawPixel.
    const int steps = std::max(std::abs(s.x2 - s.x1), std::abs(s.y2 - s.y1));
    EXPECT_EQ(m.clock.now - start, steps * cost::kDrawPixel);
  }
}

TEST_F(XorLine, AClosedChainFlipsEveryCornerExactlyOnce) {
  // A box band, edge after edge: exactly the outline drawBox draws.
  clearScreen(m);
  drawBox(m, 20, 30, 90, 70, 3);
  const ScreenMemory outline = m.screen;
  clearScreen(m);
  // Each edge omits its end, and the next edge starts there; a corner flipped by both edges would
  // be back at 0.
  xorLine(m, 20, 30, 90, 30);
  xorLine(m, 90, 30, 90, 70);
  xorLine(m, 90, 70, 20, 70);
  xorLine(m, 20, 70, 20, 30);
  EXPECT_EQ(m.screen, outline);

  // A slanted outline: its corners show, whichever way round it is drawn.
  const int corners[][2] = {{50, 20}, {200, 40}, {180, 150}, {30, 120}};
  // Stepping by 3 modulo 4 visits the corners as 0, 3, 2, 1, which is the same outline the other
  // way round.
  for (const int direction : {1, 3}) {
    clearScreen(m);
    for (int i = 0; i < 4; ++i) {
      const auto& from = corners[(i * direction) % 4];
      const auto& to = corners[((i + 1) * direction) % 4];
      xorLine(m, from[0], from[1], to[0], to[1]);
    }
    for (const auto& c : corners) EXPECT_EQ(getPixel(m, c[0], c[1]), 3) << c[0] << "," << c[1];
  }
}

TEST_F(XorLine, OffTheScreenPixelsAreSkipped) {
  clearScreen(m);
  xorLine(m, -50, 10, 400, 10);
  for (int x = 0; x < kScreenWidth; ++x) EXPECT_EQ(getPixel(m, x, 10), 3) << x;
  xorLine(m, -50, 10, 400, 10);
  EXPECT_EQ(m.screen, ScreenMemory{});
}

}  // namespace
}  // namespace cw
