#include "platform/graphics.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace cw {
namespace {

// Sets pixels left..right (inclusive, on the screen) of row y: whole bytes at
// once, the two end bytes through a mask so that their other pixels stay.
void fillRowSpan(ScreenMemory& s, int y, int left, int right, int colour) {
  std::uint8_t* row = s.data() + rowOffset(y);
  const int firstByte = left / 4;
  const int lastByte = right / 4;
  const std::uint8_t pattern = colourByte(colour);
  const auto headMask = static_cast<std::uint8_t>(0xFF >> (2 * (left % 4)));
  const auto tailMask = static_cast<std::uint8_t>(0xFF << (6 - 2 * (right % 4)));
  auto blend = [&](int index, std::uint8_t mask) {
    row[index] = static_cast<std::uint8_t>((row[index] & ~mask) | (pattern & mask));
  };
  if (firstByte == lastByte) {
    blend(firstByte, headMask & tailMask);
    return;
  }
  blend(firstByte, headMask);
  std::memset(row + firstByte + 1, pattern, static_cast<std::size_t>(lastByte - firstByte - 1));
  blend(lastByte, tailMask);
}

// Fills the rectangle after clipping it to the screen; returns the pixels set.
long fillClipped(ScreenMemory& s, int left, int top, int right, int bottom, int colour) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, kScreenWidth - 1);
  bottom = std::min(bottom, kScreenHeight - 1);
  if (left > right || top > bottom) return 0;
  for (int y = top; y <= bottom; ++y) fillRowSpan(s, y, left, right, colour);
  return static_cast<long>(right - left + 1) * (bottom - top + 1);
}

// ---- Flood fill ------------------------------------------------------------
//
// The fill works on one bit mask per row. A row of 80 screen bytes is read as
// ten 64-bit words, most significant byte first, so the 640 bits run in
// screen order (pixel 0's pair at the top of word 0); each pixel owns its two
// bits and they are always set together. `open` marks the pixels not of the
// border colour, `painted` those the fill has reached. Spans are found with
// leading/trailing-zero counts and whole-word masks, and the pending spans
// live on an explicit stack, so neither a whole-screen fill nor a one-pixel
// corridor winding over the whole screen goes deep or slow.

constexpr int kRowWords = 10;
constexpr int kRowBits = 64 * kRowWords;
using RowMask = std::array<std::uint64_t, kRowWords>;

// Both bits of every pixel whose colour differs from `border`.
RowMask openPixels(const ScreenMemory& s, int y, int border) {
  const std::uint64_t pattern = 0x0101010101010101ULL * colourByte(border);
  const std::uint8_t* row = s.data() + rowOffset(y);
  RowMask open{};
  for (int w = 0; w < kRowWords; ++w) {
    const std::uint64_t differs = loadBigEndian(row + 8 * w) ^ pattern;
    const std::uint64_t low = (differs | (differs >> 1)) & 0x5555555555555555ULL;
    open[w] = low | (low << 1);
  }
  return open;
}

// Bit i counts from the top of word 0 (i = 2x for pixel x).
std::uint64_t bitsFrom(int i) { return ~std::uint64_t{0} >> (i % 64); }

// The first set bit at or after `from` and before `to`, else `to`.
template <typename Word>
int firstSetBit(Word word, int from, int to) {
  for (int w = from / 64; w * 64 < to; ++w) {
    std::uint64_t bits = word(w);
    if (w == from / 64) bits &= bitsFrom(from);
    if (bits != 0) return std::min(to, w * 64 + std::countl_zero(bits));
  }
  return to;
}

// The last clear bit before `before`, else -1.
int lastClearBitBefore(const RowMask& mask, int before) {
  if (before <= 0) return -1;
  for (int w = (before - 1) / 64; w >= 0; --w) {
    std::uint64_t clear = ~mask[static_cast<std::size_t>(w)];
    if (w == (before - 1) / 64 && before % 64 != 0) clear &= ~bitsFrom(before);
    if (clear != 0) return w * 64 + 63 - std::countr_zero(clear);
  }
  return -1;
}

void setBits(RowMask& mask, int from, int to) {
  for (int w = from / 64; w * 64 < to; ++w) {
    std::uint64_t bits = ~std::uint64_t{0};
    if (w == from / 64) bits &= bitsFrom(from);
    if (to < (w + 1) * 64) bits &= ~bitsFrom(to);
    mask[static_cast<std::size_t>(w)] |= bits;
  }
}

struct FillState {
  explicit FillState(const ScreenMemory& s, int border) : screen(s), borderColour(border) {}

  const RowMask& open(int y) {
    if (!haveOpen[static_cast<std::size_t>(y)]) {
      openRows[static_cast<std::size_t>(y)] = openPixels(screen, y, borderColour);
      haveOpen[static_cast<std::size_t>(y)] = true;
    }
    return openRows[static_cast<std::size_t>(y)];
  }

  const ScreenMemory& screen;
  int borderColour;
  std::array<RowMask, kScreenHeight> openRows;  // valid where haveOpen
  std::array<bool, kScreenHeight> haveOpen{};
  std::array<RowMask, kScreenHeight> painted{};
  struct Seed {
    int bit;
    int y;
  };
  std::vector<Seed> pending;
};

