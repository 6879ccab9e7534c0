/*
 * Checks the disk drive, which stands in for diskettes by mapping short capital names onto host
 * folders, through real files in a temporary folder. The table tests feed names, patterns and host
 * error numbers straight to functions that need no disk. The fixture tests plant files behind the
 * drive's back, call its read, write and list operations, then look at the host folder to see what
 * really happened. Those tests start with the data disk inserted, and a test that changes disks
 * must insert the next one before it touches a file there. Failures are compared as disk error
 * numbers, with 0 standing for success.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/drive.hpp"
#include "platform/errors.hpp"
#include "tests/disk_errors.hpp"

namespace cw {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Three empty disk folders under a fresh temporary folder, removed after.
class DriveTest : public ::testing::Test {
 protected:
  // The process number and a random number together keep test runs that go on at the same time out
  // of one another's folders. The data disk is inserted last, so the tests find in data() what the
  // drive does unless they insert another disk.
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("cw-drive-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(std::random_device{}()));
    for (const char* disk : {"program", "data", "addon"}) fs::create_directories(root_ / disk);
    drive_ = DiskDrive(root_ / "program", root_ / "data", root_ / "addon");
    drive_.insert(Disk::Data);
  }
  void TearDown() override {
    // Passing an error code picks the form of remove_all that reports a failure there instead of
    // throwing, so a cleanup problem cannot escape from TearDown.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  fs::path data() const { return root_ / "data"; }
  // Writes past the drive, so a test can plant spellings the drive would change or refuse. The
  // stream is a temporary and closes at the end of the statement, so the text is on disk before
  // the next line runs.
  void putHostFile(const std::string& hostName, std::string_view text) const {
    std::ofstream(data() / hostName, std::ios::binary) << text;
  }
  // A file that cannot be opened reads as empty text, so comparing with non-empty text also proves
  // that the file exists.
  std::string hostFile(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The host gives directory entries in no set order, hence the sort. Dot files are included,
  // which is how a leftover temporary would show up.
  std::vector<std::string> hostNames() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
  DiskDrive drive_;
};

// Blanks at the end of the base or the extension are dropped before the parts are joined: "cat
// .stm" gives CAT.STM. When the extension is then empty its dot goes too, so "CAT.   " and "CAT"
// name the same file.
TEST(DriveNames, ValidNamesBecomeCapitalEightThreeNames) {
  const struct {
    const char* name;
    const char* canonical;
  } cases[] = {
      {"cat", "CAT"},
      {"CAT.   ", "CAT"},
      {"CAT.", "CAT"},
      {"set1.stm", "SET1.STM"},
      {"ABCDEFGH.XYZ", "ABCDEFGH.XYZ"},
      {"who?", "WHO?"},
      {"a:b_c", "A:B_C"},
      {"cat  .stm", "CAT.STM"},
      {"x.A", "X.A"},
      {"12345678", "12345678"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DiskDrive::canonicalName(c.name), c.canonical) << c.name;
  }
}

TEST(DriveNames, NamesThatCannotBePlainFilesOfTheFolderAreError64) {
  // These are std::string and not char pointers because one name holds a zero byte: built with
  // length 3 it stays A, zero, B, where a pointer would end at "A" and be a valid name.
  const std::string cases[] = {
      "",
      "..",
      ".",
      "../x",
      "x/..",
      "a/b",
      "a\\b",
      "/etc",
      "TOOLONGNAME",
      "A.B.C",
      "A.ABCD",
      ".hidden",
      "A B",
      " CAT",
      "CAT\t",
      "A\x01",
      "A\x7F",
      "\xC3\xA9",
      "*.STM",
      "C*",
      "   .   ",
      "CAT.\x1B",
      std::string("A\0B", 3),
      "\n",
  };
  for (const std::string& name : cases) {
    try {
      DiskDrive::canonicalName(name);
      ADD_FAILURE() << "accepted \"" << name << "\"";
    } catch (const DiskError& e) {
      EXPECT_EQ(e.code, errc::kBadFileName) << name;
      // The error carries the name exactly as the caller gave it, not a trimmed or capital form.
      EXPECT_EQ(e.name, name);
    }
  }
}

// Base and extension are matched one against the other, so "*" and "*.   " ask for an empty
// extension and miss SET1.STM, while "*.*" takes CAT as well. A question mark in a pattern stands
// for exactly one character: "C?T" fits CAT but neither CT nor COAT. In a file name it is an
// ordinary character, so WHO? needs four of them.
TEST(DriveNames, PatternsMatchBaseAndExtensionApart) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.   ", "CAT", true},   {"*.   ", "SET1.STM", false}, {"*", "CAT", true},
      {"*", "SET1.STM", false}, {"*.stm", "SET1.STM", true},  {"*.STM", "SET1.ST", false},
      {"*.*", "CAT", true},     {"*.*", "SET1.STM", true},    {"C?T", "CAT", true},
      {"C?T", "CT", false},     {"C?T", "COAT", false},       {"C*T", "COAT", true},
      {"C*T", "CATS", false},   {"*A*", "BANANA", true},      {"S*.S?M", "SET1.STM", true},
      {"???", "WHO?", false},   {"????", "WHO?", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DiskDrive::matchesPattern(c.pattern, c.name), c.matches)
        << c.pattern << " ~ " << c.name;
  }
  // A malformed pattern is an error in itself, even against a name that is valid, and is not
  // treated as a pattern that matches nothing.
  for (const char* bad : {"", "../*", "*.*.*", "*/x", ".*"}) {
    EXPECT_THROW(DiskDrive::matchesPattern(bad, "CAT"), DiskError) << bad;
  }
}

