#pragma once
// PNG files, through libpng: the script host's `png` steps, printed pages
// and exports, the README's pictures and the set authors' contact sheets.
// Files are compressed and record the pixels' shape (the pHYs chunk), so a
// viewer that honours it shows the screen as the old monitor did.
//
// Built as its own library (cw_png), outside the platform library, so that
// a build without libpng (the browser's) can leave it out.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "platform/host.hpp"
#include "platform/screen_memory.hpp"

namespace cw {

// How many times taller than wide one pixel is shown. The old monitor put
// the 320 x 200 screen on a 4:3 tube, so its pixels were 1.2 times taller;
// a page image made at the screen's true shape has square pixels.
inline constexpr double kScreenPixelAspect = 1.2;
inline constexpr double kSquarePixels = 1.0;

// An 8-bit RGB picture: width x height x 3 bytes (red, green, blue), top
// row first.
struct RgbImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// What the screen shows: 320 x 200 pixels in the colours of the colour
// register.
std::vector<std::uint8_t> screenRgb(const ScreenMemory& screen, const Colours& colours);

// A whole PNG file of the picture, with `pixelAspect` (pixel height over
// width, 0.01 to 100) recorded. A picture of at most 256 colours, like
// every screen and page, is stored with a palette. Empty when the picture
// is malformed (its size does not match, or the aspect is out of range).
std::vector<std::uint8_t> encodePng(const RgbImage& image, double pixelAspect);

// Writes encodePng's file; false when it cannot be made or written.
bool writePng(const std::filesystem::path& path, const RgbImage& image, double pixelAspect);

// Writes what the screen shows, at the screen's pixel aspect.
bool writeScreenPng(const std::filesystem::path& path, const ScreenMemory& screen,
                    const Colours& colours);

// A PNG read back as RGB (any colour type; alpha is dropped), with the
// pixel aspect it records (1 when it records none). Empty for a file that
// is not a readable PNG. The tests compare pictures with it.
struct DecodedPng {
  RgbImage image;
  double pixelAspect = kSquarePixels;
};
std::optional<DecodedPng> decodePng(std::span<const std::uint8_t> file);
std::optional<DecodedPng> readPng(const std::filesystem::path& path);

}  // namespace cw
