#pragma once
// Which part of the screen changed between two frames, so that a host
// redraws and sends to the display only that part: the flashing star
// changes a 13 x 13 square, not the 320 x 200 picture. Pure, no host's types.

#include <algorithm>
#include <optional>

#include "platform/screen_memory.hpp"

namespace cw::input {

// A rectangle of screen pixels, ends exclusive.
struct ScreenRect {
  int x0 = 0, y0 = 0, x1 = kScreenWidth, y1 = kScreenHeight;
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The smallest rectangle, in whole bytes (four pixels) across, holding
// every pixel that differs; nothing when the two show the same picture
// (the unused bytes between the two row banks do not count).
inline std::optional<ScreenRect> changedArea(const ScreenMemory& before,
                                             const ScreenMemory& after) {
  std::optional<ScreenRect> area;
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::size_t row = rowOffset(y);
    int first = -1, last = -1;
    for (int b = 0; b < static_cast<int>(kBytesPerRow); ++b) {
      if (before[row + static_cast<std::size_t>(b)] != after[row + static_cast<std::size_t>(b)]) {
        if (first < 0) first = b;
        last = b;
      }
    }
    if (first < 0) continue;
    const ScreenRect line{4 * first, y, 4 * (last + 1), y + 1};
    if (!area) {
      area = line;
    } else {
      area->x0 = std::min(area->x0, line.x0);
      area->x1 = std::max(area->x1, line.x1);
      area->y1 = line.y1;  // rows are visited top to bottom
    }
  }
  return area;
}

}  // namespace cw::input
