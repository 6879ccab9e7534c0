#include "platform/blocks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/errors.hpp"

namespace cw {
namespace {

int blockPixel(const std::vector<std::uint8_t>& block, int i, int r) {
  const auto rowBytes = static_cast<std::size_t>((blockWidth(block) + 3) / 4);
  return (block[4 + static_cast<std::size_t>(r) * rowBytes + static_cast<std::size_t>(i / 4)] >>
          pixelShift(i)) &
         3;
}

int combine(PasteAction action, int d, int s) {
  switch (action) {
    case PasteAction::Xor: return d ^ s;
    case PasteAction::Copy: return s;
    case PasteAction::CopyInverted: return 3 - s;
    case PasteAction::Or: return d | s;
    case PasteAction::And: return d & s;
  }
  return -1;
}

struct Blocks : ::testing::Test {
  NullHost host;
  Machine m{host};
  std::mt19937 random{7};

  // Random pixels everywhere, the gap bytes included.
  void scramble() {
    for (auto& byte : m.screen) byte = static_cast<std::uint8_t>(random());
  }

  // A block of random pixels, random bits in the unused ends of its rows too.
  std::vector<std::uint8_t> randomBlock(int width, int height) {
    std::vector<std::uint8_t> block(blockBytes(width, height));
    for (auto& byte : block) byte = static_cast<std::uint8_t>(random());
    block[0] = static_cast<std::uint8_t>(2 * width);
    block[1] = static_cast<std::uint8_t>((2 * width) >> 8);
    block[2] = static_cast<std::uint8_t>(height);
    block[3] = static_cast<std::uint8_t>(height >> 8);
    return block;
  }

