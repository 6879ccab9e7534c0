#include "platform/png.hpp"

#include <png.h>

#include <array>
#include <cmath>
#include <csetjmp>
#include <fstream>
#include <iterator>
#include <numeric>
#include <unordered_map>

#include "platform/palette.hpp"

// libpng reports errors by longjmp to the setjmp of the function that drives
// it. Jumping over a C++ object that needs destroying is undefined, so each
// driving function builds all its objects before its setjmp and creates none
// after it; the callbacks below never leave a live object behind them.

namespace cw {

namespace {

constexpr double kMinAspect = 0.01, kMaxAspect = 100;
// pHYs gives the aspect as two whole numbers of pixels per unit.
constexpr std::uint32_t kAspectDenominator = 1000;
constexpr png_uint_32 kLargestSide = 16384;

[[noreturn]] void jumpOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignoreWarning(png_structp, png_const_charp) {}

void appendToVector(png_structp png, png_bytep data, std::size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  bool full = false;
  try {
    out->insert(out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    full = true;
  }
  if (full) png_error(png, "out of memory");
}
void flushNothing(png_structp) {}

struct MemoryReader {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
};

void readFromMemory(png_structp png, png_bytep data, std::size_t length) {
  auto* in = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (length > in->bytes.size() - in->at) png_error(png, "file ends early");
  std::copy_n(in->bytes.begin() + static_cast<std::ptrdiff_t>(in->at), length, data);
  in->at += length;
}

// The picture as palette indices, when it has few enough colours: one byte
// an index here, packed to the file's bit depth by libpng.
struct Indexed {
  std::vector<png_color> palette;
  std::vector<std::uint8_t> indices;
  int bitDepth = 8;
};

std::optional<Indexed> indexColours(const RgbImage& image) {
  Indexed out;
  std::unordered_map<std::uint32_t, std::uint8_t> known;
  out.indices.reserve(image.rgb.size() / 3);
  for (std::size_t i = 0; i < image.rgb.size(); i += 3) {
    const png_color c{image.rgb[i], image.rgb[i + 1], image.rgb[i + 2]};
    const std::uint32_t key = std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue;
    auto found = known.find(key);
    if (found == known.end()) {
      if (out.palette.size() == 256) return std::nullopt;
      found = known.emplace(key, static_cast<std::uint8_t>(out.palette.size())).first;
      out.palette.push_back(c);
    }
    out.indices.push_back(found->second);
  }
  const std::size_t n = out.palette.size();
  out.bitDepth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
  return out;
}

// Packs one-byte indices into rows of `bitDepth` bits, leftmost pixel in the
// highest bits, each row on a fresh byte.
std::vector<std::uint8_t> packRows(const Indexed& indexed, int width, int height) {
  const auto perByte = static_cast<std::size_t>(8 / indexed.bitDepth);
  const auto w = static_cast<std::size_t>(width);
  const std::size_t rowBytes = (w + perByte - 1) / perByte;
  std::vector<std::uint8_t> packed(rowBytes * static_cast<std::size_t>(height), 0);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    for (std::size_t x = 0; x < w; ++x) {
      const int shift = 8 - indexed.bitDepth * static_cast<int>(x % perByte + 1);
      packed[y * rowBytes + x / perByte] |=
          static_cast<std::uint8_t>(indexed.indices[y * w + x] << shift);
    }
  }
  return packed;
}

struct Layout {
  std::vector<std::uint8_t> pixels;  // the rows as the file holds them
  std::size_t rowBytes = 0;
  int colourType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  std::vector<png_color> palette;
};

Layout layOut(const RgbImage& image) {
  Layout layout;
  if (auto indexed = indexColours(image)) {
    layout.pixels = packRows(*indexed, image.width, image.height);
    layout.rowBytes = layout.pixels.size() / static_cast<std::size_t>(image.height);
    layout.colourType = PNG_COLOR_TYPE_PALETTE;
    layout.bitDepth = indexed->bitDepth;
    layout.palette = std::move(indexed->palette);
  } else {
    layout.pixels = image.rgb;
    layout.rowBytes = static_cast<std::size_t>(image.width) * 3;
  }
  return layout;
}

std::array<std::uint32_t, 2> pixelsPerUnit(double pixelAspect) {
  // A pixel `a` times taller than wide: `a` times as many pixels per unit
  // across as down.
  auto across = static_cast<std::uint32_t>(std::lround(pixelAspect * kAspectDenominator));
  std::uint32_t down = kAspectDenominator;
  const std::uint32_t common = std::gcd(across, down);
  return {across / common, down / common};
}

// libpng's two structs, destroyed on every way out.
struct WriteStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~WriteStructs() { png_destroy_write_struct(&png, &info); }
};
struct ReadStructs {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~ReadStructs() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Drives libpng over a laid-out picture; false when libpng gives up.
bool encodeInto(std::vector<std::uint8_t>& out, const RgbImage& image, Layout& layout,
                std::vector<png_bytep>& rows, std::array<std::uint32_t, 2> perUnit) {
  WriteStructs s;
  s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOnError, ignoreWarning);
  if (s.png == nullptr) return false;
  s.info = png_create_info_struct(s.png);
  if (s.info == nullptr) return false;
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_set_write_fn(s.png, &out, appendToVector, flushNothing);
  png_set_compression_level(s.png, 9);
  png_set_IHDR(s.png, s.info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), layout.bitDepth, layout.colourType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (layout.colourType == PNG_COLOR_TYPE_PALETTE) {
    png_set_PLTE(s.png, s.info, layout.palette.data(), static_cast<int>(layout.palette.size()));
  }
  png_set_pHYs(s.png, s.info, perUnit[0], perUnit[1], PNG_RESOLUTION_UNKNOWN);
  png_set_rows(s.png, s.info, rows.data());
  png_write_png(s.png, s.info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

// Drives libpng over a file, leaving the picture as 8-bit RGB in `out`;
// false when the file is not a readable PNG.
bool decodeInto(MemoryReader& in, DecodedPng& out) {
  ReadStructs s;
  s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOnError, ignoreWarning);
  if (s.png == nullptr) return false;
  s.info = png_create_info_struct(s.png);
  if (s.info == nullptr) return false;
  if (setjmp(png_jmpbuf(s.png))) return false;
  png_set_read_fn(s.png, &in, readFromMemory);
  // Screens and pages are small; a hostile header must not make libpng
  // reserve gigabytes.
  png_set_user_limits(s.png, kLargestSide, kLargestSide);
  png_read_png(s.png, s.info,
               PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_STRIP_16 | PNG_TRANSFORM_STRIP_ALPHA |
                   PNG_TRANSFORM_GRAY_TO_RGB | PNG_TRANSFORM_PACKING,
               nullptr);
  // From here on libpng reports no more errors, so C++ may allocate again.
  const png_uint_32 width = png_get_image_width(s.png, s.info);
  const png_uint_32 height = png_get_image_height(s.png, s.info);
  const png_bytepp rows = png_get_rows(s.png, s.info);
  out.image.width = static_cast<int>(width);
  out.image.height = static_cast<int>(height);
  out.image.rgb.reserve(std::size_t{width} * height * 3);
  for (png_uint_32 y = 0; y < height; ++y) {
    out.image.rgb.insert(out.image.rgb.end(), rows[y], rows[y] + std::size_t{width} * 3);
  }
  png_uint_32 across = 0, down = 0;
  int unit = 0;
  if (png_get_pHYs(s.png, s.info, &across, &down, &unit) != 0 && across != 0 && down != 0) {
    out.pixelAspect = static_cast<double>(across) / down;
  }
  return true;
}

}  // namespace

std::vector<std::uint8_t> screenRgb(const ScreenMemory& screen, const Colours& colours) {
  std::array<Rgb, 4> shown{};
  for (int v = 0; v < 4; ++v) shown[static_cast<std::size_t>(v)] = rgbOf(v, colours);
  std::vector<std::uint8_t> rgb;
  rgb.reserve(kScreenWidth * kScreenHeight * 3);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const Rgb c = shown[static_cast<std::size_t>(pixelAt(screen, x, y))];
      rgb.insert(rgb.end(), {c.r, c.g, c.b});
    }
  }
  return rgb;
}

