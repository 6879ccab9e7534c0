// A class's shared folder as schools set it up: root:class, set-group-id,
// mode 2770 or 3770 (sticky: no pupil may remove another's file), and two
// pupils of the group with the default umask 022. Each pupil is a child
// process with its own user id, so that the system's own checks decide.
// Needs root to take the pupils' ids; skipped without.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "module/print_page.hpp"
#include "module/printers/printers.hpp"
#include "platform/drive.hpp"
#include "platform/errors.hpp"
#include "platform/file_writes.hpp"
#include "platform/history.hpp"
#include "storage/export/replace_file.hpp"
#include "tests/scenario.hpp"

namespace cw {
namespace {

namespace fs = std::filesystem;

// Ids no account of the test machine is likely to have; none is needed.
constexpr gid_t kClass = 47110;
constexpr uid_t kPupilA = 47111;
constexpr uid_t kPupilB = 47112;

using Bytes = std::vector<std::uint8_t>;

Bytes drawing(char mark) { return Bytes(64, static_cast<std::uint8_t>(mark)); }
std::string named(char mark) { return std::string(64, mark); }
std::string text(const fs::path& file) {
  const Bytes bytes = readFileBytes(file);
  return {bytes.begin(), bytes.end()};
}

// A pipe that all pupils wait on until the parent closes it: the pupils
// then act at the same moment.
struct StartTogether {
  int ends[2] = {-1, -1};
};

// Runs `act` as the pupil, in a child process, which ends with 0 when it
// returned without a DiskError (said on standard error).
pid_t startAsPupil(uid_t pupil, const std::function<void()>& act, StartTogether start = {}) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  const int startTogether = start.ends[0];
  if (start.ends[1] >= 0) ::close(start.ends[1]);
  const gid_t groups[] = {kClass};
  if (::setgroups(1, groups) != 0 || ::setgid(kClass) != 0 || ::setuid(pupil) != 0) ::_exit(3);
  ::umask(022);
  if (startTogether >= 0) {
    char ignored;
    while (::read(startTogether, &ignored, 1) > 0) {
    }
  }
  try {
    act();
  } catch (const DiskError& e) {
    std::cerr << "pupil " << pupil << ": disk error " << e.code << " on " << e.name << '\n';
    ::_exit(1);
  } catch (const PrintFailure& f) {
    std::cerr << "pupil " << pupil << ": " << f.forChild << ' ' << f.detail << '\n';
    ::_exit(1);
  }
  ::_exit(0);
}

bool finished(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool asPupil(uid_t pupil, const std::function<void()>& act) {
  return finished(startAsPupil(pupil, act));
}

DiskDrive driveOn(const fs::path& folder) {
  DiskDrive drive({}, folder, {});
  drive.insert(Disk::Data);
  return drive;
}

void autosave(const fs::path& folder, const Bytes& bytes) {
  driveOn(folder).writeFileKeepingOld("AUTOSAVE", bytes);
}

struct Mode {
  const char* what;
  mode_t mode;
};
void PrintTo(const Mode& m, std::ostream* os) { *os << m.what; }

class SharedFolderTest : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two pupils";
    // The test's own folder lets the pupils through to the class's.
    ::chmod(dir_.path().c_str(), 0755);
    fs::create_directory(shared());
    ASSERT_EQ(::chown(shared().c_str(), 0, kClass), 0);
    ASSERT_EQ(::chmod(shared().c_str(), GetParam().mode), 0);
  }
  fs::path shared() const { return dir_ / "class"; }
  fs::path history() const { return shared() / kHistoryFolder; }

  // Every drawing the disk holds, AUTOSAVE's and the history's.
  std::multiset<std::string> drawingsKept() const {
    std::multiset<std::string> kept;
    if (fs::exists(shared() / "AUTOSAVE")) kept.insert(text(shared() / "AUTOSAVE"));
    for (const fs::path& file : historyFiles(shared())) kept.insert(text(file));
    return kept;
  }

  // What the program made is the class's: its group, and the group's
  // permissions as far as the owner has them.
  void expectEverythingIsTheClasss() const {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(shared())) {
      struct stat st {};
      ASSERT_EQ(::lstat(e.path().c_str(), &st), 0);
      SCOPED_TRACE(e.path().string());
      EXPECT_EQ(st.st_gid, kClass);
      const mode_t wanted = S_ISDIR(st.st_mode) ? (S_IRWXG | S_ISGID) : (S_IRGRP | S_IWGRP);
      EXPECT_EQ(st.st_mode & wanted, wanted) << std::oct << st.st_mode;
    }
  }

  TempDir dir_;
};

