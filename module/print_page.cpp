/*
 * Scales the screen up to a page holding one byte for each printer dot. The settings read from the
 * module are taken whole or replaced whole by the built-in ones, so makePage can divide by their
 * dot counts without meeting a zero.
 */
#include "module/print_page.hpp"

#include <algorithm>

namespace cw {
namespace {

constexpr std::array<std::uint8_t, 4> kSettingsMark = {'X', 'L', 'R', '1'};
constexpr std::size_t kSettingsBytes = 38;

// The same patterns as data/xlr.txt: paper, a half grey, a three-quarter
// grey, solid. Sparser greys (an eighth, a quarter) leave a one-pixel line
// as loose dots that all but vanish on paper.
constexpr std::array<std::array<std::uint8_t, 8>, 4> kBuiltInPatterns = {{
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
    {0xEE, 0xBB, 0xEE, 0xBB, 0xEE, 0xBB, 0xEE, 0xBB},
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
}};

// Whole-number products avoid rounding: 10 by 12 passes (60 = 60), 8 by 10 does not (48 against
// 50). The lower bound refuses 0 by 0, which the ratio alone would accept.
bool keepsTheShape(int across, int down) {
  return across >= 1 && across <= kMaxDotsAcross && across * 6 == down * 5;
}

}  // namespace

PrintSettings builtInPrintSettings() {
  PrintSettings s;
  s.patterns = kBuiltInPatterns;
  return s;
}

PrintSettings printSettingsFrom(std::span<const std::uint8_t> lineModule) {
  // The length is tested first, since the mark and the pattern bytes, up to index 37, are read
  // unchecked.
  if (lineModule.size() < kSettingsBytes ||
      !std::equal(kSettingsMark.begin(), kSettingsMark.end(), lineModule.begin())) {
    return builtInPrintSettings();
  }
  PrintSettings s;
  s.dotsAcross = lineModule[4];
  s.dotsDown = lineModule[5];
  if (!keepsTheShape(s.dotsAcross, s.dotsDown)) return builtInPrintSettings();
  for (std::size_t c = 0; c < 4; ++c) {
    for (std::size_t row = 0; row < 8; ++row) s.patterns[c][row] = lineModule[6 + 8 * c + row];
  }
  return s;
}

PageImage makePage(const ScreenMemory& screen, const PrintSettings& settings) {
  PageImage page;
  page.width = kScreenWidth * settings.dotsAcross;
  page.height = kScreenHeight * settings.dotsDown;
  page.dots.assign(static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.height), 0);
  std::size_t at = 0;
  for (int y = 0; y < page.height; ++y) {
    const int screenY = y / settings.dotsDown;
    for (int x = 0; x < page.width; ++x) {
      const int colour = pixelAt(screen, x / settings.dotsAcross, screenY);
      // The pattern is indexed by page position, not by place within the pixel's cell, so it runs
      // unbroken across neighbouring pixels of one colour.
      const std::uint8_t row =
          settings.patterns[static_cast<std::size_t>(colour)][static_cast<std::size_t>(y % 8)];
      // At 5 dots across, x = 9 lies in screen pixel 1 and takes bit 6.
      page.dots[at++] = (row >> (7 - x % 8)) & 1;
    }
  }
  return page;
}

}  // namespace cw
