#include "platform/graphics.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "tests/fill_patterns.hpp"

namespace cw {
namespace {

struct Graphics : ::testing::Test {
  NullHost host;
  Machine m{host};

  // Random pixels everywhere, the gap bytes included.
  void scramble(unsigned seed) {
    std::mt19937 random(seed);
    for (auto& byte : m.screen) byte = static_cast<std::uint8_t>(random());
  }

  int countPixels(int colour) const {
    int n = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) n += pixelAt(m.screen, x, y) == colour;
    }
    return n;
  }
};

TEST_F(Graphics, PixelsLieWhereTheInterleavedLayoutPutsThem) {
  struct Case {
    int x, y, colour;
    std::size_t byte;
    std::uint8_t value;
  };
  const Case cases[] = {
      {0, 0, 3, 0, 0xC0},        {1, 0, 1, 0, 0x10},         {3, 0, 2, 0, 0x02},
      {4, 0, 1, 1, 0x40},        {0, 1, 2, 8192, 0x80},      {5, 3, 2, 8192 + 80 + 1, 0x20},
      {319, 198, 3, 7999, 0x03}, {319, 199, 1, 16191, 0x01},
  };
  for (const Case& c : cases) {
    m.screen.fill(0);
    setPixel(m, c.x, c.y, c.colour);
    EXPECT_EQ(m.screen[c.byte], c.value) << c.x << "," << c.y;
    EXPECT_EQ(getPixel(m, c.x, c.y), c.colour);
    int others = 0;
    for (std::size_t i = 0; i < kScreenBytes; ++i) others += i != c.byte && m.screen[i] != 0;
    EXPECT_EQ(others, 0) << c.x << "," << c.y;
  }
}

TEST_F(Graphics, OffTheScreenSetPixelDoesNothingAndGetPixelGivesMinusOne) {
  scramble(1);
  const ScreenMemory before = m.screen;
  const VirtualNs start = m.clock.now;
  const int points[][2] = {{-1, 0}, {320, 0}, {0, -1}, {0, 200}, {-33000, 33000}, {319, 200}};
  for (const auto& p : points) {
    setPixel(m, p[0], p[1], 3);
    EXPECT_EQ(getPixel(m, p[0], p[1]), -1) << p[0] << "," << p[1];
  }
  EXPECT_EQ(m.screen, before);
  EXPECT_EQ(m.clock.now, start);
}

TEST_F(Graphics, ClearScreenZeroesEveryByteAndHomesTheCursor) {
  scramble(2);
  m.cursor = {12, 30};
  const VirtualNs start = m.clock.now;
  clearScreen(m);
  EXPECT_EQ(m.screen, ScreenMemory{});
  EXPECT_EQ(m.cursor.row, 1);
  EXPECT_EQ(m.cursor.column, 1);
  EXPECT_EQ(m.clock.now - start, cost::kClearScreen);
}

TEST_F(Graphics, SetColoursKeepsWhatTheAdapterRegisterHolds) {
  setColours(m, 9, 0);
  EXPECT_EQ(m.colours.background, 9);
  EXPECT_EQ(m.colours.palette, 0);
  setColours(m, 15, 1);
  EXPECT_EQ(m.colours.background, 15);
  EXPECT_EQ(m.colours.palette, 1);
  setGraphicsMode(m);  // start-up: default colours, clear screen
  EXPECT_EQ(m.colours.background, 0);
  EXPECT_EQ(m.colours.palette, 1);
}

struct Line {
  int x1, y1, x2, y2;
};