TEST_P(SharedFolderTest, EachPupilsCloseKeepsTheOtherPupilsDrawing) {
  ASSERT_TRUE(asPupil(kPupilA, [&] { autosave(shared(), drawing('a')); }));
  ASSERT_TRUE(asPupil(kPupilB, [&] { autosave(shared(), drawing('b')); }));
  ASSERT_TRUE(asPupil(kPupilA, [&] { autosave(shared(), drawing('c')); }));
  EXPECT_EQ(text(shared() / "AUTOSAVE"), named('c'));
  EXPECT_EQ(drawingsKept(), (std::multiset<std::string>{named('a'), named('b'), named('c')}));
  expectEverythingIsTheClasss();
  // The history is the class's to tidy: never sticky.
  struct stat st {};
  ASSERT_EQ(::stat(history().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & S_ISVTX, 0u);
}

// The making-of and the PNG copy beside AUTOSAVE follow it into the
// history, as copies where they are another pupil's, and the next save
// writes its own over them.
TEST_P(SharedFolderTest, WhatIsKeptBesideAutosaveIsKeptWithIt) {
  const auto closeWith = [&](char mark) {
    autosave(shared(), drawing(mark));
    driveOn(shared()).writeFile("AUTOSAVE.MKO", drawing(mark));
    if (!replaceFile(shared() / "AUTOSAVE.png", drawing(mark)).empty()) {
      throw DiskError{70, "AUTOSAVE.png"};
    }
  };
  ASSERT_TRUE(asPupil(kPupilA, [&] { closeWith('a'); }));
  ASSERT_TRUE(asPupil(kPupilB, [&] { closeWith('b'); }));
  const std::vector<fs::path> kept = historyFiles(shared());
  ASSERT_EQ(kept.size(), 1u);
  for (const char* ending : {"", ".MKO", ".png"}) {
    SCOPED_TRACE(ending);
    EXPECT_EQ(text(kept[0].string() + ending), named('a'));
    EXPECT_EQ(text(shared() / (std::string("AUTOSAVE") + ending)), named('b'));
  }
  expectEverythingIsTheClasss();
}

TEST_P(SharedFolderTest, APupilSavesOverAnotherPupilsPictureOfTheSameTitle) {
  ASSERT_TRUE(asPupil(kPupilA, [&] { driveOn(shared()).writeFile("CAT", drawing('a')); }));
  ASSERT_TRUE(asPupil(kPupilB, [&] { driveOn(shared()).writeFile("CAT", drawing('b')); }));
  EXPECT_EQ(text(shared() / "CAT"), named('b'));
  expectEverythingIsTheClasss();
}

// A program that ended while it held the lock leaves its file behind,
// another pupil's: the next pupil still takes the lock, which a save over
// another pupil's AUTOSAVE in a sticky folder needs.
TEST_P(SharedFolderTest, ALockFileAnotherPupilLeftBehindIsTakenAll) {
  ASSERT_TRUE(asPupil(kPupilA, [&] {
    autosave(shared(), drawing('a'));
    const DataDiskLock lock(shared(), std::chrono::milliseconds(0));
    if (!lock.held()) throw DiskError{57, "lock"};
    ::_exit(0);  // as a program that died: the lock file stays
  }));
  ASSERT_TRUE(fs::exists(shared() / ".cw-autosave-lock"));
  ASSERT_TRUE(asPupil(kPupilB, [&] { autosave(shared(), drawing('b')); }));
  EXPECT_EQ(drawingsKept(), (std::multiset<std::string>{named('a'), named('b')}));
}

// The bell rings: a class closes at once, several times over.
TEST_P(SharedFolderTest, PupilsClosingAtTheSameMomentLoseNoDrawing) {
  std::multiset<std::string> closed;
  for (char round = 0; round < 6; ++round) {
    StartTogether start;
    ASSERT_EQ(::pipe(start.ends), 0);
    std::vector<pid_t> pupils;
    for (const uid_t pupil : {kPupilA, kPupilB}) {
      const char mark = static_cast<char>('a' + 2 * round + (pupil == kPupilB));
      const Bytes mine = drawing(mark);
      closed.insert(named(mark));
      pupils.push_back(startAsPupil(
          pupil, [&, mine] { autosave(shared(), mine); }, start));
    }
    ::close(start.ends[0]);
    ::close(start.ends[1]);
    for (const pid_t pid : pupils) EXPECT_TRUE(finished(pid));
  }
  EXPECT_EQ(drawingsKept(), closed);
  expectEverythingIsTheClasss();
}

// A pupil's own folder (data-disk = /srv/class/$USER) and the prints
// folder inside the disk, made by one pupil, take the other's work too.
TEST_P(SharedFolderTest, FoldersOnePupilMakesTakeTheOtherPupilsFilesToo) {
  const fs::path own = shared() / "pupil-a" / "pictures";
  const fs::path prints = printsFolderOf(shared());
  const auto print = [&] {
    ScreenMemory screen{};
    FilePrinter(prints).print(makePage(screen, builtInPrintSettings()));
  };
  ASSERT_TRUE(asPupil(kPupilA, [&] {
    if (makeSharedFolders(own)) throw DiskError{70, own.string()};
    print();
  }));
  ASSERT_TRUE(asPupil(kPupilB, [&] {
    driveOn(own).writeFile("CAT", drawing('b'));
    print();
  }));
  EXPECT_EQ(text(own / "CAT"), named('b'));
  EXPECT_TRUE(fs::exists(prints / "print-0002.png"));
  expectEverythingIsTheClasss();
}

INSTANTIATE_TEST_SUITE_P(Modes, SharedFolderTest,
                         ::testing::Values(Mode{"setgid", 02770}, Mode{"setgid_sticky", 03770}),
                         [](const auto& param) { return std::string(param.param.what); });

}  // namespace
}  // namespace cw
