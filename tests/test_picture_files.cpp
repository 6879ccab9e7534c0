// A saved picture's making-of and PNG copy as a family meets them with the
// real program: a picture opened from the file manager, a save under the
// title AUTOSAVE, a making-of of a newer version, PNG copies switched off,
// and companions that a cut-short save left behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/history.hpp"
#include "storage/export/picture_png.hpp"
#include "storage/making_of/making_of.hpp"
#include "storage/making_of/making_of_file.hpp"
#include "tests/saving_scripts.hpp"
#include "tests/scenario.hpp"

namespace cw {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using saving::box;
using saving::fileChoice;
using saving::kCalibrate;

const std::string kYesterday = kCalibrate + box(60, 100, 150, 170) + fileChoice('3', "CAT");
const std::string kDrawnOn = kCalibrate + fileChoice('2', "CAT") + box(200, 20, 250, 70);

// The real program on the script, with the data disk and more arguments;
// the event log comes back in the result's standard error.
ProcessResult run(const fs::path& disk, const std::string& script,
                  std::vector<std::string> more = {}) {
  TempDir dir;
  writeTextFile(dir / "script", script + "wait 500\n");
  std::vector<std::string> args{"--script", (dir / "script").string(), "--data-disk",
                                disk.string()};
  args.insert(args.end(), more.begin(), more.end());
  ProcessResult r = runBinary(args);
  EXPECT_EQ(r.exitCode, 0) << r.standardError;
  return r;
}

// A picture with its making-of and its copy, as files of a folder.
struct Trio {
  Bytes picture, makingOf, copy;
  static Trio of(const fs::path& file) {
    return {readFileBytes(file), readFileBytes(file.string() + ".MKO"),
            readFileBytes(file.string() + ".png")};
  }
  void put(const fs::path& file) const {
    const auto write = [](const fs::path& path, const Bytes& bytes) {
      if (!bytes.empty()) writeTextFile(path, std::string(bytes.begin(), bytes.end()));
    };
    write(file, picture);
    write(file.string() + ".MKO", makingOf);
    write(file.string() + ".png", copy);
  }
  friend bool operator==(const Trio&, const Trio&) = default;
};

// CAT as yesterday left it, and as today's drawing on it left it.
class PictureFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    TempDir disk;
    run(disk.path(), kYesterday);
    yesterday_ = Trio::of(disk / "CAT");
    run(disk.path(), kDrawnOn + fileChoice('3', "CAT"));
    today_ = Trio::of(disk / "CAT");
  }
  static const Trio& yesterday() { return yesterday_; }
  static const Trio& today() { return today_; }

  // The one history entry of the disk's CAT.
  static Trio keptCat(const fs::path& disk) {
    std::vector<fs::path> cats;
    for (const fs::path& p : historyFiles(disk)) {
      if (p.filename().string().starts_with("CAT-")) cats.push_back(p);
    }
    EXPECT_EQ(cats.size(), 1u);
    return cats.empty() ? Trio{} : Trio::of(cats.front());
  }

 private:
  static inline Trio yesterday_, today_;
};

TEST_F(PictureFilesTest, TheSameTrioComesFromTheSameRunAndTodaysStoryHoldsYesterdays) {
  ASSERT_FALSE(yesterday().makingOf.empty());
  ASSERT_FALSE(yesterday().copy.empty());
  const MakingOf story = decodeMakingOf(today().makingOf);
  EXPECT_TRUE(makingOfPassesThrough(story, screenOfPicture(yesterday().picture, "CAT")));
  EXPECT_EQ(today().copy, pictureCopyOf(screenOfPicture(today().picture, "CAT")));
  EXPECT_TRUE(pageShows(today().copy, story.shown));
  EXPECT_FALSE(pageShows(yesterday().copy, story.shown));
}

// Opened the way the file manager opens it, a picture goes on with its
// making-of as a load from the file menu does.
TEST_F(PictureFilesTest, APictureOpenedFromTheFileManagerKeepsItsMakingOf) {
  TempDir opened, disk;
  yesterday().put(opened / "CAT");
  ProcessResult r =
      runBinary({"--script",
                 [&] {
                   writeTextFile(opened / "script", kCalibrate + box(200, 20, 250, 70) +
                                                        fileChoice('3', "DOG") + "wait 500\n");
                   return (opened / "script").string();
                 }(),
                 "--data-disk", disk.path().string(), (opened / "CAT").string()});
  ASSERT_EQ(r.exitCode, 0) << r.standardError;
  const MakingOf dog = decodeMakingOf(readFileBytes(disk / "DOG.MKO"));
  // Yesterday's strokes, frame for frame, then today's.
  const std::vector<MakingOfFrame> cat = decodeMakingOf(yesterday().makingOf).frames;
  ASSERT_GT(dog.frames.size(), cat.size());
  EXPECT_TRUE(std::equal(cat.begin(), cat.end(), dog.frames.begin()));
  EXPECT_EQ(dog.shown, savedScreen(disk / "DOG"));
}

// Every save that replaces a drawing keeps it first, with what was beside
// it: a picture saved under the title AUTOSAVE replaces the AUTOSAVE of the
// last close, which must not vanish.
TEST_F(PictureFilesTest, ASaveUnderTheTitleAutosaveKeepsTheAutosaveItReplaces) {
  TempDir disk;
  run(disk.path(), kCalibrate + box(60, 100, 150, 170));  // closed: AUTOSAVE
  const Trio lastClose = Trio::of(disk / "AUTOSAVE");
  run(disk.path(), kCalibrate + box(200, 20, 250, 70) + fileChoice('3', "AUTOSAVE"));
  const std::vector<fs::path> kept = historyFiles(disk.path());
  ASSERT_EQ(kept.size(), 1u) << "the close after it saved the same picture: nothing more";
  EXPECT_EQ(Trio::of(kept.front()), lastClose);
  EXPECT_NE(Trio::of(disk / "AUTOSAVE").picture, lastClose.picture);
}