// Pushes the first pixel of every unpainted open stretch of row y that lies
// under bits [from, to) of a span just painted next to it.
void queueNeighbours(FillState& f, int y, int from, int to) {
  if (y < 0 || y >= kScreenHeight) return;
  const RowMask& open = f.open(y);
  const RowMask& done = f.painted[static_cast<std::size_t>(y)];
  auto fresh = [&](int w) {
    return open[static_cast<std::size_t>(w)] & ~done[static_cast<std::size_t>(w)];
  };
  auto stale = [&](int w) { return ~fresh(w); };
  int i = from;
  while ((i = firstSetBit(fresh, i, to)) < to) {
    f.pending.push_back({i, y});
    i = firstSetBit(stale, i, to);
  }
}

// Paints the whole open stretch of row y around `bit` and queues the rows
// above and below it.
void paintStretch(FillState& f, int bit, int y) {
  RowMask& done = f.painted[static_cast<std::size_t>(y)];
  if ((done[static_cast<std::size_t>(bit / 64)] >> (63 - bit % 64)) & 1) return;
  const RowMask& open = f.open(y);
  auto closed = [&](int w) { return ~open[static_cast<std::size_t>(w)]; };
  const int from = lastClearBitBefore(open, bit) + 1;
  const int to = firstSetBit(closed, bit, kRowBits);
  setBits(done, from, to);
  queueNeighbours(f, y - 1, from, to);
  queueNeighbours(f, y + 1, from, to);
}

// Writes the fill colour into every painted pixel; returns how many.
long applyPaint(ScreenMemory& s, const FillState& f, int fill) {
  const std::uint64_t pattern = 0x0101010101010101ULL * colourByte(fill);
  long pixels = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    if (!f.haveOpen[static_cast<std::size_t>(y)]) continue;  // never reached
    std::uint8_t* row = s.data() + rowOffset(y);
    for (int w = 0; w < kRowWords; ++w) {
      const std::uint64_t mask =
          f.painted[static_cast<std::size_t>(y)][static_cast<std::size_t>(w)];
      if (mask == 0) continue;
      pixels += std::popcount(mask) / 2;
      storeBigEndian(row + 8 * w, (loadBigEndian(row + 8 * w) & ~mask) | (pattern & mask));
    }
  }
  return pixels;
}

}  // namespace

void setGraphicsMode(Machine& m) {
  m.colours = Colours{};
  clearScreen(m);
}

// The adapter keeps four bits of background and one of palette.
void setColours(Machine& m, int background, int palette) {
  m.colours = Colours{background & 15, palette & 1};
}

void clearScreen(Machine& m) {
  m.screen.fill(0);
  m.cursor = TextCursor{};
  charge(m, cost::kClearScreen);
}

void setPixel(Machine& m, int x, int y, int colour) {
  if (!onScreen(x, y)) return;
  putPixel(m.screen, x, y, colour);
  charge(m, cost::kDrawPixel);
}

// Reading the screen is free: the tools that probe pixels (the fill's border
// search) then poll input, which is what paces them.
int getPixel(Machine& m, int x, int y) { return onScreen(x, y) ? pixelAt(m.screen, x, y) : -1; }

void drawLine(Machine& m, int x1, int y1, int x2, int y2, int colour) {
  long pixels = 0;
  forEachLinePixel(x1, y1, x2, y2, [&](int x, int y) {
    putPixel(m.screen, x, y, colour);
    ++pixels;
  });
  charge(m, pixels * cost::kDrawPixel);
}

void drawBox(Machine& m, int x1, int y1, int x2, int y2, int colour) {
  const int left = std::min(x1, x2);
  const int right = std::max(x1, x2);
  const int top = std::min(y1, y2);
  const int bottom = std::max(y1, y2);
  long pixels = fillClipped(m.screen, left, top, right, top, colour);
  if (bottom > top) pixels += fillClipped(m.screen, left, bottom, right, bottom, colour);
  if (bottom - top > 1) {
    pixels += fillClipped(m.screen, left, top + 1, left, bottom - 1, colour);
    if (right > left) pixels += fillClipped(m.screen, right, top + 1, right, bottom - 1, colour);
  }
  charge(m, pixels * cost::kDrawPixel);
}

void fillBox(Machine& m, int x1, int y1, int x2, int y2, int colour) {
  const long pixels = fillClipped(m.screen, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2),
                                  std::max(y1, y2), colour);
  charge(m, pixels * cost::kDrawPixel);
}

void floodFill(Machine& m, int x, int y, int fill, int border) {
  if (!onScreen(x, y) || pixelAt(m.screen, x, y) == (border & 3)) return;
  // Large (three row-mask tables), so not on the stack.
  auto state = std::make_unique<FillState>(m.screen, border & 3);
  state->pending.reserve(1024);
  state->pending.push_back({2 * x, y});
  while (!state->pending.empty()) {
    const FillState::Seed seed = state->pending.back();
    state->pending.pop_back();
    paintStretch(*state, seed.bit, seed.y);
  }
  charge(m, applyPaint(m.screen, *state, fill) * cost::kFillPixel);
}

}  // namespace cw
