// The real program saving as a class does: several closing at once on one
// shared folder, two children saving the same title, the power cut at any
// moment of a save. Every file on the disk is compared with what the same
// runs leave on their own: a picture, its making-of and its PNG copy always
// belong together, and no drawing is ever lost.
//
// Each test runs a few rounds; CW_SAVE_ROUNDS asks for more (tools/check.sh
// runs a few hundred).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/files.hpp"
#include "platform/history.hpp"
#include "storage/export/picture_png.hpp"
#include "storage/making_of/making_of_file.hpp"
#include "tests/saving_scripts.hpp"
#include "tests/scenario.hpp"

namespace cw {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

int rounds(int usual) {
  const char* asked = std::getenv("CW_SAVE_ROUNDS");
  return asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : usual;
}

using saving::box;
using saving::fileChoice;
using saving::kCalibrate;

// The i-th child's own drawing: a box of its own place.
std::string drawing(int i) { return box(20 + 40 * i, 30 + 20 * i, 60 + 40 * i, 180); }

fs::path writeScript(const TempDir& dir, const std::string& name, const std::string& text) {
  const fs::path path = dir / name;
  writeTextFile(path, text + "wait 500\n");
  return path;
}

std::vector<std::string> runArgs(const fs::path& script, const fs::path& disk) {
  return {"--script", script.string(), "--data-disk", disk.string(), "--log", "/dev/null"};
}

// ---- What a data disk holds ---------------------------------------------------

// A picture with what is beside it (empty: nothing).
struct Trio {
  Bytes picture, makingOf, copy;
  friend auto operator<=>(const Trio&, const Trio&) = default;
};

struct DiskContents {
  std::vector<Trio> trios;          // on the disk and in its history, sorted
  std::vector<std::string> faults;  // companions that do not fit, strays
};

bool isCompanion(const std::string& name) {
  return name.ends_with(".MKO") || name.ends_with(".png");
}

// Why the companions do not fit the picture; empty when they do.
std::string misfit(const Trio& t) {
  const ScreenMemory screen = screenOfPicture(t.picture, "picture");
  if (!t.makingOf.empty()) {
    try {
      if (decodeMakingOf(t.makingOf).shown != screen) return "a making-of of another picture";
    } catch (const MakingOfError& e) {
      return "a making-of refused: " + e.why;
    }
  }
  if (!t.copy.empty() && t.copy != pictureCopyOf(screen)) return "a PNG copy of another picture";
  return {};
}

DiskContents contentsOf(const fs::path& disk) {
  DiskContents c;
  std::vector<fs::path> pictures = historyFiles(disk);
  for (const auto& e : fs::directory_iterator(disk)) {
    const std::string name = e.path().filename().string();
    if (!e.is_regular_file() || name.starts_with(".")) continue;
    if (name.find('.') == std::string::npos) {
      pictures.push_back(e.path());
    } else if (isCompanion(name) && !fs::exists(disk / name.substr(0, name.size() - 4))) {
      c.faults.push_back(name + ": beside no picture");
    }
  }
  for (const fs::path& p : pictures) {
    Trio t{readFileBytes(p), readFileBytes(p.string() + ".MKO"),
           readFileBytes(p.string() + ".png")};
    if (const std::string why = misfit(t); !why.empty())
      c.faults.push_back(p.string() + ": " + why);
    c.trios.push_back(std::move(t));
  }
  std::sort(c.trios.begin(), c.trios.end());
  return c;
}

std::vector<Trio> without(const std::vector<Trio>& all, const std::vector<Trio>& some) {
  std::vector<Trio> out;
  std::set_difference(all.begin(), all.end(), some.begin(), some.end(), std::back_inserter(out));
  return out;
}

void copyDisk(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  fs::copy(from, to, fs::copy_options::recursive);
}

// The disk a script leaves, run alone on a copy of `start`.
DiskContents soloRun(const fs::path& start, const fs::path& script) {
  TempDir disk;
  copyDisk(start, disk.path());
  const ProcessResult r = runBinary(runArgs(script, disk.path()));
  EXPECT_EQ(r.exitCode, 0) << r.standardError;
  return contentsOf(disk.path());
}

// The scripts run at once, each as its own program, on a copy of `start`.
DiskContents runTogether(const fs::path& start, const std::vector<fs::path>& scripts) {
  TempDir disk;
  copyDisk(start, disk.path());
  std::vector<ProcessResult> results(scripts.size());
  std::vector<std::thread> programs;
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    programs.emplace_back([&, i] { results[i] = runBinary(runArgs(scripts[i], disk.path())); });
  }
  for (std::thread& t : programs) t.join();
  for (const ProcessResult& r : results) EXPECT_EQ(r.exitCode, 0) << r.standardError;
  return contentsOf(disk.path());
}

