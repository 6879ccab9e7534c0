/*
 * Checks how a drawing replaced by a save is named, moved into the history, thinned out by age and
 * number, and listed again. The first tests call the naming and removal functions on plain lists
 * of names; the others save through a DiskDrive on a temporary folder and then read the disk back.
 * Files are given a chosen modification time because the name in the history is made from it.
 * Tests with a table of disk states empty the data folder before each case but go on with the same
 * drive.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/drive.hpp"
#include "platform/errors.hpp"
#include "platform/history.hpp"
#include "tests/scenario.hpp"

namespace cw {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

constexpr std::time_t kDay = 24 * 60 * 60;
// 2026-12-01 12:00 UTC: a moment the tests' history is measured from.
constexpr std::time_t kNow = 1'796'126'400;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A file that is missing or cannot be opened reads as an empty string, so a comparison with some
// expected text fails instead of throwing.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A `modified` of 0 leaves the file with the time of writing. The folder must exist already, as
// nothing here creates it.
void putFile(const fs::path& path, std::string_view text, std::time_t modified = 0) {
  // The stream is a temporary, closed at the end of this statement. If it were still open below,
  // its late flush could overwrite the time being set.
  std::ofstream(path, std::ios::binary) << text;
  if (modified != 0) {
    fs::last_write_time(path, fs::file_time_type::clock::from_sys(
                                  std::chrono::system_clock::from_time_t(modified)));
  }
}

// A missing folder gives an empty list, because the error goes into `ec` instead of being thrown.
// Directory order is unspecified, so the names are sorted to be comparable.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HistoryNames, TellWhenTheDrawingWasMadeAndCountLaterCopies) {
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  // Months count from 0, so 11 is December.
  tm.tm_mon = 11;
  tm.tm_mday = 17;
  tm.tm_hour = 15;
  tm.tm_min = 4;
  tm.tm_sec = 5;
  // Lets mktime find out whether summer time applies. With 0, a zone that has summer time in
  // December would give a moment whose local name reads an hour later.
  tm.tm_isdst = -1;
  const std::time_t made = std::mktime(&tm);  // local time, as the names are
  EXPECT_EQ(historyName("AUTOSAVE", made), "AUTOSAVE-2026-12-17-150405");
  EXPECT_EQ(historyName("AUTOSAVE", made, 2), "AUTOSAVE-2026-12-17-150405-2");
  EXPECT_EQ(historyName("AUTOSAVE", made, 12), "AUTOSAVE-2026-12-17-150405-12");
}

// The newest 100 and everything from the last 30 days stay, whichever is
// more; names the program did not make are never removed.
TEST(HistoryNames, TheNewestHundredAndTheLastThirtyDaysStay) {
  // `count` names, one every `step` seconds back from `newest`, newest first.
  const auto spaced = [](int count, std::time_t newest, std::time_t step) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(historyName("AUTOSAVE", newest - i * step));
    return names;
  };
  // The lists run from newest to oldest, so the last `n` names are the oldest.
  const auto oldest = [](const std::vector<std::string>& names, std::size_t n) {
    return std::vector<std::string>(names.end() - static_cast<std::ptrdiff_t>(n), names.end());
  };
  // 101 copies of one second, one more than the hundred that stay. They count down from 101 so
  // that the list is newest first like the others, with copy 1 at the back.
  std::vector<std::string> sameSecond;
  for (int copy = 101; copy >= 1; --copy) {
    sameSecond.push_back(historyName("AUTOSAVE", kNow - 400 * kDay, copy));
  }
  // Days 0 to 364 back from kNow. The 30-day rule covers far fewer than 100 of them, so the count
  // decides: 365 - 100 = 265 go.
  const std::vector<std::string> yearOfDays = spaced(365, kNow, kDay);
  const std::vector<std::string> oldDays = spaced(150, kNow - 60 * kDay, kDay);
  const std::vector<std::string> ours = spaced(110, kNow - 400 * kDay, kDay);
  std::vector<std::string> withStrangers = ours;
  // Near misses of the pattern: no time at all, a copy number of 1, a time of five digits, a
  // letter as copy number, and month 13 with a trailing letter. The dated ones are from 1999, so
  // age would not spare them if they were taken for the program's own.
  for (const char* name :
       {"notes.txt", "AUTOSAVE", "AUTOSAVE-1999-01-01-000000-1", "AUTOSAVE-1999-01-01-00000",
        "AUTOSAVE-1999-01-01-000000-x", "AUTOSAVE-1999-13-01-000000x"}) {
    withStrangers.emplace_back(name);
  }
  const struct {
    const char* what;
    std::vector<std::string> names;
    std::vector<std::string> removed;
  } cases[] = {
      {"a drawing a day for a year: the last 100 days stay", yearOfDays, oldest(yearOfDays, 265)},
      {"150 in the last 25 days: all stay", spaced(150, kNow, 4 * 3600), {}},
      {"150 older than 30 days: the newest 100 stay", oldDays, oldest(oldDays, 50)},
      {"fewer than 100, however old: all stay", spaced(20, kNow - 400 * kDay, kDay), {}},
      {"others' names are not counted and never go", withStrangers, oldest(ours, 10)},
      {"copies of one second: the first copy is the oldest", sameSecond, {sameSecond.back()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> removed = historyNamesToRemove(c.names, kNow);
    std::vector<std::string> expected = c.removed;
    // Only which names go is checked, not the order they are returned in.
    std::sort(removed.begin(), removed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(removed, expected);
  }
}

// A data disk folder and the drive on it.
class KeepingSaveTest : public ::testing::Test {
 protected:
  KeepingSaveTest() { drive_.insert(Disk::Data); }
  fs::path data() const { return dir_ / "data"; }
  fs::path history() const { return data() / kHistoryFolder; }
  // Also used to make a second drive on the same folder, which plays another running program.
  DiskDrive makeDrive() const {
    DiskDrive drive({}, data(), {});
    drive.insert(Disk::Data);
    return drive;
  }

  TempDir dir_;
  // Members are initialised in this order: the folder must be made after `dir_` exists and before
  // makeDrive() points a drive at it. The bool is only there to run the call at that moment.
  bool made_ = fs::create_directories(dir_ / "data");
  DiskDrive drive_ = makeDrive();
};

TEST_F(KeepingSaveTest, TheFileReplacedIsKeptUnderItsTimeAndTheSamePictureIsLeftAlone) {
  const std::time_t earlier = kNow - 3 * kDay;
  const std::string kept = historyName("AUTOSAVE", earlier);
  const struct {
    const char* what;
    std::map<std::string, std::string> before;  // data-disk-relative path -> content
    std::vector<std::string> dataAfter;         // the data disk's names after
    std::map<std::string, std::string> historyAfter;
    // A row may leave this out and then expects the plain name.
    std::string savedAs = "AUTOSAVE";
  } cases[] = {
      {"no earlier file", {}, {"AUTOSAVE"}, {}},
      {"an earlier drawing",
       {{"AUTOSAVE", "yesterday"}},
       {".history", "AUTOSAVE"},
       {{kept, "yesterday"}}},
      {"the same picture", {{"AUTOSAVE", "new"}}, {"AUTOSAVE"}, {}},
      {"a name of the history taken",
       {{"AUTOSAVE", "yesterday"}, {".history/" + kept, "older"}},
       {".history", "AUTOSAVE"},
       {{kept, "older"}, {kept + "-2", "yesterday"}}},
      {"an earlier drawing with its making-of and PNG copy, which go with it",
       {{"AUTOSAVE", "yesterday"}, {"autosave.mko", "how"}, {"AUTOSAVE.png", "png"}},
       {".history", "AUTOSAVE"},
       {{kept, "yesterday"}, {kept + ".MKO", "how"}, {kept + ".png", "png"}}},
      {"a making-of a keeping cut short left, beside no kept picture",
       {{"AUTOSAVE", "yesterday"}, {"AUTOSAVE.MKO", "how"}, {".history/" + kept + ".MKO", "how"}},
       {".history", "AUTOSAVE"},
       {{kept, "yesterday"}, {kept + ".MKO", "how"}}},
      {"the child's own picture saved as autosave",
       {{"autosave", "yesterday"}},
       {".history", "AUTOSAVE"},
       {{kept, "yesterday"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(data());
    fs::create_directories(data());
    for (const auto& [name, text] : c.before) {
      // Creates .history for the rows that plant a file there; for plain names the folder exists
      // already.
      fs::create_directories((data() / name).parent_path());
      putFile(data() / name, text, earlier);
    }
    // The name is passed with a dot and trailing blanks, yet the file on the disk must be plain
    // AUTOSAVE.
    const DiskDrive::KeepingSave save = drive_.writeFileKeepingOld("AUTOSAVE.   ", bytesOf("new"));
    EXPECT_EQ(namesIn(data()), c.dataAfter) << "no temporary, no lock file left";
    EXPECT_EQ(contents(data() / "AUTOSAVE"), "new");
    EXPECT_EQ(save.saved.filename(), c.savedAs);
    std::map<std::string, std::string> historyAfter;
    for (const std::string& name : namesIn(history())) {
      historyAfter[name] = contents(history() / name);
    }
    EXPECT_EQ(historyAfter, c.historyAfter);
    // One entry for each drawing kept: a making-of or PNG copy that goes along adds files to the
    // history but no entry here.
    ASSERT_EQ(save.kept.size(), c.historyAfter.empty() ? 0u : 1u);
    if (!save.kept.empty()) {
      EXPECT_EQ(contents(save.kept[0].to), "yesterday");
      EXPECT_EQ(save.kept[0].from.parent_path(), data());
    }
  }
}

// The history must be a folder of the data disk's own: anything else in
// its place stops the save (the program then keeps the drawing in the
// user's own state folder) and the earlier file stays where it was.
TEST_F(KeepingSaveTest, AHistoryThatIsNotAFolderOfTheDiskStopsTheSaveAndKeepsTheOldFile) {
  TempDir outside;
  const struct {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"a link to a folder elsewhere",
       [&] { fs::create_directory_symlink(outside.path(), history()); }},
      {"a file", [&] { putFile(history(), "not a folder"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes a planted link itself and not the folder it points to, so `outside` survives into
    // the next case.
    fs::remove_all(data());
    fs::create_directories(data());
    putFile(data() / "AUTOSAVE", "yesterday");
    c.plant();
    try {
      drive_.writeFileKeepingOld("AUTOSAVE", bytesOf("new"));
      ADD_FAILURE() << "the save went through";
    } catch (const DiskError& e) {
      EXPECT_EQ(e.code, errc::kPathFileAccess);
    }
    EXPECT_EQ(contents(data() / "AUTOSAVE"), "yesterday");
    // The planted link or file must still stand, with no temporary file beside it.
    EXPECT_EQ(namesIn(data()), (std::vector<std::string>{".history", "AUTOSAVE"}));
    EXPECT_TRUE(fs::is_empty(outside.path()));
  }
}

TEST_F(KeepingSaveTest, KeepingOneMoreRemovesOnlyWhatIsOlderThanTheRuleKeeps) {
  fs::create_directories(history());
  // Measured from the real clock, as the save is given no time of its own. A year back, the 30-day
  // rule protects none of these.
  const std::time_t longAgo = std::time(nullptr) - 365 * kDay;
  for (int i = 0; i < 100; ++i) putFile(history() / historyName("AUTOSAVE", longAgo + i), "old");
  putFile(history() / (historyName("AUTOSAVE", longAgo) + ".MKO"), "how the oldest was made");
  putFile(history() / "notes.txt", "a parent's own file");
  putFile(data() / "AUTOSAVE", "yesterday", std::time(nullptr) - kDay);
  drive_.writeFileKeepingOld("AUTOSAVE", bytesOf("new"));
  const std::vector<std::string> names = namesIn(history());
  // The 100 old drawings and the one just kept make 101, so one goes; the 100 left and notes.txt
  // make 101 names.
  EXPECT_EQ(names.size(), 101u);
  EXPECT_EQ(std::count(names.begin(), names.end(), historyName("AUTOSAVE", longAgo)), 0)
      << "the oldest went";
  EXPECT_EQ(std::count(names.begin(), names.end(), historyName("AUTOSAVE", longAgo) + ".MKO"), 0)
      << "its making-of with it";
  EXPECT_EQ(std::count(names.begin(), names.end(), "notes.txt"), 1);
}

// Another copy of the program saving AUTOSAVE on the same folder at any
// step of this one's save: every drawing ends as AUTOSAVE or in the
// history. The other one finds the lock taken and goes on without it, as
// it would after its wait, on renames that cannot replace; on a file system
// without them it must refuse to move a file rather than risk a drawing.
TEST_F(KeepingSaveTest, AnotherProgramSavingAtAnyStepLosesNoDrawing) {
  const struct {
    const char* what;
    int attempt;  // before which of this save's attempts the other one saves
    bool otherHasNoReplaceRename;
    bool otherFails;
  } cases[] = {
      {"before this one puts its file in place", 0, true, false},
      {"after this one kept the earlier file", 1, true, false},
      {"without renames that cannot replace, before", 0, false, true},
      // AUTOSAVE is away in the history then: the other one's new link
      // cannot replace anything either, and is made.
      {"without renames that cannot replace, after keeping", 1, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(data());
    fs::create_directories(data());
    putFile(data() / "AUTOSAVE", "the earlier drawing", kNow);
    DiskDrive other = makeDrive();
    // The other save runs inside this one's callback, so waiting could not free the lock.
    other.setLockWait(0ms);
    other.pretendFileSystem({c.otherHasNoReplaceRename});
    bool otherFailed = false;
    drive_.setBeforePlacing([&](int attempt) {
      // The callback comes before each attempt, and the other program must save just once.
      if (attempt != c.attempt) return;
      try {
        other.writeFileKeepingOld("AUTOSAVE", bytesOf("the other's drawing"));
      } catch (const DiskError& e) {
        otherFailed = true;
        EXPECT_EQ(e.code, errc::kDeviceIoError);
      }
    });
    drive_.writeFileKeepingOld("AUTOSAVE", bytesOf("this one's drawing"));
    // The callback refers to locals of this loop turn, so it must not outlive them.
    drive_.setBeforePlacing({});
    EXPECT_EQ(otherFailed, c.otherFails);
    EXPECT_EQ(contents(data() / "AUTOSAVE"), "this one's drawing");
    std::vector<std::string> kept;
    // Contents are compared, not names: the other's drawing is kept under the time it was written,
    // which the test cannot foretell.
    for (const std::string& name : namesIn(history())) kept.push_back(contents(history() / name));
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> expected{"the earlier drawing"};
    if (!c.otherFails) expected.push_back("the other's drawing");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(namesIn(data()), (std::vector<std::string>{".history", "AUTOSAVE"}));
  }
}

// Holding the lock, a save on a file system without renames that cannot
// replace (a network share, a FAT stick) still keeps the earlier file.
TEST_F(KeepingSaveTest, UnderTheLockAPlainFileSystemKeepsTheEarlierFileToo) {
  putFile(data() / "AUTOSAVE", "yesterday", kNow);
  drive_.pretendFileSystem({false});
  const DiskDrive::KeepingSave save = drive_.writeFileKeepingOld("AUTOSAVE", bytesOf("new"));
  EXPECT_EQ(contents(data() / "AUTOSAVE"), "new");
  ASSERT_EQ(save.kept.size(), 1u);
  EXPECT_EQ(contents(history() / historyName("AUTOSAVE", kNow)), "yesterday");
}

TEST_F(KeepingSaveTest, TheHistoryIsListedOldestFirstWithoutStrangers) {
  fs::create_directories(history());
  const std::vector<std::string> ours{historyName("AUTOSAVE", kNow - kDay),
                                      historyName("AUTOSAVE", kNow),
                                      historyName("AUTOSAVE", kNow, 2)};
  // Written newest first, so that the order of creation cannot pass for the expected one.
  for (auto name = ours.rbegin(); name != ours.rend(); ++name) putFile(history() / *name, "x");
  putFile(history() / "notes.txt", "x");
  // The link and the folder below have well-formed names and must still be left out. The link
  // leads to a real drawing, so following it would list that one twice.
  fs::create_symlink(history() / ours[0], history() / historyName("AUTOSAVE", kNow + 1));
  fs::create_directory(history() / historyName("AUTOSAVE", kNow + 2));
  std::vector<fs::path> expected;
  for (const std::string& name : ours) expected.push_back(history() / name);
  EXPECT_EQ(historyFiles(data()), expected);
  EXPECT_TRUE(historyFiles(dir_ / "nowhere").empty());
}

}  // namespace
}  // namespace cw
