#pragma once
// PNG files of the screen, written without a library: the image data goes
// into stored (uncompressed) deflate blocks of a zlib stream, so the writer
// is a few dozen lines and its output is exact and reproducible. The
// script host writes its `png` steps with it; the window host and the
// print backend reuse the RGB image and the encoder.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "platform/host.hpp"
#include "platform/screen_memory.hpp"

namespace cw {

// What the screen shows: 320 x 200 pixels, top row first, three bytes
// (red, green, blue) a pixel, in the colours of the colour register.
std::vector<std::uint8_t> screenRgb(const ScreenMemory& screen, const Colours& colours);

// A whole PNG file of an 8-bit RGB image (`rgb` holds width x height x 3
// bytes, top row first).
std::vector<std::uint8_t> encodePng(int width, int height, std::span<const std::uint8_t> rgb);

// The checksums PNG and zlib use, exposed for the tests.
std::uint32_t crc32(std::span<const std::uint8_t> bytes);
std::uint32_t adler32(std::span<const std::uint8_t> bytes);

// Writes what the screen shows as a PNG file; false when the file cannot
// be written.
bool writeScreenPng(const std::filesystem::path& path, const ScreenMemory& screen,
                    const Colours& colours);

}  // namespace cw
