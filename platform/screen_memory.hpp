#pragma once
// The screen memory of the 320 x 200 four-colour graphics mode, in the
// interleaved layout of the old colour graphics adapter. Saved pictures are
// byte copies of this array, so the layout is a file format too.
//
//   rows            byte offset of row y        bytes used      unused
//   even y 0..198   80 * (y / 2)                0 .. 7999       8000 .. 8191
//   odd  y 1..199   8192 + 80 * (y / 2)         8192 .. 16191   16192 .. 16383
//
//   within a row: pixel x is in byte x / 4, two bits per pixel, leftmost
//   pixel in the most significant pair:
//     x % 4 = 0 -> bits 7-6, 1 -> bits 5-4, 2 -> bits 3-2, 3 -> bits 1-0
//
// One row down adds 8192 from an even row, subtracts 8112 from an odd one.

#include <array>
#include <cstddef>
#include <cstdint>

namespace cw {

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr std::size_t kScreenBytes = 16384;
constexpr std::size_t kBytesPerRow = 80;
constexpr std::size_t kOddRowBank = 8192;

using ScreenMemory = std::array<std::uint8_t, kScreenBytes>;

constexpr std::size_t rowOffset(int y) {
  return (y % 2 == 0 ? 0 : kOddRowBank) + kBytesPerRow * static_cast<std::size_t>(y / 2);
}

constexpr int pixelShift(int x) { return 6 - 2 * (x % 4); }

// Unchecked: callers guarantee 0 <= x < 320 and 0 <= y < 200.
inline int pixelAt(const ScreenMemory& s, int x, int y) {
  return (s[rowOffset(y) + static_cast<std::size_t>(x / 4)] >> pixelShift(x)) & 3;
}

inline void putPixel(ScreenMemory& s, int x, int y, int colour) {
  std::uint8_t& byte = s[rowOffset(y) + static_cast<std::size_t>(x / 4)];
  const int shift = pixelShift(x);
  byte = static_cast<std::uint8_t>((byte & ~(3 << shift)) | ((colour & 3) << shift));
}

constexpr bool onScreen(int x, int y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

}  // namespace cw
