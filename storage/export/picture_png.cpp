/*
 * Decodes a saved picture's file into screen memory and draws that screen either as a full page or
 * as a smaller averaged thumbnail. Pages leave as PNG bytes with a text chunk spliced in behind
 * the header, holding a checksum of the screen; comparing that chunk later tells whether a PNG
 * still belongs to a screen. The thumbnail path reads a file, shrinks the screen and writes the
 * PNG directly, without the chunk. Errors in a file's content start as DiskError and become
 * runtime_error with the path in front.
 */
#include "storage/export/picture_png.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/outside_text.hpp"
#include "storage/export/replace_file.hpp"

namespace cw {
namespace {

constexpr int kAcross = 5, kDown = 6;  // 320 x 200 pixels 1.2 times taller than wide: 4:3
constexpr int kPageWidth = kScreenWidth * kAcross, kPageHeight = kScreenHeight * kDown;
// A saved picture is 16,512 bytes; anything much larger is none, and is not
// read whole into memory for a thumbnail.
constexpr std::uintmax_t kLargestPictureFile = 64 * 1024;

// Why a file is no picture, in words for a parent.
std::string reason(const DiskError& e) {
  switch (e.code) {
    case errc::kBadFileMode: return "not a saved picture (not a memory-image file)";
    case errc::kInputPastEnd: return "not a saved picture (the file is cut short)";
    case errc::kFileTooBig: return "not a saved picture (more data than a screen holds)";
    default: return errorMessage(e.code);
  }
}

std::vector<std::uint8_t> readSmallFile(const std::filesystem::path& path) {
  // The checks run from cheap to costly: folder, then size, then content. An error from
  // is_directory is passed over because file_size sets ec again and reports it.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw std::runtime_error("a folder, not a picture");
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) throw std::runtime_error("cannot be read (" + ec.message() + ")");
  if (size > kLargestPictureFile) throw std::runtime_error("not a saved picture (too large)");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot be read");
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  if (in.bad()) throw std::runtime_error("cannot be read");
  return bytes;
}

}  // namespace

ScreenMemory screenOfPicture(std::span<const std::uint8_t> file, std::string_view name) {
  const ImageFileView image = parseImageFile(file, name);
  // The screen starts zeroed, so bytes the file does not supply stay 0.
  ScreenMemory screen{};
  // The end of the block is checked before the copy, which has no bound of its own. A block ending
  // exactly at the screen's size is accepted; one byte more throws.
  if (std::size_t{image.offset} + image.data.size() > screen.size()) {
    throw DiskError{errc::kFileTooBig, std::string(name)};
  }
  std::copy(image.data.begin(), image.data.end(), screen.begin() + image.offset);
  return screen;
}

RgbImage pageOfScreen(const ScreenMemory& screen, const Colours& colours) {
  const std::vector<std::uint8_t> shown = screenRgb(screen, colours);
  RgbImage image{kPageWidth, kPageHeight, {}};
  image.rgb.reserve(static_cast<std::size_t>(image.width) * image.height * 3);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Division maps a page pixel back to its screen pixel, 3 bytes each: x 7, y 13 is column 1,
      // row 2, so the offset is (2 * 320 + 1) * 3 = 1923.
      const auto at = static_cast<std::size_t>(((y / kDown) * kScreenWidth + x / kAcross) * 3);
      image.rgb.insert(image.rgb.end(), shown.begin() + at, shown.begin() + at + 3);
    }
  }
  return image;
}

RgbImage thumbnailOf(const ScreenMemory& screen, const Colours& colours, int size) {
  size = std::clamp(size, 1, kPageWidth);
  const std::vector<std::uint8_t> shown = screenRgb(screen, colours);
  // The height never falls to 0: size 128 gives 96 rows, and size 1 gives 1 where the division
  // alone gives 0.
  RgbImage thumb{size, std::max(1, size * 3 / 4), {}};
  thumb.rgb.reserve(static_cast<std::size_t>(thumb.width) * thumb.height * 3);
  // The page pixels [first, last) that output pixel i of n covers.
  const auto span = [](int i, int n, int whole) {
    // Each span starts where the one before it ended, so no page pixel is missed or counted twice.
    // At 128 across, pixel 0 covers [0, 12) and pixel 1 covers [12, 25).
    const int first = i * whole / n;
    return std::pair{first, std::max(first + 1, (i + 1) * whole / n)};
  };
  // How many of the page pixels [first, last) fall in screen pixel `cell`
  // of `per` page pixels: the page is summed a screen pixel at a time.
  const auto overlap = [](int first, int last, int cell, int per) {
    return std::min(last, (cell + 1) * per) - std::max(first, cell * per);
  };
  for (int y = 0; y < thumb.height; ++y) {
    const auto [top, bottom] = span(y, thumb.height, kPageHeight);
    for (int x = 0; x < thumb.width; ++x) {
      const auto [left, right] = span(x, thumb.width, kPageWidth);
      std::array<long, 3> sum{};
      for (int row = top / kDown; row <= (bottom - 1) / kDown; ++row) {
        const long high = overlap(top, bottom, row, kDown);
        for (int column = left / kAcross; column <= (right - 1) / kAcross; ++column) {
          // Each screen pixel is weighted by the page area it shares with the output pixel. For
          // [12, 25) across, columns 2, 3 and 4 share 3, 5 and 5 page pixels, 13 in all.
          const long weight = high * overlap(left, right, column, kAcross);
          const auto at = (static_cast<std::size_t>(row) * kScreenWidth + column) * 3;
          for (std::size_t c = 0; c < 3; ++c) sum[c] += shown[at + c] * weight;
        }
      }
      const long count = static_cast<long>(bottom - top) * (right - left);
      for (const long channel : sum) {
        // Adding half the count rounds to the nearest value. The weights add up to count, so the
        // average stays within 255.
        thumb.rgb.push_back(static_cast<std::uint8_t>((channel + count / 2) / count));
      }
    }
  }
  return thumb;
}