// What the programs together must leave: what was there, and what each
// adds to it on its own, nothing twice and nothing less.
std::vector<Trio> everyonesDrawings(const DiskContents& start,
                                    const std::vector<DiskContents>& solo) {
  std::vector<Trio> all = start.trios;
  for (const DiskContents& s : solo) {
    const std::vector<Trio> added = without(s.trios, start.trios);
    all.insert(all.end(), added.begin(), added.end());
  }
  std::sort(all.begin(), all.end());
  return all;
}

TEST(SavesTogether, ProgramsClosingAtOnceKeepEveryDrawingWithItsMakingOfAndCopy) {
  const struct {
    const char* what;
    int programs;
    bool saveTitle;  // each saves CAT from the file menu before it closes
  } cases[] = {
      {"two closing on a folder with an AUTOSAVE", 2, false},
      {"four closing on a folder with an AUTOSAVE", 4, false},
      {"two saving the same title, then closing", 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir scripts, startDisk;
    const auto script = [&](int i) {
      std::string s = kCalibrate + drawing(i);
      if (c.saveTitle) s += fileChoice('3', "CAT");
      return writeScript(scripts, "child" + std::to_string(i), s);
    };
    // Yesterday's drawing: AUTOSAVE (and CAT) already there.
    ASSERT_EQ(runBinary(runArgs(script(0), startDisk.path())).exitCode, 0);
    const DiskContents start = contentsOf(startDisk.path());
    ASSERT_EQ(start.trios.size(), c.saveTitle ? 2u : 1u);
    std::vector<fs::path> children;
    std::vector<DiskContents> solo;
    for (int i = 1; i <= c.programs; ++i) {
      children.push_back(script(i));
      solo.push_back(soloRun(startDisk.path(), children.back()));
      ASSERT_TRUE(solo.back().faults.empty());
    }
    const std::vector<Trio> expected = everyonesDrawings(start, solo);
    const int n = rounds(10);
    int mismatched = 0, differing = 0;
    for (int round = 0; round < n; ++round) {
      const DiskContents together = runTogether(startDisk.path(), children);
      for (const std::string& f : together.faults) ADD_FAILURE() << "round " << round << ": " << f;
      mismatched += together.faults.empty() ? 0 : 1;
      differing += together.trios == expected ? 0 : 1;
    }
    EXPECT_EQ(mismatched, 0) << "rounds with companions that do not fit, of " << n;
    EXPECT_EQ(differing, 0) << "rounds that lost, doubled or changed a drawing, of " << n;
  }
}

// ---- A kill at a random moment of a save ------------------------------------

// Which moment of the saves a cut comes at: after the nth change of the
// disk's folder or its history (a file made, written, renamed or removed),
// and `delay` after that.
struct Cut {
  int afterChange = 0;
  std::chrono::microseconds delay{};
};

// Counts the changes of the data disk's folder and its history as they
// come.
class DiskWatch {
 public:
  explicit DiskWatch(const fs::path& disk) : disk_(disk), fd_(inotify_init1(IN_CLOEXEC)) {
    add(disk_);
    add(disk_ / kHistoryFolder);
  }
  ~DiskWatch() { close(fd_); }
  DiskWatch(const DiskWatch&) = delete;
  DiskWatch& operator=(const DiskWatch&) = delete;

  // Waits up to 10 ms for changes; returns how many there have been.
  int changes() {
    pollfd fd{fd_, POLLIN, 0};
    if (poll(&fd, 1, 10) <= 0) return count_;
    alignas(inotify_event) char buffer[4096];
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    for (char* at = buffer; got > 0 && at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      ++count_;
      // The history is made by the first save that keeps a drawing.
      if ((event->mask & IN_ISDIR) && event->len > 0 && event->name == kHistoryFolder) {
        add(disk_ / kHistoryFolder);
      }
      at += sizeof(inotify_event) + event->len;
    }
    return count_;
  }

 private:
  void add(const fs::path& folder) {
    inotify_add_watch(fd_, folder.c_str(),
                      IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE);
  }
  fs::path disk_;
  int fd_;
  int count_ = 0;
};

// The program with its output dropped, killed (SIGKILL) at the cut, or run
// to its end without one. Returns how many changes of the disk it made
// before it ended.
int runCut(const std::vector<std::string>& args, const fs::path& disk, std::optional<Cut> cut) {
  DiskWatch watch(disk);
  std::vector<std::string> argv{CW_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargs;
  for (std::string& a : argv) cargs.push_back(a.data());
  cargs.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    execv(cargs[0], cargs.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (cut && watch.changes() >= cut->afterChange) {
      std::this_thread::sleep_for(cut->delay);
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return watch.changes();
    }
    if (!cut) watch.changes();
  }
  return watch.changes();
}

TEST(SavesTogether, APowerCutAtAnyMomentOfASaveLosesNoDrawingAndLeavesNothingThatDoesNotFit) {
  TempDir scripts, startDisk;
  // Yesterday: a box saved as CAT (and kept as AUTOSAVE at the close).
  ASSERT_EQ(runBinary(runArgs(writeScript(scripts, "first",
                                          kCalibrate + drawing(0) + fileChoice('3', "CAT")),
                              startDisk.path()))
                .exitCode,
            0);
  const DiskContents start = contentsOf(startDisk.path());
  // Today: CAT loaded, drawn on and saved again, then the close's AUTOSAVE;
  // afterwards a listing, which mends what a cut left behind.
  const fs::path today = writeScript(
      scripts, "today", kCalibrate + fileChoice('2', "CAT") + drawing(1) + fileChoice('3', "CAT"));
  const fs::path listing = writeScript(scripts, "listing", kCalibrate + fileChoice('4', ""));
  const DiskContents solo = soloRun(startDisk.path(), today);
  ASSERT_TRUE(solo.faults.empty());
  // How many steps the saves take on the disk.
  TempDir counting;
  copyDisk(startDisk.path(), counting.path());
  const int steps = runCut(runArgs(today, counting.path()), counting.path(), std::nullopt);
  ASSERT_GT(steps, 10);

  std::mt19937 random(26);
  const int n = rounds(30);
  int mismatched = 0, lost = 0, strange = 0;
  for (int round = 0; round < n; ++round) {
    TempDir disk;
    copyDisk(startDisk.path(), disk.path());
    const Cut at{1 + static_cast<int>(random() % static_cast<unsigned>(steps)),
                 std::chrono::microseconds(random() % 300)};
    runCut(runArgs(today, disk.path()), disk.path(), at);
    ASSERT_EQ(runBinary(runArgs(listing, disk.path())).exitCode, 0);
    const DiskContents after = contentsOf(disk.path());
    for (const std::string& f : after.faults)
      ADD_FAILURE() << "cut after step " << at.afterChange << ": " << f;
    mismatched += after.faults.empty() ? 0 : 1;
    // Yesterday's drawings are all there, and nothing but the two days'.
    lost += without(start.trios, after.trios).empty() ? 0 : 1;
    for (const Trio& t : after.trios) {
      if (!std::binary_search(solo.trios.begin(), solo.trios.end(), t)) {
        ++strange;
        ADD_FAILURE() << "cut after step " << at.afterChange
                      << ": a picture and companions that no run "
                      << "without a cut leaves (" << misfit(t) << ")";
      }
    }
  }
  EXPECT_EQ(mismatched, 0) << "cuts after which companions do not fit, of " << n;
  EXPECT_EQ(lost, 0) << "cuts that lost a drawing, of " << n;
  EXPECT_EQ(strange, 0);
}

}  // namespace
}  // namespace cw