// Several host errors share one disk error: a full disk and a used-up quota both read as disk
// full, and a read-only file system, denied access and a forbidden operation all read as write
// protected.
TEST(DriveErrors, HostErrorsMapToTheDiskErrorNumbers) {
  const struct {
    int error;
    int code;
  } cases[] = {
      {ENOENT, errc::kFileNotFound},   {ENOSPC, errc::kDiskFull},
      {EDQUOT, errc::kDiskFull},       {EROFS, errc::kWriteProtected},
      {EACCES, errc::kWriteProtected}, {EPERM, errc::kWriteProtected},
      {EIO, errc::kDeviceIoError},     {EISDIR, errc::kDeviceIoError},
  };
  for (const auto& c : cases) EXPECT_EQ(diskErrorFromErrno(c.error), c.code) << c.error;
}

TEST_F(DriveTest, LookupIgnoresLetterCase) {
  for (const char* spelling : {"CAT", "Cat", "cat"}) {
    // The content is the spelling itself, so the comparison below also tells which host file was
    // read. The file is removed before the next spelling; otherwise a host that tells letter case
    // apart would hold several files for one name.
    putHostFile(spelling, spelling);
    for (const char* asked : {"cat", "CAT", "cAt.   "}) {
      EXPECT_EQ(drive_.readFile(asked), bytesOf(spelling)) << spelling << " as " << asked;
    }
    fs::remove(data() / spelling);
  }
}

// The names asked for below are valid, so the failure comes from the kind or the spelling of the
// host file. CAT is not found because the host file is "cat.", with a dot the drive does not
// overlook. An ordinary open of the FIFO for reading would wait for a writer, so it has to be
// ruled out without one.
TEST_F(DriveTest, HostFilesThatAreNotPlainEightThreeFilesAreInvisible) {
  const fs::path outside = root_ / "secret";
  std::ofstream(outside) << "outside";
  fs::create_symlink(outside, data() / "LINK");
  fs::create_directory(data() / "DIR");
  ::mkfifo((data() / "FIFO").c_str(), 0600);
  putHostFile("cat.", "trailing dot");
  putHostFile("toolongname", "long");
  putHostFile("a b", "blank");
  putHostFile(".cw-save-abc123", "left over");

  EXPECT_EQ(drive_.list("*.*"), std::vector<std::string>{});
  for (const char* name : {"LINK", "DIR", "FIFO", "CAT"}) {
    EXPECT_EQ(errorOf([&] { drive_.readFile(name); }), errc::kFileNotFound) << name;
  }
  // Saving under the link's name replaces the link, never what it points at.
  drive_.writeFile("link", bytesOf("new"));
  EXPECT_EQ(hostFile(outside), "outside");
  EXPECT_EQ(drive_.readFile("LINK"), bytesOf("new"));
}

TEST_F(DriveTest, ABadNameTouchesNothing) {
  for (const char* name : {"../escape", "a/b", "..", "A.B.C"}) {
    EXPECT_EQ(errorOf([&] { drive_.writeFile(name, bytesOf("x")); }), errc::kBadFileName);
    EXPECT_EQ(errorOf([&] { drive_.readFile(name); }), errc::kBadFileName);
  }
  EXPECT_TRUE(hostNames().empty());
  // From the data folder "../escape" would land directly in the root, so that is where a name that
  // slipped through would leave its file.
  EXPECT_FALSE(fs::exists(root_ / "escape"));
}

