/*
 * Tests the way from a saved picture to PNG at two levels: the thumbnail and picture-reading
 * functions called directly, and the real binary run with --thumbnail, with a saving script and
 * with a start picture. One small drawing with known colours at known places serves as input for
 * nearly all of it, so single pixels can be checked after scaling, saving or loading. The tests
 * share no state: each that needs files makes its own temporary folders, and where one run feeds
 * the next, as the save feeds the export, the earlier exit code is asserted first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/drive.hpp"
#include "platform/files.hpp"
#include "platform/palette.hpp"
#include "platform/png.hpp"
#include "storage/export/picture_png.hpp"
#include "tests/scenario.hpp"
#include "tests/shell_fixture.hpp"
#include "tests/test_pad_fixture.hpp"

namespace cw {
namespace {

namespace fs = std::filesystem;

// The left half in pixel value 3, and one line of value 3 down column 240.
ScreenMemory halfAndLine() {
  // Everything not drawn below stays at pixel value 0, the black the thumbnail test expects right
  // of the middle.
  ScreenMemory s{};
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth / 2; ++x) putPixel(s, x, y, 3);
    // Column 240 lies in the right half, so the line has background on both sides.
    putPixel(s, 240, y, 3);
  }
  return s;
}

Rgb rgbAt(const RgbImage& image, int x, int y) {
  // Rows follow each other with three bytes a pixel: in an image 128 wide, (10, 50) starts at byte
  // (50 * 128 + 10) * 3 = 19230. The caller must keep x and y inside the image.
  const auto at = (static_cast<std::size_t>(y) * image.width + x) * 3;
  return {image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]};
}

TEST(Thumbnail, IsFourToThreeOfTheSizeAskedForAndKeepsThinLines) {
  struct Case {
    int size, width, height;
  };
  // The small sizes pin the rounding: 3 gives 2.25 rows, kept as 2, and 1 gives 0.75, which must
  // still be one row and not an empty image.
  for (const Case c : {Case{128, 128, 96}, Case{256, 256, 192}, Case{1024, 1024, 768},
                       Case{1600, 1600, 1200}, Case{3, 3, 2}, Case{1, 1, 1}}) {
    SCOPED_TRACE(c.size);
    const RgbImage thumb = thumbnailOf(halfAndLine(), kPictureColours, c.size);
    EXPECT_EQ(thumb.width, c.width);
    EXPECT_EQ(thumb.height, c.height);
    EXPECT_EQ(thumb.rgb.size(), static_cast<std::size_t>(c.width) * c.height * 3);
  }
  const RgbImage thumb = thumbnailOf(halfAndLine(), kPictureColours, 128);
  const Rgb white = rgbOf(3, kPictureColours), black = rgbOf(0, kPictureColours);
  // At 128 wide a thumbnail pixel spans 2.5 columns, so x 10 falls well inside the left half and x
  // 110 starts at column 275, clear of the line.
  EXPECT_EQ(rgbAt(thumb, 10, 50), white);
  EXPECT_EQ(rgbAt(thumb, 110, 50), black);
  // Column 240 of 320 is a fifth of thumbnail pixel 96's width: a faint line.
  const Rgb line = rgbAt(thumb, 96, 50);
  // Strictly between the two colours: taking a single source pixel would give pure black or pure
  // white and fail one of these checks.
  EXPECT_GT(line.r, black.r);
  EXPECT_LT(line.r, white.r);
}

TEST(PictureFile, IsReadAsTheProgramLoadsItOrRefusedInWords) {
  const TempDir dir;
  const auto write = [&](const std::string& name, std::vector<std::uint8_t> bytes) {
    // Built from a range, the string keeps zero bytes that would end a C string early.
    writeTextFile(dir / name, std::string(bytes.begin(), bytes.end()));
    return dir / name;
  };
  EXPECT_EQ(readPictureFile(write("CAT", screenImageFile(halfAndLine()))), halfAndLine());
  std::vector<std::uint8_t> cut = screenImageFile(halfAndLine());
  // The start of the file stays intact, so the refusal must come from the missing rest, unlike the
  // TEXT case.
  cut.resize(900);
  std::vector<std::uint8_t> huge(100'000, 0xFD);
  struct Case {
    fs::path path;
    std::string why;
  };
  for (const Case& c :
       {Case{write("SHORT", cut), "not a saved picture (the file is cut short)"},
        Case{write("TEXT", {'h', 'i'}), "not a saved picture (not a memory-image"},
        Case{write("HUGE", huge), "not a saved picture (too large)"},
        Case{dir.path(), "a folder, not a picture"}, Case{dir / "NONE", "cannot be read"}}) {
    SCOPED_TRACE(c.path);
    try {
      readPictureFile(c.path);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      // Searching backwards from position 0 matches only at the start, so the message must begin
      // with path and reason but may go on after them.
      EXPECT_EQ(std::string(e.what()).rfind(c.path.string() + ": " + c.why, 0), 0U) << e.what();
    }
  }
}

TEST(ThumbnailInTheBinary, WritesThePngOrSaysWhyNot) {
  const TempDir dir;
  const std::vector<std::uint8_t> picture = screenImageFile(halfAndLine());
  writeTextFile(dir / "CAT", std::string(picture.begin(), picture.end()));
  writeTextFile(dir / "notes", "not a picture\n");

  const ProcessResult good =
      runBinary({"--thumbnail", "256", (dir / "CAT").string(), (dir / "cat.png").string()});
  EXPECT_EQ(good.exitCode, 0) << good.standardError;
  const auto thumb = readPng(dir / "cat.png");
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->image.width, 256);
  EXPECT_EQ(thumb->image.height, 192);
  EXPECT_EQ(rgbAt(thumb->image, 20, 100), rgbOf(3, kPictureColours));

  const ProcessResult bad =
      runBinary({"--thumbnail", "256", (dir / "notes").string(), (dir / "notes.png").string()});
  // A file that is no picture ends with 1, while a wrong command line, as below, ends with 2.
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.standardError.find("notes: not a saved picture"), std::string::npos)
      << bad.standardError;
  EXPECT_FALSE(fs::exists(dir / "notes.png"));

  const ProcessResult oneFile = runBinary({"--thumbnail", "256", (dir / "CAT").string()});
  EXPECT_EQ(oneFile.exitCode, 2);
  EXPECT_NE(oneFile.standardError.find("--thumbnail N needs two files"), std::string::npos)
      << oneFile.standardError;
}

// A dot drawn and saved as CAT from the file menu, then the run's end keeps
// AUTOSAVE: the script a child's session makes.
std::string saveCatScript() {
  using namespace shelltest;
  using namespace padtest;
  const std::string openFileMenu = "click bottom\nwait 3000\n";
  return calibrated() + toolAt(2, 200, 120) + click() + flip() +
         stickAt(cellPickX(10), cellPickY(10)) + "wait 50\n" + openFileMenu +
         "key 3\nwait 300\nkey CAT\nwait 300\nkey <Enter>\nwait 3000\nkey k\nwait 3000\n"
         "key k\nwait 3000\n";
}

TEST(PictureCopies, AreWrittenBesideEverySaveAsTheExportAndNeverListed) {
  const TempDir dir, exported;
  writeTextFile(dir / "save.script", saveCatScript());
  const ProcessResult r = runBinary({"--script", (dir / "save.script").string(), "--data-disk",
                                     (dir / "data").string(), "--mute"});
  ASSERT_EQ(r.exitCode, 0) << r.standardError;
  for (const char* name : {"CAT", "AUTOSAVE"}) {
    SCOPED_TRACE(name);
    const auto copy = readPng(dir / "data" / (std::string(name) + ".png"));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->image.width, 1600);
    EXPECT_EQ(copy->image.height, 1200);
  }
  ASSERT_EQ(
      runBinary({"--export", exported.path().string(), "--data-disk", (dir / "data").string()})
          .exitCode,
      0);
  // Compared byte for byte, so copy and export must agree in their encoding as well as their
  // pixels.
  EXPECT_EQ(readFileBytes(dir / "data" / "CAT.png"), readFileBytes(exported / "CAT.png"));

  // The child's listing (and --export) see the pictures only.
  DiskDrive drive({}, dir / "data", {});
  drive.insert(Disk::Data);
  // The comparison also fixes the order, AUTOSAVE before CAT.
  EXPECT_EQ(drive.list("*.   "), (std::vector<std::string>{"AUTOSAVE", "CAT"}));

  const TempDir none;
  writeTextFile(none / "settings", "png-copies = no\n");
  const ProcessResult off =
      runBinary({"--script", (dir / "save.script").string(), "--data-disk",
                 (none / "data").string(), "--settings", (none / "settings").string()});
  ASSERT_EQ(off.exitCode, 0) << off.standardError;
  // Without the saved picture, the missing copies below would prove nothing.
  EXPECT_TRUE(fs::exists(none / "data" / "CAT"));
  EXPECT_FALSE(fs::exists(none / "data" / "CAT.png"));
  EXPECT_FALSE(fs::exists(none / "data" / "AUTOSAVE.png"));
}

TEST(StartPicture, IsOnThePadAfterTheCalibration) {
  using namespace shelltest;
  using namespace padtest;
  const TempDir dir;
  const std::vector<std::uint8_t> picture = screenImageFile(halfAndLine());
  // HOUSE lies outside the data disk's folder, so it can reach the pad only through the path on
  // the command line.
  writeTextFile(dir / "HOUSE", std::string(picture.begin(), picture.end()));
  writeTextFile(dir / "open.script", calibrated() + flip() + dumpTo(dir / "pad.dump"));
  const ProcessResult r = runBinary({"--script", (dir / "open.script").string(), "--data-disk",
                                     (dir / "data").string(), (dir / "HOUSE").string()});
  ASSERT_EQ(r.exitCode, 0) << r.standardError;
  const ScreenMemory pad = readDump(dir / "pad.dump");
  // The star stands at the lower right corner; the rest is the picture.
  int differing = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      // Each differing pixel adds one; counting leaves room for the star, which an exact
      // comparison would not.
      differing += pixelAt(pad, x, y) != pixelAt(halfAndLine(), x, y);
    }
  }
  EXPECT_LT(differing, 60) << "no more than the star";
  EXPECT_EQ(pixelAt(pad, 10, 10), 3);
  EXPECT_EQ(pixelAt(pad, 240, 20), 3);

  const ProcessResult notOne = runBinary({"--script", (dir / "open.script").string(), "--data-disk",
                                          (dir / "data").string(), (dir / "open.script").string()});
  EXPECT_EQ(notOne.exitCode, 2);
  EXPECT_NE(notOne.standardError.find("cannot start with the picture " +
                                      (dir / "open.script").string() + ": not a saved picture"),
            std::string::npos)
      << notOne.standardError;
}

}  // namespace
}  // namespace cw
