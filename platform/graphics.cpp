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
  if (left == 0 && right == kScreenWidth - 1) {  // fixed length: a few inlined stores
    std::memset(row, colourByte(colour), kBytesPerRow);
    return;
  }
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
//
// A row's open mask is taken when the fill first reaches the row, before it
// paints any of it, so painting (even in the border colour) never changes
// what is reachable; and `painted`, not the colour, says where the fill has
// been, so pixels that already have the fill colour are passed like any other.

constexpr int kRowWords = 10;
constexpr int kRowBits = 64 * kRowWords;
using RowMask = std::array<std::uint64_t, kRowWords>;

// Whether any pixel of the row has the colour whose byte pattern (all four
// pixels of that colour) is repeated in `pattern`. The pixels' order does
// not matter here, so the words are read as they come: a pixel matches
// where both of its bits agree with the pattern; the shift brings each
// pixel's high bit onto its low one (what it carries across bytes lands on
// high bits, which the mask drops).
// Two words at a time, in the vector unit (GCC and Clang's vector extension).
bool anyPixelOf(const std::uint8_t* row, std::uint64_t pattern) {
  using Words = std::uint64_t __attribute__((vector_size(16)));
  const Words inverse = {~pattern, ~pattern};
  Words matches = {0, 0};
  for (int w = 0; w < kRowWords; w += 2) {
    Words words;
    std::memcpy(&words, row + 8 * w, sizeof words);
    const Words same = words ^ inverse;
    matches |= same & (same >> 1);
  }
  return ((matches[0] | matches[1]) & 0x5555555555555555ULL) != 0;
}

// Both bits of every pixel whose colour differs from `border`; true when
// that is the whole row. Written in place: returning the mask by value made
// GCC move it through the stack in halves and stall on every row.
bool findOpenPixels(const ScreenMemory& s, int y, int border, RowMask& open) {
  const std::uint64_t pattern = 0x0101010101010101ULL * colourByte(border);
  const std::uint8_t* row = s.data() + rowOffset(y);
  if (!anyPixelOf(row, pattern)) {  // the usual case in a big empty area: one quick look
    open.fill(~std::uint64_t{0});
    return true;
  }
  std::uint64_t all = ~std::uint64_t{0};
  for (int w = 0; w < kRowWords; ++w) {
    const std::uint64_t differs = loadBigEndian(row + 8 * w) ^ pattern;
    const std::uint64_t low = (differs | (differs >> 1)) & 0x5555555555555555ULL;
    open[static_cast<std::size_t>(w)] = low | (low << 1);
    all &= open[static_cast<std::size_t>(w)];
  }
  return all == ~std::uint64_t{0};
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
  FillState(ScreenMemory& s, int fill, int border)
      : screen(s), fillColour(fill), borderColour(border) {}

  // Found when the fill first reaches a row, before it paints any of it.
  const RowMask& open(int y) {
    const auto i = static_cast<std::size_t>(y);
    if (!haveOpen[i]) {
      wholeRowOpen[i] = findOpenPixels(screen, y, borderColour, openRows[i]);
      painted[i].fill(0);
      haveOpen[i] = true;
    }
    return openRows[static_cast<std::size_t>(y)];
  }

  ScreenMemory& screen;
  int fillColour;
  int borderColour;
  std::array<RowMask, kScreenHeight> openRows;  // valid where haveOpen
  std::array<bool, kScreenHeight> haveOpen{};
  std::array<bool, kScreenHeight> wholeRowOpen{};  // no border pixel: one stretch
  std::array<bool, kScreenHeight> touched{};       // some pixel painted
  std::array<RowMask, kScreenHeight> painted;      // valid where haveOpen
  // A pixel to paint from, and the span in the row it was found from.
  struct Seed {
    int bit;
    int y;
    int parentY;
    int parentFrom;
    int parentTo;
  };
  std::vector<Seed> pending;
  long paintedPixels = 0;
};