// A new file is created under its canonical name, but a save that finds a match in another letter
// case goes into that file, so DOG does not appear beside Dog.
TEST_F(DriveTest, NewFilesTakeTheCapitalNameAndReplacingKeepsTheHostSpelling) {
  drive_.writeFile("cat.   ", bytesOf("one"));
  drive_.writeFile("set1.stm", bytesOf("two"));
  EXPECT_EQ(hostNames(), (std::vector<std::string>{"CAT", "SET1.STM"}));

  putHostFile("Dog", "old");
  drive_.writeFile("DOG", bytesOf("new"));
  EXPECT_EQ(hostNames(), (std::vector<std::string>{"CAT", "Dog", "SET1.STM"}));
  EXPECT_EQ(hostFile(data() / "Dog"), "new");
  EXPECT_EQ(drive_.hostPath("dog"), data() / "Dog");
}

TEST_F(DriveTest, AFailedSaveLeavesTheEarlierFileWholeAndNoTemporary) {
  const struct {
    DriveFault::When when;
    int code;
  } cases[] = {
      {DriveFault::When::Write, errc::kDiskFull},
      {DriveFault::When::Write, errc::kDeviceIoError},
      {DriveFault::When::Rename, errc::kWriteProtected},
  };
  // Both length and content differ from the earlier text, so a save that had got part of the way
  // would show in the comparison.
  const Bytes big(16512, 0x55);
  for (const auto& c : cases) {
    // Also resets the file after the previous case, whose last step saved the big picture over it.
    putHostFile("CAT", "the earlier picture");
    // The count of 1 makes just the next matching step fail, which lets the second save of the
    // same case succeed.
    drive_.injectFault({c.when, c.code, 1});
    try {
      drive_.writeFile("cat", big);
      ADD_FAILURE() << "the save did not fail";
    } catch (const DiskError& e) {
      EXPECT_EQ(e.code, c.code);
      // The error names the file as the caller spelled it, although the host file is CAT.
      EXPECT_EQ(e.name, "cat");
    }
    EXPECT_EQ(hostFile(data() / "CAT"), "the earlier picture");
    EXPECT_EQ(hostNames(), std::vector<std::string>{"CAT"});
    drive_.writeFile("cat", big);  // the fault has cleared
    EXPECT_EQ(drive_.readFile("CAT"), big);
  }
}

// A count of 2 fails two reads and lets the third through; -1 does not run out. A fault belongs to
// one kind of operation, so a lasting List fault leaves reading alone.
TEST_F(DriveTest, AFaultLastsItsCountOrForever) {
  putHostFile("CAT", "x");
  drive_.injectFault({DriveFault::When::Read, errc::kDiskNotReady, 2});
  EXPECT_EQ(errorOf([&] { drive_.readFile("CAT"); }), errc::kDiskNotReady);
  EXPECT_EQ(errorOf([&] { drive_.readFile("CAT"); }), errc::kDiskNotReady);
  EXPECT_EQ(errorOf([&] { drive_.readFile("CAT"); }), 0);

  drive_.injectFault({DriveFault::When::List, errc::kDeviceIoError, -1});
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(errorOf([&] { drive_.list("*.*"); }), errc::kDeviceIoError);
  }
  EXPECT_EQ(errorOf([&] { drive_.readFile("CAT"); }), 0);  // other operations go on
}