// On the screen, every line sets both ends, one pixel per step of its longer
// axis, each within half a pixel of the true line, and the same pixels in
// either direction.
TEST_F(Graphics, DrawLineSetsBothEndsAndTheNearestPixelOfEveryStep) {
  const Line lines[] = {
      {10, 10, 10, 10},    {0, 0, 319, 0},       {5, 0, 5, 199},   {0, 0, 199, 199},
      {319, 0, 0, 199},    {3, 7, 250, 60},      {250, 60, 3, 7},  {100, 190, 110, 2},
      {17, 150, 300, 149}, {160, 100, 161, 199}, {0, 199, 319, 0}, {40, 30, 20, 40},
  };
  for (const Line& l : lines) {
    clearScreen(m);
    drawLine(m, l.x1, l.y1, l.x2, l.y2, 2);
    const ScreenMemory forward = m.screen;
    EXPECT_EQ(getPixel(m, l.x1, l.y1), 2);
    EXPECT_EQ(getPixel(m, l.x2, l.y2), 2);
    const int dx = l.x2 - l.x1;
    const int dy = l.y2 - l.y1;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    EXPECT_EQ(countPixels(2), steps + 1);
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        if (pixelAt(m.screen, x, y) != 2) continue;
        // Twice the distance from the true line along the shorter axis.
        const long cross = static_cast<long>(x - l.x1) * dy - static_cast<long>(y - l.y1) * dx;
        EXPECT_LE(2 * std::abs(cross), steps) << x << "," << y;
      }
    }
    clearScreen(m);
    drawLine(m, l.x2, l.y2, l.x1, l.y1, 2);
    EXPECT_EQ(m.screen, forward) << "reversed " << l.x1 << "," << l.y1;
  }
}

// A line with far-off ends is clipped, not clamped: what shows on the screen
// are exactly the pixels the same line would have there.
TEST_F(Graphics, DrawLineFromFarOffTheScreenKeepsItsSlope) {
  struct Case {
    Line far;   // a line reaching off the screen
    Line near;  // the same line, started on the screen at a point it passes through
  };
  const Case cases[] = {
      {{-1000, -500, 318, 159}, {0, 0, 318, 159}},         // slope 1/2, with its ties
      {{-32998, -32998, 33000, 33000}, {0, 0, 199, 199}},  // both ends far off
      {{-30000, 10199, 300, 99}, {0, 199, 300, 99}},       // slope -1/3
      {{160, -33000, 160, 33000}, {160, 0, 160, 199}},     // vertical, both ends off
      {{319, 30000, 19, -30000}, {169, 0, 170, 200}},      // steep, one x per 200 rows
      {{-32000, 77, 32000, 77}, {0, 77, 319, 77}},
      {{400, 10, 330, 190}, {400, 10, 400, 10}},  // wholly off: nothing
  };
  for (const Case& c : cases) {
    clearScreen(m);
    drawLine(m, c.far.x1, c.far.y1, c.far.x2, c.far.y2, 3);
    const ScreenMemory far = m.screen;
    clearScreen(m);
    drawLine(m, c.near.x1, c.near.y1, c.near.x2, c.near.y2, 3);
    EXPECT_EQ(far, m.screen) << c.far.x1 << "," << c.far.y1 << " " << c.far.x2 << "," << c.far.y2;
  }
}

// Clipped where the true line passes exactly between two rows: the first
// visible pixel rounds as it would on the whole line, toward the far start.
TEST_F(Graphics, DrawLineClippedAtAHalfPixelRoundsAsTheWholeLine) {
  drawLine(m, -1001, -500, 317, 159, 3);  // slope 1/2, y = 1/2 at x = 0
  EXPECT_EQ(getPixel(m, 0, 0), 3);
  EXPECT_EQ(getPixel(m, 0, 1), 0);
  putPixel(m.screen, 0, 0, 0);
  const ScreenMemory far = m.screen;
  clearScreen(m);
  drawLine(m, 1, 1, 317, 159, 3);  // the same line from its first lattice point on the screen
  EXPECT_EQ(far, m.screen);
}