// A making-of of a newer version is never replaced: it goes into the
// history beside the picture it belongs to, whether the picture changed
// or not, and the event log says so.
TEST_F(PictureFilesTest, ANewerVersionsMakingOfIsKeptBesideItsPictureAndTheLogSaysSo) {
  const Bytes newer{'C', 'W', 'M', 'O', 2, 0x78, 0x9C, 0x03, 0x00};
  const struct {
    const char* what;
    std::string script;
  } cases[] = {
      {"drawn on and saved", kDrawnOn + fileChoice('3', "CAT")},
      {"saved unchanged", kCalibrate + fileChoice('2', "CAT") + fileChoice('3', "CAT")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir disk;
    Trio there = yesterday();
    there.makingOf = newer;
    there.put(disk / "CAT");
    const ProcessResult r = run(disk.path(), c.script);
    const Trio kept = keptCat(disk.path());
    EXPECT_EQ(kept.picture, yesterday().picture);
    EXPECT_EQ(kept.makingOf, newer);
    EXPECT_NE(r.standardError.find("making-of " + (disk / "CAT.MKO").string() +
                                   " not replaced (made by a newer version of the program "
                                   "(format 2)): kept as "),
              std::string::npos)
        << r.standardError;
    const MakingOf now = decodeMakingOf(readFileBytes(disk / "CAT.MKO"));
    EXPECT_EQ(now.shown, savedScreen(disk / "CAT"));
  }
  SCOPED_TRACE("beside no picture (a parent took it away)");
  TempDir disk;
  Trio{{}, newer, {}}.put(disk / "CAT");
  run(disk.path(), kCalibrate + box(200, 20, 250, 70) + fileChoice('3', "CAT"));
  EXPECT_TRUE(fs::exists(disk / "CAT"));
  EXPECT_EQ(readFileBytes(disk / "CAT.MKO"), newer);
}

// With PNG copies off, no TITLE.png is left showing another drawing: the
// one there goes, into the history with the picture it shows when that is
// kept.
TEST_F(PictureFilesTest, WithPngCopiesOffASaveLeavesNoCopyOfAnotherDrawing) {
  const struct {
    const char* what;
    std::string script;
    bool pictureKept;
  } cases[] = {
      {"drawn on and saved", kDrawnOn + fileChoice('3', "CAT"), true},
      {"saved unchanged", kCalibrate + fileChoice('2', "CAT") + fileChoice('3', "CAT"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir disk;
    yesterday().put(disk / "CAT");
    run(disk.path(), c.script, {"--png-copies=no"});
    EXPECT_FALSE(fs::exists(disk / "CAT.png"));
    EXPECT_FALSE(fs::exists(disk / "AUTOSAVE.png"));
    if (c.pictureKept) {
      EXPECT_EQ(keptCat(disk.path()), yesterday());
    }
  }
}

// What a save cut short can leave (the making-of or the copy of today
// beside yesterday's picture, or yesterday's copy beside today's) is
// mended when the picture is listed or loaded, and played up to the
// picture by an export; a newer version's making-of is left alone.
TEST_F(PictureFilesTest, CompanionsACutShortSaveLeftAreMendedOnListingAndLoading) {
  const Bytes newer{'C', 'W', 'M', 'O', 2, 1, 2, 3};
  const auto mixed = [](const Trio& picture, const Bytes& makingOf, const Bytes& copy) {
    return Trio{picture.picture, makingOf, copy};
  };
  const struct {
    const char* what;
    Trio before, after;
  } cases[] = {
      {"today's making-of beside yesterday's picture",
       mixed(yesterday(), today().makingOf, yesterday().copy), yesterday()},
      {"yesterday's copy beside today's picture",
       mixed(today(), today().makingOf, yesterday().copy), today()},
      {"a newer version's making-of, the copy of another", mixed(yesterday(), newer, today().copy),
       mixed(yesterday(), newer, yesterday().copy)},
  };
  const struct {
    const char* how;
    std::string script;
  } ways[] = {
      {"listed", kCalibrate + fileChoice('4')},
      {"loaded", kCalibrate + fileChoice('2', "CAT")},
  };
  for (const auto& c : cases) {
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(c.what) + ", " + way.how);
      TempDir disk;
      c.before.put(disk / "CAT");
      run(disk.path(), way.script);
      EXPECT_EQ(Trio::of(disk / "CAT"), c.after);
    }
    SCOPED_TRACE(std::string(c.what) + ", exported");
    TempDir disk, out;
    c.before.put(disk / "CAT");
    const ProcessResult r =
        runBinary({"--export", out.path().string(), "--data-disk", disk.path().string()});
    const bool playable = c.before.makingOf != newer;
    EXPECT_EQ(r.exitCode, playable ? 0 : 1) << r.standardError;
    EXPECT_EQ(fs::exists(out / "CAT.gif"), playable);
    EXPECT_EQ(Trio::of(disk / "CAT"), c.before) << "an export only reads the data disk";
  }
}

}  // namespace
}  // namespace cw