  // Pastes the block and compares the whole screen, gap bytes and all, with
  // the screen before and the block's pixels combined one by one.
  void expectPasteAsReckoned(int x, int y, const std::vector<std::uint8_t>& block,
                             PasteAction action) {
    ScreenMemory want = m.screen;
    for (int r = 0; r < blockHeight(block); ++r) {
      for (int i = 0; i < blockWidth(block); ++i) {
        const int d = pixelAt(want, x + i, y + r);
        putPixel(want, x + i, y + r, combine(action, d, blockPixel(block, i, r)));
      }
    }
    pasteBlock(m, x, y, block, action);
    ASSERT_EQ(m.screen, want) << "action " << static_cast<int>(action) << " " << blockWidth(block)
                              << " x " << blockHeight(block) << " at " << x << "," << y;
  }
};

TEST_F(Blocks, ACaptureFromAnUnalignedXIsPackedFromTheTopBitsOfEachRow) {
  const int row[] = {3, 1, 2, 3, 1, 3};  // pixels 0 and 5 are not captured
  for (int x = 0; x < 6; ++x) putPixel(m.screen, x, 0, row[x]);
  std::vector<std::uint8_t> buffer(8, 0xEE);
  captureBlock(m, 4, 0, 1, 0, buffer);
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{8, 0, 1, 0, 0x6D, 0xEE, 0xEE, 0xEE}));
  captureBlock(m, 1, 0, 3, 0, buffer);  // three pixels: the last pair of the byte is 0
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{6, 0, 1, 0, 0x6C, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(blockWidth(buffer), 3);
  EXPECT_EQ(blockHeight(buffer), 1);
}

// Every start within a byte, for widths that end inside a byte, on one, or
// across several, up to rows as many bytes long as the screen's that start
// inside its first byte: each row is packed from the top bits, its unused
// bits are 0, and nothing is written past the block.
TEST_F(Blocks, ACaptureAtAnyXHoldsExactlyTheRectanglesPixels) {
  struct Place {
    int x, width;
  };
  std::vector<Place> places = {{0, 320}, {1, 319}, {2, 318}, {3, 317}, {1, 316}, {3, 316}};
  for (const int width : {1, 3, 4, 5, 13, 41, 70}) {
    for (int x = 100; x < 104; ++x) places.push_back({x, width});
  }
  // Rows long enough for the wide loops, and the bytes left after them.
  for (const int width : {129, 150, 213, 300}) {
    for (int x = 0; x < 4; ++x) places.push_back({x, width});
  }
  for (const Place& place : places) {
    scramble();
    const std::size_t size = blockBytes(place.width, 3);
    std::vector<std::uint8_t> buffer(size + 4, 0xEE);
    captureBlock(m, place.x, 5, place.x + place.width - 1, 7, std::span(buffer).first(size));
    EXPECT_EQ(blockWidth(buffer), place.width);
    EXPECT_EQ(blockHeight(buffer), 3);
    const int rowPixels = 4 * ((place.width + 3) / 4);
    for (int r = 0; r < 3; ++r) {
      for (int i = 0; i < rowPixels; ++i) {
        const int want = i < place.width ? pixelAt(m.screen, place.x + i, 5 + r) : 0;
        ASSERT_EQ(blockPixel(buffer, i, r), want)
            << "x " << place.x << " width " << place.width << " pixel " << i << " row " << r;
      }
    }
    EXPECT_EQ(std::count(buffer.begin() + static_cast<std::ptrdiff_t>(size), buffer.end(), 0xEE),
              4);
  }
}

TEST_F(Blocks, AFullScreenRoundTripIgnoresTheGapBytes) {
  scramble();
  const ScreenMemory original = m.screen;
  std::vector<std::uint8_t> full(kFullScreenBlockBytes);
  captureBlock(m, 319, 199, 0, 0, full);
  EXPECT_EQ(blockWidth(full), 320);
  EXPECT_EQ(full[0] | (full[1] << 8), 640);
  EXPECT_EQ(blockHeight(full), 200);

  // Other gap contents give the same block.
  std::fill(m.screen.begin() + 8000, m.screen.begin() + 8192, 0x11);
  std::fill(m.screen.begin() + 16192, m.screen.end(), 0x22);
  std::vector<std::uint8_t> again(kFullScreenBlockBytes);
  captureBlock(m, 0, 0, 319, 199, again);
  EXPECT_EQ(again, full);

  // Pasting back restores every pixel and leaves the gaps as they are.
  std::fill(m.screen.begin(), m.screen.begin() + 8000, 0);
  std::fill(m.screen.begin() + 8192, m.screen.begin() + 16192, 0);
  pasteBlock(m, 0, 0, full, PasteAction::Copy);
  for (std::size_t i = 0; i < kScreenBytes; ++i) {
    const bool gap = (i >= 8000 && i < 8192) || i >= 16192;
    ASSERT_EQ(m.screen[i], gap ? (i < 8192 ? 0x11 : 0x22) : original[i]) << i;
  }
}

// Every action, at every position within a byte, for widths that end inside
// a byte, on one, or across several, and across the whole screen: the
// block's pixels combine as the action says and every other pixel, in shared
// bytes or not, keeps its colour.
TEST_F(Blocks, EveryActionTouchesTheBlocksPixelsOnly) {
  const PasteAction actions[] = {PasteAction::Xor, PasteAction::Copy, PasteAction::CopyInverted,
                                 PasteAction::Or, PasteAction::And};
  struct Place {
    int x, width;
  };
  std::vector<Place> places = {{0, 320}, {0, 319}, {1, 319}};
  for (const int width : {1, 2, 3, 4, 5, 7, 13, 41, 70}) {
    for (int x = 100; x < 108; ++x) places.push_back({x, width});
  }
  // Rows long enough for the wide loops, and the bytes left after them.
  for (const int width : {129, 150, 213, 300}) {
    for (int x = 0; x < 4; ++x) places.push_back({x, width});
  }
  for (const PasteAction action : actions) {
    for (const Place& place : places) {
      scramble();
      const ScreenMemory before = m.screen;
      const auto block = randomBlock(place.width, 3);
      pasteBlock(m, place.x, 5, block, action);
      for (int y = 3; y < 10; ++y) {
        for (int px = 0; px < kScreenWidth; ++px) {
          const bool inBlock = px >= place.x && px < place.x + place.width && y >= 5 && y < 8;
          const int d = pixelAt(before, px, y);
          const int want = inBlock ? combine(action, d, blockPixel(block, px - place.x, y - 5)) : d;
          ASSERT_EQ(pixelAt(m.screen, px, y), want)
              << "action " << static_cast<int>(action) << " width " << place.width << " x "
              << place.x << " at " << px << "," << y;
        }
      }
    }
  }
}

// Random places, sizes and actions, many against the right or bottom edge,
// each block in a buffer of just its size: the screen after a paste is the
// screen before with the block's pixels combined pixel by pixel, gap bytes
// and all, and a capture of the same rectangle holds exactly its pixels and
// writes nothing past the block.
TEST_F(Blocks, RandomPastesAndCapturesAgreeWithAPixelByPixelReckoning) {
  const PasteAction actions[] = {PasteAction::Xor, PasteAction::Copy, PasteAction::CopyInverted,
                                 PasteAction::Or, PasteAction::And};
  auto below = [this](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  for (int trial = 0; trial < 500; ++trial) {
    const int width = 1 + below(kScreenWidth);
    const int height = 1 + below(12);
    const int x = below(3) == 0 ? kScreenWidth - width : below(kScreenWidth - width + 1);
    const int y = below(3) == 0 ? kScreenHeight - height : below(kScreenHeight - height + 1);
    const PasteAction action = actions[trial % 5];
    scramble();
    const auto block = randomBlock(width, height);
    expectPasteAsReckoned(x, y, block, action);
    if (HasFatalFailure()) return;

    const std::size_t size = blockBytes(width, height);
    std::vector<std::uint8_t> back(size + 4, 0xEE);
    captureBlock(m, x, y, x + width - 1, y + height - 1, std::span(back).first(size));
    const int rowPixels = 4 * ((width + 3) / 4);
    for (int r = 0; r < height; ++r) {
      for (int i = 0; i < rowPixels; ++i) {
        ASSERT_EQ(blockPixel(back, i, r), i < width ? pixelAt(m.screen, x + i, y + r) : 0)
            << width << " x " << height << " from " << x << "," << y << " pixel " << i << " row "
            << r;
      }
    }
    ASSERT_EQ(std::count(back.begin() + static_cast<std::ptrdiff_t>(size), back.end(), 0xEE), 4);
  }
}

// Full-width rows go along the screen's memory rather than row by row, in
// groups of four rows from wherever a row meets a 64-byte boundary: every
// action, from rows that start at each place within such a boundary, for
// heights too short for a group, with rows before or after the groups, and
// down to the bottom, each block in a buffer of just its size.
TEST_F(Blocks, FullWidthPastesAtAnyRowAndHeightCombineEveryPixel) {
  const PasteAction actions[] = {PasteAction::Xor, PasteAction::Copy, PasteAction::CopyInverted,
                                 PasteAction::Or, PasteAction::And};
  for (const PasteAction action : actions) {
    for (int y = 0; y < 10; ++y) {
      for (const int height : {1, 2, 3, 4, 5, 7, 8, 9, 10, 15, 17, 26, 33, kScreenHeight - y}) {
        scramble();
        expectPasteAsReckoned(0, y, randomBlock(kScreenWidth, height), action);
        if (HasFatalFailure()) return;
      }
    }
  }
}

TEST_F(Blocks, AtTheRightAndBottomEdgesAPasteFitsExactly) {
  scramble();
  const auto block = randomBlock(13, 13);
  pasteBlock(m, 307, 187, block, PasteAction::Copy);
  for (int r = 0; r < 13; ++r) {
    for (int i = 0; i < 13; ++i)
      EXPECT_EQ(pixelAt(m.screen, 307 + i, 187 + r), blockPixel(block, i, r));
  }
  std::vector<std::uint8_t> back(kSmallBlockBytes);
  captureBlock(m, 307, 187, 319, 199, back);
  for (int r = 0; r < 13; ++r) {
    for (int i = 0; i < 13; ++i) EXPECT_EQ(blockPixel(back, i, r), blockPixel(block, i, r));
  }
}

TEST_F(Blocks, XorTwiceAndCopyInvertedTwiceRestoreTheScreen) {
  scramble();
  const ScreenMemory original = m.screen;
  const auto block = randomBlock(41, 33);
  pasteBlock(m, 77, 51, block, PasteAction::Xor);
  EXPECT_NE(m.screen, original);
  pasteBlock(m, 77, 51, block, PasteAction::Xor);
  EXPECT_EQ(m.screen, original);

  // Highlighting a box: capture, paste inverted; again to take it off.
  std::vector<std::uint8_t> work(kWorkBlockBytes);
  for (int pass = 0; pass < 2; ++pass) {
    captureBlock(m, 33, 10, 83, 30, work);
    pasteBlock(m, 33, 10, work, PasteAction::CopyInverted);
    EXPECT_EQ(pass == 1, m.screen == original);
  }
}

TEST_F(Blocks, InvertRecolourAndCopyChangeThePixelsNotTheHeader) {
  // A stamp: pixels 0 and 3 only.
  std::vector<std::uint8_t> stamp(kSmallBlockBytes, 0);
  for (int y = 0; y < 13; ++y) {
    for (int x = 0; x < 13; ++x) putPixel(m.screen, x, y, (x + y) % 3 == 0 ? 3 : 0);
  }
  captureBlock(m, 0, 0, 12, 12, stamp);
  const auto original = stamp;

  auto block = stamp;
  recolourBlock(block, 3);
  EXPECT_EQ(block, original);
  recolourBlock(block, 2);
  for (int r = 0; r < 13; ++r) {
    for (int i = 0; i < 13; ++i) EXPECT_EQ(blockPixel(block, i, r), blockPixel(original, i, r) & 2);
  }
  recolourBlock(block, 0);
  EXPECT_TRUE(std::equal(block.begin(), block.begin() + 4, original.begin()));
  EXPECT_TRUE(std::all_of(block.begin() + 4, block.begin() + 56, [](auto b) { return b == 0; }));

  block = original;
  invertBlockPixels(block);
  EXPECT_TRUE(std::equal(block.begin(), block.begin() + 4, original.begin()));
  for (int r = 0; r < 13; ++r) {
    for (int i = 0; i < 13; ++i) EXPECT_EQ(blockPixel(block, i, r), 3 - blockPixel(original, i, r));
  }
  EXPECT_EQ(block[56], original[56]);  // the buffer past the block is not the block's

  std::vector<std::uint8_t> other(kSmallBlockBytes, 0x99);
  other[0] = 26;  // a 13 x 13 header of its own
  other[1] = 0;
  other[2] = 13;
  other[3] = 0;
  copyBlockPixels(block, other);
  EXPECT_TRUE(std::equal(block.begin(), block.begin() + 56, other.begin()));
  EXPECT_EQ(other[56], 0x99);
}

TEST_F(Blocks, ACaptureThatDoesNotFitIsAnIllegalCallAndChangesNothing) {
  struct Case {
    int x1, y1, x2, y2;
    std::size_t capacity;
  };
  const Case cases[] = {
      {0, 0, 16, 12, kSmallBlockBytes},  // 17 x 13 needs 4 + 13 x 5 = 69
      {0, 0, 12, 14, kSmallBlockBytes},  // 13 x 15 needs 64
      {0, 0, 319, 199, 16003},
      {10, 10, 80, 54, kWorkBlockBytes},  // 71 x 45 needs 4 + 45 x 18 = 814: fits
      {10, 10, 79, 76, kWorkBlockBytes},  // 70 x 67 needs 4 + 67 x 18 = 1210
      {-1, 0, 10, 10, kWorkBlockBytes},   // off the screen
      {0, 0, 10, 200, kWorkBlockBytes},
  };
  scramble();
  for (const Case& c : cases) {
    std::vector<std::uint8_t> buffer(c.capacity, 0xAB);
    const auto left = std::min(c.x1, c.x2), right = std::max(c.x1, c.x2);
    const auto top = std::min(c.y1, c.y2), bottom = std::max(c.y1, c.y2);
    const bool fits = onScreen(left, top) && onScreen(right, bottom) &&
                      blockBytes(right - left + 1, bottom - top + 1) <= c.capacity;
    const VirtualNs start = m.clock.now;
    try {
      captureBlock(m, c.x1, c.y1, c.x2, c.y2, buffer);
      EXPECT_TRUE(fits) << c.x2 << "," << c.y2;
      EXPECT_EQ(m.clock.now - start,
                static_cast<VirtualNs>(right - left + 1) * (bottom - top + 1) * cost::kBlockPixel);
    } catch (const FatalError& e) {
      EXPECT_FALSE(fits) << c.x2 << "," << c.y2;
      EXPECT_EQ(e.code, errc::kIllegalCall);
      EXPECT_FALSE(e.what.empty());
      EXPECT_EQ(buffer, std::vector<std::uint8_t>(c.capacity, 0xAB));
    }
  }
}

TEST_F(Blocks, APasteReachingOffTheScreenIsAnIllegalCallAndChangesNothing) {
  scramble();
  const ScreenMemory before = m.screen;
  const auto block = randomBlock(13, 13);
  const int places[][2] = {{-1, 0}, {0, -1}, {308, 0}, {0, 188}, {320, 200}, {-40000, 5}};
  for (const auto& p : places) {
    try {
      pasteBlock(m, p[0], p[1], block, PasteAction::Xor);
      ADD_FAILURE() << "pasted at " << p[0] << "," << p[1];
    } catch (const FatalError& e) {
      EXPECT_EQ(e.code, errc::kIllegalCall);
    }
  }
  // A header promising more rows than its buffer holds.
  auto cut = block;
  cut.resize(block.size() - 1);
  EXPECT_THROW(pasteBlock(m, 0, 0, cut, PasteAction::Copy), FatalError);
  EXPECT_EQ(m.screen, before);
}

TEST_F(Blocks, PastingChargesForEveryPixelOfTheBlock) {
  const auto block = randomBlock(41, 33);
  const VirtualNs start = m.clock.now;
  pasteBlock(m, 1, 1, block, PasteAction::Or);
  EXPECT_EQ(m.clock.now - start, 41 * 33 * cost::kBlockPixel);
}

}  // namespace
}  // namespace cw
