// The set author's tool, make_disks --sheet: every shipped set passes it,
// and a broken set gets every fault named with its line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/scenario.hpp"

namespace cw {
namespace {

namespace fs = std::filesystem;

// Runs the make_disks program on picture sets and judges it by its exit code, its standard error
// and the PNG it leaves behind. The tests start the tool through sheet(), and the sets come either
// from the built disks, listed by setFilesOn(), or from small files written into a temporary
// folder. The exit codes tell the outcomes apart: 0 for a good set, 1 for a set that is faulty or
// cannot be read, 2 for wrong arguments. Error texts are mostly compared whole, so a change of
// wording in the tool must be made here too.
std::string lowerCase(std::string s) {
  // The lambda takes unsigned char because tolower is undefined for a negative char other than
  // EOF.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The picture sets on a built disk: every .stm file but the list of sets.
std::vector<fs::path> setFilesOn(const fs::path& disk) {
  std::vector<fs::path> sets;
  // A folder that is not there gives an empty list instead of an exception from the iterator, so
  // the caller decides whether that is a failure.
  if (!fs::is_directory(disk)) return sets;
  for (const fs::directory_entry& entry : fs::directory_iterator(disk)) {
    const std::string name = lowerCase(entry.path().filename().string());
    if (entry.is_regular_file() && entry.path().extension() == ".stm" && name != "names.stm")
      sets.push_back(entry.path());
  }
  // A directory iterator has no fixed order; sorting keeps the order of the runs the same
  // everywhere.
  std::sort(sets.begin(), sets.end());
  return sets;
}

ProcessResult sheet(const std::vector<std::string>& args) {
  std::vector<std::string> all{"--sheet"};
  all.insert(all.end(), args.begin(), args.end());
  BinaryRun run;
  run.binary = CW_MAKE_DISKS;
  return runBinary(all, run);
}

bool isPng(const fs::path& path) {
  const std::vector<std::uint8_t> bytes = readFileBytes(path);
  // The size test comes first, so the indexes are in range, and it also refuses a file that holds
  // no more than the eight signature bytes.
  return bytes.size() > 8 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G';
}

TEST(SetSheet, EveryShippedSetFitsItsBoxesAndDraws) {
  std::vector<fs::path> sets = setFilesOn(CW_BUILT_PROGRAM_DISK);
  // Without this an empty program disk would pass with nothing checked. The add-on disk has no
  // such check.
  ASSERT_FALSE(sets.empty()) << "no set on the program disk";
  const std::vector<fs::path> addOn = setFilesOn(CW_BUILT_ADDON_DISK);
  sets.insert(sets.end(), addOn.begin(), addOn.end());
  TempDir dir;
  for (const fs::path& set : sets) {
    SCOPED_TRACE(set.string());
    const fs::path png = dir / (set.stem().string() + ".png");
    const ProcessResult r = sheet({set.string(), png.string()});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.standardError, "");
    EXPECT_TRUE(isPng(png));
  }
}

// The same faults with each kind of line end: the line numbers must not
// depend on it.
class SetSheetFaults : public ::testing::TestWithParam<std::string> {};

TEST_P(SetSheetFaults, AreEachNamedWithTheirLine) {
  const std::string& end = GetParam();
  TempDir dir;
  writeTextFile(dir / "bad.stm", "r5u5" + end + "r5X" + end + end + "r40" + end + "bu5" + end +
                                     "r0" + end + "r1,R1" + end);
  const ProcessResult r = sheet({(dir / "bad.stm").string(), (dir / "bad.png").string()});
  const std::string set = (dir / "bad.stm").string();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(
      r.standardError,
      set + ":2: picture 1: \"X\" at character 3 where a move letter (u d l r e f g h) belongs\n" +
          set +
          ":4: picture 2: the picture reaches x 0..40, y 0..0 from its origin; it must "
          "stay within x -6..34, y -30..2\n" +
          set + ":5: picture 3: a picture that draws nothing\n" + set +
          ":6: picture 4: a count of 0 at character 2\n" + set +
          ":7: picture 6: \"R\" at character 1 where a move letter (u d l r e f g h) belongs\n");
  EXPECT_TRUE(isPng(dir / "bad.png")) << "the sheet is drawn all the same, to see the faults";
}

// GoogleTest allows only letters, digits and underscores in these names, so the line ends cannot
// name themselves.
INSTANTIATE_TEST_SUITE_P(LineEnds, SetSheetFaults, ::testing::Values("\n", "\r\n", "\r"),
                         [](const auto& c) {
                           return c.param == "\n" ? "LF" : c.param == "\r" ? "CR" : "CRLF";
                         });

struct WholeSetCase {
  const char* name;
  std::string file;
  // Starts with a blank when the fault belongs to the whole set, or with a line number when it
  // belongs to one line.
  std::string error;  // after "SET:"
};

class SetSheetWholeSet : public ::testing::TestWithParam<WholeSetCase> {};

TEST_P(SetSheetWholeSet, IsRefusedWithItsReason) {
  TempDir dir;
  writeTextFile(dir / "set.stm", GetParam().file);
  const ProcessResult r = sheet({(dir / "set.stm").string(), (dir / "set.png").string()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.standardError, (dir / "set.stm").string() + ":" + GetParam().error + "\n");
}

std::string repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetSheetWholeSet,
    ::testing::Values(WholeSetCase{"Empty", "\r\n  \r\n", " no pictures"},
                      WholeSetCase{"TooMany", repeated("r1\r\n", 82),
                                   " 82 pictures; a set holds at most 81"},
                      // The program's reader keeps 255 characters, which would be a good
                      // picture: the tool must not be fooled by the cut.
                      WholeSetCase{"TooLong", "\r\n" + repeated("r1", 150) + "\r\n",
                                   "2: picture 0: a picture holds at most 255 characters"},
                      WholeSetCase{"TooLongQuoted", "\"" + repeated("r1", 150) + "\"\r\n",
                                   "1: picture 0: a picture holds at most 255 characters"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(SetSheet, WrongArgumentsAndAMissingSetAreRefused) {
  TempDir dir;
  writeTextFile(dir / "one.stm", "r5\r\n");
  const std::string set = (dir / "one.stm").string(), png = (dir / "one.png").string();
  EXPECT_EQ(sheet({}).exitCode, 2);
  EXPECT_EQ(sheet({set, png, "--factor", "12"}).exitCode, 2);
  EXPECT_EQ(sheet({set, png, "--zoom"}).exitCode, 2);
  EXPECT_EQ(sheet({set, png, "--page", "2"}).exitCode, 2);
  // Must come before the good run below, which writes this same file.
  EXPECT_FALSE(fs::exists(png));
  const ProcessResult missing = sheet({(dir / "none.stm").string(), png});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.standardError.find("cannot be read"), std::string::npos);
  // The accepted counterparts of the refusals above: factor 11 against 12, and page 1 against 2
  // for a set of one picture.
  EXPECT_EQ(sheet({set, png, "--page", "1", "--factor", "11"}).exitCode, 0);
  EXPECT_TRUE(isPng(png));
}

}  // namespace
}  // namespace cw
