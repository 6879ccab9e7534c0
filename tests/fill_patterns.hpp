#pragma once
// Screens that test and measure the flood fill at its hardest.

#include "platform/screen_memory.hpp"

namespace cw {

// A one-pixel corridor of colour 0 winding inward over the whole screen
// between walls of colour 1: the longest path a fill can be asked to follow.
inline void carveSpiral(ScreenMemory& s) {
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) putPixel(s, x, y, 1);
  }
  const int dirs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  auto corridor = [&](int x, int y) { return onScreen(x, y) && pixelAt(s, x, y) == 0; };
  int x = 0, y = 0, d = 0, turns = 0;
  putPixel(s, x, y, 0);
  while (turns < 2) {
    const int nx = x + dirs[d][0], ny = y + dirs[d][1];
    if (onScreen(nx, ny) && !corridor(nx, ny) && !corridor(nx + dirs[d][0], ny + dirs[d][1])) {
      x = nx;
      y = ny;
      putPixel(s, x, y, 0);
      turns = 0;
    } else {
      d = (d + 1) % 4;
      ++turns;
    }
  }
}

}  // namespace cw
