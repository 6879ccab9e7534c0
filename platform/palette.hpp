#pragma once
// The colours the adapter showed. The screen memory holds pixel values 0-3;
// what they look like is set by the colour register (background and
// palette). The window host, the PNG writer and the print preview all turn
// pixel values into RGB through rgbOf.

#include <array>
#include <cstdint>

#include "platform/host.hpp"

namespace cw {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The adapter's sixteen colours, by colour number. Colour 6 is brown, not
// dark yellow: the monitor halved its green.
constexpr std::array<Rgb, 16> kAdapterColours{{
    {0x00, 0x00, 0x00},  //  0 black
    {0x00, 0x00, 0xAA},  //  1 blue
    {0x00, 0xAA, 0x00},  //  2 green
    {0x00, 0xAA, 0xAA},  //  3 cyan
    {0xAA, 0x00, 0x00},  //  4 red
    {0xAA, 0x00, 0xAA},  //  5 magenta
    {0xAA, 0x55, 0x00},  //  6 brown
    {0xAA, 0xAA, 0xAA},  //  7 light grey
    {0x55, 0x55, 0x55},  //  8 dark grey
    {0x55, 0x55, 0xFF},  //  9 light blue
    {0x55, 0xFF, 0x55},  // 10 light green
    {0x55, 0xFF, 0xFF},  // 11 light cyan
    {0xFF, 0x55, 0x55},  // 12 light red
    {0xFF, 0x55, 0xFF},  // 13 light magenta
    {0xFF, 0xFF, 0x55},  // 14 yellow
    {0xFF, 0xFF, 0xFF},  // 15 white
}};

// The colour number a pixel value shows. Pixel 0 is the background; 1-3
// come from the palette: palette 0 is colours 2, 4, 6 and palette 1 is
// 3, 5, 7. The adapter's intensity bit is shared by the background and the
// palette, so a bright background (8-15) brightens 1-3 too.
constexpr int colourNumberOf(int pixelValue, const Colours& colours) {
  const int background = colours.background & 15;
  if ((pixelValue & 3) == 0) return background;
  const int dim = 2 * (pixelValue & 3) + (colours.palette == 0 ? 0 : 1);
  return background >= 8 ? dim + 8 : dim;
}

constexpr Rgb rgbOf(int pixelValue, const Colours& colours) {
  return kAdapterColours[static_cast<std::size_t>(colourNumberOf(pixelValue, colours))];
}

}  // namespace cw
