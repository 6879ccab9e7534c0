// PNG files through libpng: what is written reads back pixel for pixel with
// its pixel aspect, in the smallest form that holds it, and bad pictures or
// files are refused rather than half written or half read.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/png.hpp"
#include "tests/scenario.hpp"

namespace cw {
namespace {

// A picture of `colours` different colours, cycling along the pixels so
// that every row and both ends of a row see several of them.
RgbImage pictureOf(int width, int height, int colours) {
  RgbImage image{width, height,
                 std::vector<std::uint8_t>(static_cast<std::size_t>(width) *
                                           static_cast<std::size_t>(height) * 3)};
  for (std::size_t i = 0; i < image.rgb.size() / 3; ++i) {
    const std::size_t c = i % static_cast<std::size_t>(colours);
    image.rgb[3 * i] = static_cast<std::uint8_t>(c & 0xFF);
    image.rgb[3 * i + 1] = static_cast<std::uint8_t>(c >> 8);
    image.rgb[3 * i + 2] = 0x40;
  }
  return image;
}

// IHDR's bit depth and colour type, at fixed places after the signature.
int bitDepthOf(const std::vector<std::uint8_t>& png) { return png.at(24); }
int colourTypeOf(const std::vector<std::uint8_t>& png) { return png.at(25); }
constexpr int kTruecolour = 2, kPalette = 3;

struct Shape {
  int width, height, colours;
  int bitDepth, colourType;  // the smallest form that holds the picture
};
void PrintTo(const Shape& s, std::ostream* os) {
  *os << s.width << "x" << s.height << ", " << s.colours << " colours";
}

class PngRoundTrip : public ::testing::TestWithParam<Shape> {};

TEST_P(PngRoundTrip, ReadsBackPixelForPixelInTheSmallestForm) {
  const Shape& s = GetParam();
  const RgbImage image = pictureOf(s.width, s.height, s.colours);
  const std::vector<std::uint8_t> png = encodePng(image, kSquarePixels);
  ASSERT_FALSE(png.empty());
  EXPECT_EQ(bitDepthOf(png), s.bitDepth);
  EXPECT_EQ(colourTypeOf(png), s.colourType);
  const auto back = decodePng(png);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->image.width, s.width);
  EXPECT_EQ(back->image.height, s.height);
  EXPECT_EQ(back->image.rgb, image.rgb);
}

// Widths that do not fill a row's last byte at 1, 2 and 4 bits a pixel, and
// the edges of the palette: 256 colours fit, 257 do not.
INSTANTIATE_TEST_SUITE_P(Shapes, PngRoundTrip,
                         ::testing::Values(Shape{1, 1, 1, 1, kPalette}, Shape{9, 3, 2, 1, kPalette},
                                           Shape{7, 5, 4, 2, kPalette}, Shape{5, 4, 5, 4, kPalette},
                                           Shape{33, 9, 16, 4, kPalette},
                                           Shape{31, 11, 17, 8, kPalette},
                                           Shape{64, 4, 256, 8, kPalette},
                                           Shape{65, 4, 257, 8, kTruecolour}));

TEST(Png, TheScreenIsSmallCompressedAndKeepsItsPixelShape) {
  ScreenMemory screen{};
  putPixel(screen, 0, 0, 1);
  putPixel(screen, 319, 0, 2);
  putPixel(screen, 5, 199, 3);
  for (int x = 0; x < kScreenWidth; ++x) putPixel(screen, x, 100 + x / 7, 3);
  const Colours colours{9, 0};
  const TempDir dir;
  ASSERT_TRUE(writeScreenPng(dir / "s.png", screen, colours));
  EXPECT_LT(std::filesystem::file_size(dir / "s.png"), 2000U);  // raw, 192,000 bytes
  const auto back = readPng(dir / "s.png");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->image.rgb, screenRgb(screen, colours));
  EXPECT_DOUBLE_EQ(back->pixelAspect, 1.2);
}

TEST(Png, RecordsThePixelAspectItIsGiven) {
  const RgbImage image = pictureOf(4, 4, 3);
  for (double aspect : {1.0, 1.2, 0.5, 2.0 / 3.0, 100.0, 0.01}) {
    const auto back = decodePng(encodePng(image, aspect));
    ASSERT_TRUE(back.has_value()) << aspect;
    EXPECT_NEAR(back->pixelAspect, aspect, 1e-3) << aspect;
  }
}

TEST(Png, RefusesAMalformedPicture) {
  const RgbImage good = pictureOf(4, 3, 2);
  RgbImage shortOne = good;
  shortOne.rgb.pop_back();
  const RgbImage cases[] = {shortOne, {0, 3, {}}, {4, -1, {}}, {0, 0, {}}};
  for (const RgbImage& bad : cases) {
    EXPECT_TRUE(encodePng(bad, kSquarePixels).empty()) << bad.width << "x" << bad.height;
  }
  for (double aspect : {0.0, -1.2, 0.001, 101.0, std::nan("")}) {
    EXPECT_TRUE(encodePng(good, aspect).empty()) << aspect;
  }
  const TempDir dir;
  EXPECT_FALSE(writePng(dir.path(), good, kSquarePixels));  // a folder, not a file
  EXPECT_FALSE(writePng(dir / "missing" / "p.png", good, kSquarePixels));
}

TEST(Png, RefusesAFileThatIsNotAWholePng) {
  const std::vector<std::uint8_t> png = encodePng(pictureOf(40, 30, 300), kSquarePixels);
  std::vector<std::uint8_t> cut(png.begin(),
                                png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
  std::vector<std::uint8_t> noise(png.size(), 0x5A);
  std::vector<std::uint8_t> broken = png;
  broken[40] ^= 0xFF;  // inside IHDR or the first chunk after it: a CRC no longer matches
  // A header claiming a picture 100,000 pixels wide, with its CRC right.
  std::vector<std::uint8_t> huge = encodePng(pictureOf(1, 1, 1), kSquarePixels);
  huge[16] = 0x00, huge[17] = 0x01, huge[18] = 0x86, huge[19] = 0xA0;
  const uLong crc = crc32(0, huge.data() + 12, 17);  // IHDR's type and data
  for (int i = 0; i < 4; ++i)
    huge[29 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
  for (const auto& file : {cut, noise, broken, huge, std::vector<std::uint8_t>{}}) {
    EXPECT_FALSE(decodePng(file).has_value()) << file.size() << " bytes";
  }
  EXPECT_FALSE(readPng("/nonexistent/p.png").has_value());
}

}  // namespace
}  // namespace cw