std::vector<std::uint8_t> encodePng(const RgbImage& image, double pixelAspect) {
  const bool sized = image.width > 0 && image.height > 0 &&
                     image.rgb.size() == static_cast<std::size_t>(image.width) *
                                             static_cast<std::size_t>(image.height) * 3;
  if (!sized || !(pixelAspect >= kMinAspect && pixelAspect <= kMaxAspect)) return {};
  Layout layout = layOut(image);
  std::vector<png_bytep> rows;
  for (int y = 0; y < image.height; ++y) {
    rows.push_back(layout.pixels.data() + static_cast<std::size_t>(y) * layout.rowBytes);
  }
  std::vector<std::uint8_t> out;
  if (!encodeInto(out, image, layout, rows, pixelsPerUnit(pixelAspect))) return {};
  return out;
}

bool writePng(const std::filesystem::path& path, const RgbImage& image, double pixelAspect) {
  const std::vector<std::uint8_t> png = encodePng(image, pixelAspect);
  if (png.empty()) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  out.close();
  return static_cast<bool>(out);
}

bool writeScreenPng(const std::filesystem::path& path, const ScreenMemory& screen,
                    const Colours& colours) {
  return writePng(path, {kScreenWidth, kScreenHeight, screenRgb(screen, colours)},
                  kScreenPixelAspect);
}

std::optional<DecodedPng> decodePng(std::span<const std::uint8_t> file) {
  MemoryReader in{file};
  DecodedPng out;
  if (!decodeInto(in, out)) return std::nullopt;
  return out;
}

std::optional<DecodedPng> readPng(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  return decodePng(bytes);
}

}  // namespace cw
