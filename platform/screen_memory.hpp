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

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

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

// A colour repeated in all four pixel positions of a byte: 0x00, 0x55, 0xAA, 0xFF.
constexpr std::uint8_t colourByte(int colour) {
  return static_cast<std::uint8_t>((colour & 3) * 0x55);
}

// Eight screen bytes as one word, the first byte (the leftmost pixels) most
// significant, so that shifts move pixels as they lie on the row: the fill
// works a row a word at a time through this.
// Swaps the byte order; compilers turn this into their one-instruction swap.
constexpr std::uint64_t swapBytes(std::uint64_t w) {
  w = (w << 32) | (w >> 32);
  w = ((w & 0x0000FFFF0000FFFFULL) << 16) | ((w >> 16) & 0x0000FFFF0000FFFFULL);
  return ((w & 0x00FF00FF00FF00FFULL) << 8) | ((w >> 8) & 0x00FF00FF00FF00FFULL);
}

inline std::uint64_t loadBigEndian(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return std::endian::native == std::endian::little ? swapBytes(word) : word;
}

// Lines longer than this (far beyond any the program draws) are not drawn,
// so that the arithmetic below cannot overflow.
constexpr std::int64_t kLongestLine = std::int64_t{1} << 30;

// Calls visit(x, y) for each on-screen pixel of the straight line between two
// points, end points included: Bresenham's line, one pixel for every step
// along the longer axis, the other coordinate rounded to the nearest pixel
// (a tie rounds back toward the end the walk starts from). The walk always
// starts from the end with the smaller coordinate on the longer axis, so
// both argument orders give the same pixels, and a line erased by drawing it
// again in either direction leaves nothing behind.
//
// Ends may lie far off the screen: the walk starts at the first step that is
// on the screen, with the rounding state it would have had there, so the
// visible part keeps its slope exactly. drawLine and xorLine both walk
// lines through this, which is why their pixels agree.
template <typename Visit>
void forEachLinePixel(int x1, int y1, int x2, int y2, Visit&& visit) {
  std::int64_t ax = x1, ay = y1, bx = x2, by = y2;
  const std::int64_t dx = bx > ax ? bx - ax : ax - bx;
  const std::int64_t dy = by > ay ? by - ay : ay - by;
  if (dx > kLongestLine || dy > kLongestLine) return;
  const bool xMajor = dx >= dy;
  if (xMajor ? ax > bx : ay > by) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  const std::int64_t majorStart = xMajor ? ax : ay;
  const std::int64_t minorStart = xMajor ? ay : ax;
  const std::int64_t length = xMajor ? dx : dy;  // steps along the longer axis
  const std::int64_t rise = xMajor ? dy : dx;    // of which this many move the other way
  const std::int64_t minorStep = (xMajor ? by - ay : bx - ax) < 0 ? -1 : 1;
  const std::int64_t majorEnd = xMajor ? kScreenWidth : kScreenHeight;
  const std::int64_t minorEnd = xMajor ? kScreenHeight : kScreenWidth;

  const std::int64_t first = std::max<std::int64_t>(0, -majorStart);
  const std::int64_t last = std::min<std::int64_t>(length, majorEnd - 1 - majorStart);
  if (first > last) return;
  // The state the step-by-step walk has at step `first`: the minor offset is
  // k * rise / length rounded half down, and the error term follows from it.
  std::int64_t offset = length == 0 ? 0 : (2 * first * rise + length - 1) / (2 * length);
  std::int64_t error = 2 * rise - length + 2 * first * rise - 2 * length * offset;
  for (std::int64_t k = first; k <= last; ++k) {
    const std::int64_t minor = minorStart + minorStep * offset;
    if (minor >= 0 && minor < minorEnd) {
      const int major = static_cast<int>(majorStart + k);
      const int other = static_cast<int>(minor);
      if (xMajor) {
        visit(major, other);
      } else {
        visit(other, major);
      }
    }
    if (error > 0) {
      ++offset;
      error -= 2 * length;
    }
    error += 2 * rise;
  }
}

}  // namespace cw