namespace {

constexpr std::string_view kPictureKeyword = "Picture";
// The signature and the header chunk (length, type, 13 bytes, CRC) that
// every PNG starts with; the text chunk goes right after, where a reader
// finds it without reading further.
constexpr std::size_t kAfterHeader = 8 + 4 + 4 + 13 + 4;

// FNV-1a, 64 bits, as 16 hexadecimal digits: a checksum, not a secret.
std::string checksumOf(const ScreenMemory& screen) {
  std::uint64_t h = 14695981039346656037ULL;
  for (const std::uint8_t b : screen) {
    h ^= b;
    h *= 1099511628211ULL;
  }
  // Zero padding keeps the text at 16 digits, with one more byte for the terminator, so the chunk
  // has the same length for every screen.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t n) {
  const std::uint8_t bytes[] = {static_cast<std::uint8_t>(n >> 24),
                                static_cast<std::uint8_t>(n >> 16),
                                static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
  out.insert(out.end(), std::begin(bytes), std::end(bytes));
}

// The tEXt chunk "Picture" with the screen's checksum.
std::vector<std::uint8_t> pictureChunk(const ScreenMemory& screen) {
  std::string body = "tEXt" + std::string(kPictureKeyword);
  body.push_back('\0');
  body += checksumOf(screen);
  std::vector<std::uint8_t> chunk;
  // The length field leaves out the 4 type bytes: 7 for the keyword, 1 for the zero byte and 16
  // digits make 24. The CRC below covers type and data, but not the length.
  putBigEndian(chunk, static_cast<std::uint32_t>(body.size() - 4));
  chunk.insert(chunk.end(), body.begin(), body.end());
  const auto* data = reinterpret_cast<const Bytef*>(body.data());
  putBigEndian(chunk, static_cast<std::uint32_t>(crc32(0, data, static_cast<uInt>(body.size()))));
  return chunk;
}

}  // namespace

std::vector<std::uint8_t> picturePage(const ScreenMemory& screen, const Colours& colours) {
  const std::vector<std::uint8_t> png = encodePng(pageOfScreen(screen, colours), kSquarePixels);
  if (png.size() < kAfterHeader) return {};
  std::vector<std::uint8_t> out = pictureChunk(screen);
  const auto header = png.begin() + static_cast<std::ptrdiff_t>(kAfterHeader);
  // The iterators point into png, so growing out does not invalidate them. The result is the 33
  // header bytes, the text chunk, then the rest of the PNG.
  out.insert(out.begin(), png.begin(), header);
  out.insert(out.end(), header, png.end());
  return out;
}

std::vector<std::uint8_t> pictureCopyOf(const ScreenMemory& screen) {
  return picturePage(screen, kPictureColours);
}

bool pageShows(std::span<const std::uint8_t> png, const ScreenMemory& screen) {
  const std::vector<std::uint8_t> chunk = pictureChunk(screen);
  // The length is tested first so that the comparison cannot run past the end: 33 + 36 = 69 bytes
  // at least. Colours are not part of the chunk, so a page of the same screen in other colours
  // matches too.
  return png.size() >= kAfterHeader + chunk.size() &&
         std::equal(chunk.begin(), chunk.end(), png.begin() + kAfterHeader);
}

ScreenMemory readPictureFile(const std::filesystem::path& path) {
  try {
    return screenOfPicture(readSmallFile(path), path.string());
  } catch (const DiskError& e) {
    throw std::runtime_error(path.string() + ": " + reason(e));
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(path.string() + ": " + e.what());
  }
}

int writeThumbnail(int size, const std::filesystem::path& in, const std::filesystem::path& out,
                   std::ostream& err) {
  ScreenMemory screen{};
  try {
    screen = readPictureFile(in);
  } catch (const std::runtime_error& e) {
    // The message holds the path as given, so it goes through printable only here, where it is
    // shown.
    err << "crayonwhirligig: " << printable(e.what()) << '\n';
    return 1;
  }
  // Written in place: the file manager gives a fresh name and moves the
  // finished thumbnail into its cache itself.
  if (!writePng(out, thumbnailOf(screen, kPictureColours, size), kSquarePixels)) {
    err << "crayonwhirligig: cannot write the thumbnail " << printable(out.string()) << '\n';
    return 1;
  }
  return 0;
}

}  // namespace cw
