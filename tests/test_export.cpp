/*
 * Runs the program itself with --export against throwaway folders and judges it from outside, by
 * its exit code, its two output streams and the PNG files it leaves. The first test mixes readable
 * and unreadable files on one data disk, so it also shows that a bad file does not stop the good
 * ones. The second checks that a missing data disk and a bad option value end with different exit
 * codes.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/files.hpp"
#include "platform/palette.hpp"
#include "platform/png.hpp"
#include "tests/scenario.hpp"

namespace cw {
namespace {

// A picture with a band of each pixel value across its top rows.
ScreenMemory bands() {
  ScreenMemory s{};
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) putPixel(s, x, y, x / 80);
  }
  return s;
}

TEST(Export, EverySavedPictureBecomesAPngAndUnreadableFilesAreNamed) {
  TempDir data, out;
  auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    writeTextFile(data / name, std::string(bytes.begin(), bytes.end()));
  };
  write("CAT", screenImageFile(bands()));
  write("dog", screenImageFile(ScreenMemory{}));
  write("JUNK", std::vector<std::uint8_t>(100, 'j'));
  std::vector<std::uint8_t> cut = screenImageFile(ScreenMemory{});
  // 900 bytes keep the header whole, so the file passes for a picture and is then found too short,
  // which gives another message than JUNK does.
  cut.resize(900);
  write("SHORT", cut);
  // A name with an extension is no saved picture, so no PNG may appear for it.
  write("SET1.STM", {'A', '\n'});

  const ProcessResult r =
      runBinary({"--export", out.path().string(), "--data-disk", data.path().string(),
                 "--export-palette", "0", "--export-background", "1"});
  EXPECT_EQ(r.exitCode, 1) << "two files could not be read";
  EXPECT_NE(r.standardError.find("JUNK: not exported: not a saved picture (not a memory-image"),
            std::string::npos)
      << r.standardError;
  EXPECT_NE(r.standardError.find("SHORT: not exported: not a saved picture (the file is cut"),
            std::string::npos)
      << r.standardError;
  EXPECT_NE(r.standardOutput.find("CAT -> "), std::string::npos) << r.standardOutput;
  EXPECT_FALSE(std::filesystem::exists(out / "SET1.STM.png"));
  EXPECT_FALSE(std::filesystem::exists(out / "JUNK.png"));

  const auto dog = readPng(out / "DOG.png");
  ASSERT_TRUE(dog);
  const auto cat = readPng(out / "CAT.png");
  ASSERT_TRUE(cat);
  EXPECT_EQ(cat->image.width, 1600);
  EXPECT_EQ(cat->image.height, 1200);
  EXPECT_DOUBLE_EQ(cat->pixelAspect, 1.0);
  // Must match the options passed above: background 1, palette 0.
  const Colours chosen{1, 0};
  for (int v = 0; v < 4; ++v) {
    SCOPED_TRACE(v);
    // Three bytes a dot, in row 10. A band is 80 pixels or 400 dots wide and 200 lands in its
    // middle: v = 2 gives 3 * 17000 = 51000.
    const std::size_t at = 3 * static_cast<std::size_t>(10 * 1600 + 400 * v + 200);
    const Rgb want = rgbOf(v, chosen);
    EXPECT_EQ((Rgb{cat->image.rgb[at], cat->image.rgb[at + 1], cat->image.rgb[at + 2]}), want);
  }
}

TEST(Export, AMissingDataDiskOrABadOptionFails) {
  TempDir out;
  const ProcessResult missing =
      runBinary({"--export", out.path().string(), "--data-disk", (out / "none").string()});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.standardError.find("cannot read the data disk"), std::string::npos)
      << missing.standardError;
  EXPECT_FALSE(std::filesystem::exists(out / "none")) << "an export makes no data disk";
  const ProcessResult bad = runBinary({"--export", out.path().string(), "--export-palette", "2"});
  EXPECT_EQ(bad.exitCode, 2);
}

}  // namespace
}  // namespace cw