// An interrupted save's temporary is removed the next time the disk is
// used; a fresh one (a save under way in another copy of the program) and
// files that only look like one stay.
TEST_F(DriveTest, OpeningADiskRemovesStaleTemporariesOfItsOwnPatternOnly) {
  struct Planted {
    const char* name;
    bool old;
    bool removed;
  };
  // A stale temporary has the prefix and then six small letters or digits. The near misses are one
  // character short, one too long, in capitals, or without the leading dot, and they stay however
  // old they are.
  const Planted planted[] = {
      {".cw-save-a1b2c3", true, true},   {".cw-save-zz9999", true, true},
      {".cw-save-fresh1", false, false},  // a save under way right now
      {".cw-save-abc12", true, false},   {".cw-save-ABC123", true, false},
      {".cw-save-abc1234", true, false}, {"cw-save-abc123", true, false},
      {".cw-save-linkto", true, false},  // a link, not a file the drive made
  };
  putHostFile("CAT", "x");
  std::vector<std::string> expected = {"CAT"};
  for (const Planted& p : planted) {
    const fs::path path = data() / p.name;
    if (std::string_view(p.name) == ".cw-save-linkto") {
      fs::create_symlink(data() / "CAT", path);
    } else {
      putHostFile(p.name, "half a picture");
    }
    if (p.old) {
      // Leaves the access time as it is and puts the modification time 3600 seconds back. The flag
      // in the call below ages the link itself; without it the time of CAT would change instead.
      const timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
    if (!p.removed) expected.emplace_back(p.name);
  }
  // This listing is the use of the disk that sets off the removal, so it must come before the host
  // folder is examined. The files that stay are still left out of the list.
  EXPECT_EQ(drive_.list("*.*"), std::vector<std::string>{"CAT"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(hostNames(), expected);
}

// Putting a new file in place by renaming needs write permission on the folder, not on the old
// file, so the old file's own permission has to be respected separately. The refused save leaves
// no temporary either.
TEST_F(DriveTest, AReadOnlyFileIsWriteProtected) {
  putHostFile("CAT", "keep me");
  fs::permissions(data() / "CAT", fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(errorOf([&] { drive_.writeFile("CAT", bytesOf("lost")); }), errc::kWriteProtected);
  EXPECT_EQ(hostFile(data() / "CAT"), "keep me");
  EXPECT_EQ(hostNames(), std::vector<std::string>{"CAT"});
}

TEST_F(DriveTest, AMissingFileIs53AndAMissingDiskFolderIs71) {
  EXPECT_EQ(errorOf([&] { drive_.readFile("NOSUCH"); }), errc::kFileNotFound);

  fs::remove_all(data());
  EXPECT_EQ(errorOf([&] { drive_.readFile("CAT"); }), errc::kDiskNotReady);
  EXPECT_EQ(errorOf([&] { drive_.writeFile("CAT", bytesOf("x")); }), errc::kDiskNotReady);
  EXPECT_EQ(errorOf([&] { drive_.list("*.*"); }), errc::kDiskNotReady);
  // The failed save must not bring the missing folder back, or a disk that is away would turn into
  // an empty one.
  EXPECT_FALSE(fs::exists(data()));

  // A drive built without folders answers in the same way as one whose folder has gone.
  DiskDrive empty;
  EXPECT_EQ(errorOf([&] { empty.readFile("CAT"); }), errc::kDiskNotReady);
}

TEST_F(DriveTest, EachDiskIsItsOwnFolder) {
  drive_.insert(Disk::AddOn);
  drive_.writeFile("NAMES.stm", bytesOf("add-on"));
  drive_.insert(Disk::Program);
  EXPECT_EQ(errorOf([&] { drive_.readFile("NAMES.STM"); }), errc::kFileNotFound);
  drive_.insert(Disk::AddOn);
  EXPECT_EQ(drive_.readFile("names.stm"), bytesOf("add-on"));
  EXPECT_TRUE(fs::exists(root_ / "addon" / "NAMES.STM"));
}

TEST_F(DriveTest, ListingIsCapitalSortedByBaseThenExtensionAndOncePerName) {
  // "a" and "A" are one name to the drive and are listed once. Sorting by base first puts A.Z
  // before A-B; comparing whole strings would reverse them, as the hyphen comes before the dot in
  // ASCII.
  for (const char* name : {"b", "A.Z", "A-B", "a", "A", "zz.stm"}) putHostFile(name, "");
  EXPECT_EQ(drive_.list("*.*"), (std::vector<std::string>{"A", "A.Z", "A-B", "B", "ZZ.STM"}));
  EXPECT_EQ(drive_.list("*.   "), (std::vector<std::string>{"A", "A-B", "B"}));
  EXPECT_EQ(drive_.list("*.stm"), std::vector<std::string>{"ZZ.STM"});
  EXPECT_TRUE(drive_.list("Q*").empty());
  EXPECT_EQ(errorOf([&] { drive_.list("../*"); }), errc::kBadFileName);
}

TEST_F(DriveTest, AnOversizedHostFileIsRefusedNotRead) {
  putHostFile("HUGE", "");
  // One byte over the limit is the smallest size that must be refused. Resizing sets the length
  // without the test having to write that much data.
  fs::resize_file(data() / "HUGE", kMaxDiskFileBytes + 1);
  EXPECT_EQ(errorOf([&] { drive_.readFile("HUGE"); }), errc::kFileTooBig);
}

}  // namespace
}  // namespace cw