// Pushes the first pixel of every unpainted open stretch of row y that lies
// under bits [from, to) of the span just painted in row `parentY`. A stretch
// starts where a fresh pixel's left neighbour is not fresh; one pass of
// shifts and masks finds them all.
void queueNeighbours(FillState& f, int y, int from, int to, int parentY) {
  if (y < 0 || y >= kScreenHeight || from >= to) return;
  constexpr std::uint64_t kFirstBitOfEachPixel = 0xAAAAAAAAAAAAAAAAULL;
  const RowMask& open = f.open(y);
  const auto row = static_cast<std::size_t>(y);
  if (f.wholeRowOpen[row] && !f.touched[row]) {  // a big empty area: no need to look
    f.pending.push_back({from, y, parentY, from, to});
    return;
  }
  const RowMask& done = f.painted[row];
  const int firstWord = from / 64;
  const int lastWord = (to - 1) / 64;
  std::uint64_t freshOnTheLeft = 0;  // the previous word's last pixel, moved to the top
  for (int w = firstWord; w <= lastWord; ++w) {
    const auto i = static_cast<std::size_t>(w);
    std::uint64_t fresh = open[i] & ~done[i];
    if (w == firstWord) fresh &= bitsFrom(from);
    if (w == lastWord && to % 64 != 0) fresh &= ~bitsFrom(to);
    std::uint64_t starts = fresh & ~((fresh >> 2) | freshOnTheLeft) & kFirstBitOfEachPixel;
    freshOnTheLeft = fresh << 62;
    for (; starts != 0; starts &= starts - 1) {
      f.pending.push_back({w * 64 + 63 - std::countr_zero(starts), y, parentY, from, to});
    }
  }
}

// From a row painted whole, the rows beyond it in direction `step` that the
// fill has not reached and that hold no border pixel are painted whole in
// turn, with no seeds: every pixel of such a row touches the one before it.
// The first row that is not such a row is looked at as a neighbour.
void sweepWholeRows(FillState& f, int y, int step) {
  int last = y;
  for (int row = y + step; row >= 0 && row < kScreenHeight; row += step) {
    const auto i = static_cast<std::size_t>(row);
    if (f.haveOpen[i]) break;
    const std::uint8_t* bytes = f.screen.data() + rowOffset(row);
    if (anyPixelOf(bytes, 0x0101010101010101ULL * colourByte(f.borderColour))) break;
    // What f.open(row) would find, and the whole row painted.
    f.openRows[i].fill(~std::uint64_t{0});
    f.painted[i].fill(~std::uint64_t{0});
    f.haveOpen[i] = f.wholeRowOpen[i] = f.touched[i] = true;
    fillRowSpan(f.screen, row, 0, kScreenWidth - 1, f.fillColour);
    f.paintedPixels += kScreenWidth;
    last = row;
  }
  queueNeighbours(f, last + step, 0, kRowBits, last);
}

// Paints the whole open stretch of a seed's row around it and queues the rows
// above and below. The row the seed came from is painted where the seed was
// found, so only the parts of it beyond that span are looked at again.
void paintStretch(FillState& f, const FillState::Seed& seed) {
  const int y = seed.y;
  const RowMask& open = f.open(y);  // first: it also clears the row's painted mask
  RowMask& done = f.painted[static_cast<std::size_t>(y)];
  if ((done[static_cast<std::size_t>(seed.bit / 64)] >> (63 - seed.bit % 64)) & 1) return;
  auto closed = [&](int w) { return ~open[static_cast<std::size_t>(w)]; };
  const bool whole = f.wholeRowOpen[static_cast<std::size_t>(y)];
  const int from = whole ? 0 : lastClearBitBefore(open, seed.bit) + 1;
  const int to = whole ? kRowBits : firstSetBit(closed, seed.bit, kRowBits);
  setBits(done, from, to);
  f.touched[static_cast<std::size_t>(y)] = true;
  fillRowSpan(f.screen, y, from / 2, to / 2 - 1, f.fillColour);
  f.paintedPixels += (to - from) / 2;
  const bool wholeRow = from == 0 && to == kRowBits;
  for (const int next : {y - 1, y + 1}) {
    if (wholeRow && next >= 0 && next < kScreenHeight &&
        !f.haveOpen[static_cast<std::size_t>(next)]) {
      sweepWholeRows(f, y, next - y);
    } else if (next != seed.parentY) {
      queueNeighbours(f, next, from, to, y);
    } else {
      queueNeighbours(f, next, from, std::min(to, seed.parentFrom), y);
      queueNeighbours(f, next, std::max(from, seed.parentTo), to, y);
    }
  }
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
  // An edge beyond the screen stays beyond it when pulled in to one pixel
  // outside, and the arithmetic below cannot overflow.
  auto near = [](int v, int size) { return std::clamp(v, -1, size); };
  const int left = near(std::min(x1, x2), kScreenWidth);
  const int right = near(std::max(x1, x2), kScreenWidth);
  const int top = near(std::min(y1, y2), kScreenHeight);
  const int bottom = near(std::max(y1, y2), kScreenHeight);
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
  // Large (three tables of row masks), so not on the stack.
  auto state = std::make_unique<FillState>(m.screen, fill & 3, border & 3);
  state->pending.reserve(1024);
  state->pending.push_back({2 * x, y, -1, 0, 0});
  while (!state->pending.empty()) {
    const FillState::Seed seed = state->pending.back();
    state->pending.pop_back();
    paintStretch(*state, seed);
  }
  charge(m, state->paintedPixels * cost::kFillPixel);
}

}  // namespace cw