TEST_F(Graphics, DrawingChargesForThePixelsSetOnTheScreen) {
  struct Case {
    void (*draw)(Machine&);
    long pixels;
  };
  const Case cases[] = {
      {[](Machine& mm) { drawLine(mm, -10, 5, 9, 5, 1); }, 10},
      {[](Machine& mm) { drawBox(mm, 10, 10, 19, 14, 1); }, 26},
      {[](Machine& mm) { drawBox(mm, -5, -5, 4, 4, 1); }, 9},
      {[](Machine& mm) { fillBox(mm, 315, 195, 400, 400, 1); }, 25},
      {[](Machine& mm) { setPixel(mm, 3, 3, 1); }, 1},
  };
  for (const Case& c : cases) {
    const VirtualNs start = m.clock.now;
    c.draw(m);
    EXPECT_EQ(m.clock.now - start, c.pixels * cost::kDrawPixel);
  }
}

TEST_F(Graphics, DrawBoxDrawsTheOutlineOnlyAndClipsTheRest) {
  clearScreen(m);
  drawBox(m, 30, 20, 10, 10, 1);  // corners in either order
  for (int y = 8; y <= 22; ++y) {
    for (int x = 8; x <= 32; ++x) {
      const bool edge = (x == 10 || x == 30) && y >= 10 && y <= 20;
      const bool topOrBottom = (y == 10 || y == 20) && x >= 10 && x <= 30;
      EXPECT_EQ(getPixel(m, x, y), edge || topOrBottom ? 1 : 0) << x << "," << y;
    }
  }
  clearScreen(m);
  drawBox(m, -5, -5, 4, 4, 2);  // only the right and bottom edges are on the screen
  for (int y = 0; y <= 5; ++y) {
    for (int x = 0; x <= 5; ++x) {
      EXPECT_EQ(getPixel(m, x, y), (x == 4 && y <= 4) || (y == 4 && x <= 4) ? 2 : 0);
    }
  }
}

TEST_F(Graphics, FillBoxFillsCornersInclusiveAndLeavesByteNeighbours) {
  scramble(3);
  const ScreenMemory before = m.screen;
  fillBox(m, 6, 9, 1, 4, 2);  // x 1..6 shares bytes with pixels 0 and 7
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {
      const bool inside = x >= 1 && x <= 6 && y >= 4 && y <= 9;
      EXPECT_EQ(getPixel(m, x, y), inside ? 2 : pixelAt(before, x, y)) << x << "," << y;
    }
  }
  fillBox(m, 300, 190, 1000, 1000, 3);
  EXPECT_EQ(getPixel(m, 319, 199), 3);
  EXPECT_EQ(getPixel(m, 299, 199), pixelAt(before, 299, 199));
}

// ---- Flood fill ------------------------------------------------------------

