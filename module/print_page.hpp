#pragma once
// The page printScreen makes of the screen: every screen pixel becomes a
// cell of printer dots, and each colour prints as its own 8 x 8 pattern of
// dots repeated over the page (colour 0 blank paper, colour 3 solid, 1 and
// 2 two greys). The settings come from the module's file "xlr.sbr":
//
//   offset 0   4 bytes    "XLR1"
//   offset 4   1 byte     printer dots across for one screen pixel
//   offset 5   1 byte     printer dots down for one screen pixel
//   offset 6   32 bytes   the patterns of colours 0 to 3, one byte a row,
//                         top row first, bit 7 the leftmost dot, 1 a dot
//
// (tools/module_settings.hpp writes them). The screen's pixels are 1.2
// times as tall as wide, so only dots in the ratio 5 across to 6 down keep
// the picture's 4:3 shape on paper; other settings, or a module file
// without them, print with the built-in ones (5 by 6, the patterns of
// data/xlr.txt).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/screen_memory.hpp"

namespace cw {

struct PrintSettings {
  int dotsAcross = 5;
  int dotsDown = 6;
  std::array<std::array<std::uint8_t, 8>, 4> patterns{};  // by colour, rows top first
};

// The largest dots a pixel may print as: a page of 4,800 by 3,600 dots.
constexpr int kMaxDotsAcross = 15;

PrintSettings builtInPrintSettings();
// The settings at the start of the loaded module, or the built-in ones.
PrintSettings printSettingsFrom(std::span<const std::uint8_t> lineModule);

struct PageImage {
  int width = 0;                   // dots
  int height = 0;                  // dots
  std::vector<std::uint8_t> dots;  // width x height, top row first; 1 a printed dot

  bool dotAt(int x, int y) const {
    return dots[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)] != 0;
  }
};

PageImage makePage(const ScreenMemory& screen, const PrintSettings& settings);

}  // namespace cw
