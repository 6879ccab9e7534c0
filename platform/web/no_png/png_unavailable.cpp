// The browser build's stand-in for the PNG writer (platform/png.cpp needs
// libpng, which emscripten has only as a download). Nothing in the browser
// writes PNG files through it: the page makes its downloads and printed
// pages with the canvas. A script's `png` step, run in the page, reports
// that it cannot write its file, as for a full disk.

#include "platform/palette.hpp"
#include "platform/png.hpp"

namespace cw {

std::vector<std::uint8_t> screenRgb(const ScreenMemory& screen, const Colours& colours) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(std::size_t{kScreenWidth} * kScreenHeight * 3);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const Rgb c = rgbOf(pixelAt(screen, x, y), colours);
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
  }
  return rgb;
}

std::vector<std::uint8_t> encodePng(const RgbImage&, double) { return {}; }

bool writePng(const std::filesystem::path&, const RgbImage&, double) { return false; }

bool writeScreenPng(const std::filesystem::path&, const ScreenMemory&, const Colours&) {
  return false;
}

std::optional<DecodedPng> decodePng(std::span<const std::uint8_t>) { return std::nullopt; }

std::optional<DecodedPng> readPng(const std::filesystem::path&) { return std::nullopt; }

}  // namespace cw