TEST_F(Graphics, FillPaintsEverythingBehindTheBorderWhateverItsColour) {
  // Inside an outline of colour 2: a wall of the fill colour itself, splitting
  // the box in two, and a blob of another colour. Both are painted over and the
  // fill goes through them, from either side and from the wall itself.
  const int starts[][2] = {{20, 20}, {50, 30}, {30, 20}};
  for (const auto& start : starts) {
    clearScreen(m);
    drawBox(m, 10, 10, 60, 40, 2);
    drawLine(m, 30, 11, 30, 39, 1);
    fillBox(m, 40, 20, 45, 25, 3);
    const VirtualNs before = m.clock.now;
    floodFill(m, start[0], start[1], 1, 2);
    EXPECT_EQ(m.clock.now - before, 49 * 29 * cost::kFillPixel);
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 80; ++x) {
        const bool inside = x > 10 && x < 60 && y > 10 && y < 40;
        const bool outline = !inside && x >= 10 && x <= 60 && y >= 10 && y <= 40;
        ASSERT_EQ(getPixel(m, x, y), inside    ? 1
                                     : outline ? 2
                                               : 0)
            << "from " << start[0] << "," << start[1] << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(Graphics, FillSpreadsOnlyThroughSidesNotCorners) {
  clearScreen(m);
  drawLine(m, 0, 99, 99, 0, 3);  // a diagonal wall: corners touch, sides do not
  floodFill(m, 0, 0, 2, 3);
  EXPECT_EQ(getPixel(m, 98, 0), 2);
  EXPECT_EQ(getPixel(m, 0, 98), 2);
  EXPECT_EQ(getPixel(m, 1, 99), 0);
  EXPECT_EQ(getPixel(m, 99, 1), 0);
  EXPECT_EQ(countPixels(2), 100 * 99 / 2);
}

TEST_F(Graphics, FillStartingOnTheBorderColourOrOffTheScreenPaintsNothing) {
  scramble(4);
  setPixel(m, 50, 50, 1);
  const ScreenMemory before = m.screen;
  const VirtualNs start = m.clock.now;
  floodFill(m, 50, 50, 3, 1);
  floodFill(m, -1, 50, 3, 1);
  floodFill(m, 50, 200, 3, 1);
  EXPECT_EQ(m.screen, before);
  EXPECT_EQ(m.clock.now, start);
}

TEST_F(Graphics, FillOfTheEmptyScreenPaintsItAllEvenInTheBorderColour) {
  clearScreen(m);
  m.screen[8000] = 0x5A;  // a gap byte: not a pixel, left alone
  const VirtualNs start = m.clock.now;
  floodFill(m, 319, 199, 3, 3);
  EXPECT_EQ(countPixels(3), kScreenWidth * kScreenHeight);
  EXPECT_EQ(m.screen[8000], 0x5A);
  EXPECT_EQ(m.clock.now - start, kScreenWidth * kScreenHeight * cost::kFillPixel);
}

TEST_F(Graphics, FillWithTheBorderColourInsideAnOutlineStopsAtIt) {
  clearScreen(m);
  drawBox(m, 100, 100, 103, 103, 2);
  floodFill(m, 101, 101, 2, 2);
  EXPECT_EQ(countPixels(2), 16);
  EXPECT_EQ(getPixel(m, 104, 101), 0);
}

// On random screens, where regions are small and ragged and cross every word
// boundary of the fill's row masks, the fill paints exactly what a plain
// breadth-first search reaches.
TEST_F(Graphics, FillPaintsExactlyTheReachableAreaOfARandomScreen) {
  std::mt19937 random(5);
  for (int round = 0; round < 20; ++round) {
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const bool border = static_cast<int>(random() % 20) < 4 + 3 * (round % 3);  // 20-50%
        const int others[] = {0, 1, 3};
        putPixel(m.screen, x, y, border ? 2 : others[random() % 3]);
      }
    }
    const ScreenMemory before = m.screen;
    const int sx = static_cast<int>(random() % kScreenWidth);
    const int sy = static_cast<int>(random() % kScreenHeight);
    const int fill = static_cast<int>(random() % 4);
    std::vector<bool> reached(kScreenWidth * kScreenHeight, false);
    std::vector<std::pair<int, int>> queue;
    if (pixelAt(before, sx, sy) != 2) queue.push_back({sx, sy});
    for (std::size_t i = 0; i < queue.size(); ++i) {
      const auto [x, y] = queue[i];
      if (reached[static_cast<std::size_t>(y * kScreenWidth + x)]) continue;
      reached[static_cast<std::size_t>(y * kScreenWidth + x)] = true;
      for (const auto& [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}) {
        if (onScreen(nx, ny) && pixelAt(before, nx, ny) != 2) queue.push_back({nx, ny});
      }
    }
    floodFill(m, sx, sy, fill, 2);
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const bool painted = reached[static_cast<std::size_t>(y * kScreenWidth + x)];
        ASSERT_EQ(getPixel(m, x, y), painted ? fill : pixelAt(before, x, y))
            << "round " << round << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(Graphics, FillFollowsASpiralCorridorOverTheWholeScreen) {
  carveSpiral(m.screen);
  const ScreenMemory walls = m.screen;
  const int corridor = countPixels(0);
  ASSERT_GT(corridor, 30000);
  floodFill(m, 0, 0, 2, 1);
  EXPECT_EQ(countPixels(2), corridor);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (pixelAt(walls, x, y) == 1) {
        ASSERT_EQ(getPixel(m, x, y), 1) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace cw
