#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/files.hpp"
#include "platform/history.hpp"
#include "platform/script/script_host.hpp"
#include "shell/run.hpp"
#include "tests/shell_fixture.hpp"

namespace cw {
namespace {

using namespace shelltest;

// Plays a script, and lets a test look at (or break into) every input call.
class WatchingHost : public Host {
 public:
  WatchingHost(const std::string& script, std::ostream& log) : script_(parseScript(script), log) {}
  std::function<void(Button, VirtualNs)> onButton;  // before each button read
  std::function<void()> onInput;                    // before every input call

  RawStick readJoystick(VirtualNs now) override {
    if (onInput) onInput();
    return script_.readJoystick(now);
  }
  bool buttonDown(Button b, VirtualNs now) override {
    if (onInput) onInput();
    if (onButton) onButton(b, now);
    return script_.buttonDown(b, now);
  }
  std::string pollKey(VirtualNs now) override {
    if (onInput) onInput();
    return script_.pollKey(now);
  }
  void closeOnSignals() { script_.closeOnSignals(); }
  void beep(VirtualNs now) override { script_.beep(now); }
  void frame(const ScreenMemory& s, const Colours& c, VirtualNs now) override {
    script_.frame(s, c, now);
  }
  void logEvent(VirtualNs now, const std::string& event) override { script_.logEvent(now, event); }

 private:
  ScriptHost script_;
};

struct ProgramRun {
  TestDisk disk;
  TempDir data;
  TempDir state;  // where a drawing goes that the data disk cannot take
  std::ostringstream log;
  std::unique_ptr<Machine> machine;
  int exitCode = -1;
  std::optional<Program> program;

  void operator()(WatchingHost& host, const std::function<void(Machine&)>& before = {}) {
    machine = std::make_unique<Machine>(host, DiskDrive(disk.path(), data.path(), data.path()));
    machine->drive.setRescueFolders({state.path()});
    if (before) before(*machine);
    exitCode = runProgram(*machine, [&](const Program& p) { program.emplace(p); });
  }
  const ScreenMemory& screen() const { return machine->screen; }
  std::filesystem::path autosave() const { return data / "AUTOSAVE"; }
};

// The deepest stack seen by an input call: the address of the host's own
// frame (the real stack, also where a sanitizer moves locals elsewhere).
std::uintptr_t frameAddress() {
  return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

TEST(ControlFlow, ThousandsOfTripsToThePadAndBackKeepTheStackFlat) {
  ProgramRun run;
  // The top button held on the menu: every pass flips to the pad, whose
  // tool finds the button down and comes straight back.
  WatchingHost host(calibrated() + "press top\nwait 100000000\n", run.log);
  constexpr int kTopReads = 4000;
  int topReads = 0;
  std::uintptr_t early = UINTPTR_MAX, late = UINTPTR_MAX;
  host.onInput = [&] {
    if (topReads == 0) return;
    std::uintptr_t& deepest = topReads < kTopReads / 10 ? early : late;
    deepest = std::min(deepest, frameAddress());
  };
  int trips = 0;
  bool wasOnPad = false;
  host.onButton = [&](Button b, VirtualNs) {
    if (b != Button::Top) return;
    if (++topReads > kTopReads) throw WindowClosed{};
    // Cell 0 is shown inverted on the menu; the pad is blank there.
    const bool onPad = pixelAt(run.screen(), 21, 23) == 0;
    if (onPad && !wasOnPad) ++trips;
    wasOnPad = onPad;
  };
  run(host);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_GE(trips, 1000);
  ASSERT_NE(early, UINTPTR_MAX);
  ASSERT_NE(late, UINTPTR_MAX);
  // A call back into the menu for each trip would add a frame or more per
  // trip: thousands of them by the end.
  EXPECT_GE(late + 512, early) << "the stack grew by " << (early - late) << " bytes";
}

// Plays a script of many trips away from one screen and back, counting the
// times the screen `isThere` recognises is left, and checks that the deepest
// frame of an input call late in the run is no deeper than early in it.
int tripsWithAFlatStack(const std::string& script,
                        const std::function<bool(const ScreenMemory&)>& isThere) {
  const VirtualNs end = scriptEnd(parseScript(script));
  ProgramRun run;
  WatchingHost host(script, run.log);
  std::uintptr_t early = UINTPTR_MAX, late = UINTPTR_MAX;
  VirtualNs lastTime = 0;
  int trips = 0;
  bool wasThere = false;
  host.onButton = [&](Button, VirtualNs now) { lastTime = now; };
  host.onInput = [&] {
    const bool there = isThere(run.screen());
    if (wasThere && !there) ++trips;
    wasThere = there;
    if (lastTime < end / 10) {
      early = std::min(early, frameAddress());
    } else if (lastTime > end / 2) {
      late = std::min(late, frameAddress());
    }
  };
  run(host);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(early, UINTPTR_MAX);
  EXPECT_NE(late, UINTPTR_MAX);
  if (early != UINTPTR_MAX && late != UINTPTR_MAX) {
    EXPECT_GE(late + 512, early) << "the stack grew by " << (early - late) << " bytes";
  }
  return trips;
}

// The picture menu and the pad hand control to each other, and the add-on
// dialog goes back to the picture menu: thousands of such trips.
TEST(ControlFlow, PictureMenuTripsAndTheAddOnDialogKeepTheStackFlat) {
  struct Case {
    const char* what;
    std::string start;  // on the picture menu
    std::string trip;   // from the picture menu back to it
  };
  const Case cases[] = {
      {"to the pad and back", "", "click top\nwait 400\nclick top\nwait 400\n"},
      {"the add-on question answered no", stickAt(150, 180) + "wait 100\n",
       "click bottom\nwait 300\nkey n\nwait 400\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    constexpr int kTrips = 1500;
    std::string script =
        calibrated() + pressAt(cellPickX(6), cellPickY(6)) + "wait 1500\n" + c.start;
    for (int i = 0; i < kTrips; ++i) script += c.trip;
    // The picture menu's band is colour 1; the pad and the dialog are blank there.
    const int trips = tripsWithAFlatStack(
        script, [](const ScreenMemory& screen) { return pixelAt(screen, 3, 100) == 1; });
    EXPECT_GE(trips, 1000);
  }
}

// The file menu is a call from the menu pick that returns: a thousand
// trips to it and back leave the deepest input call where it was.
TEST(ControlFlow, FileMenuTripsKeepTheStackFlat) {
  constexpr int kTrips = 1000;
  std::string script = calibrated() + stickAt(cellPickX(10), cellPickY(10)) + "wait 100\n";
  for (int i = 0; i < kTrips; ++i) script += "click bottom\nwait 700\nkey 5\nwait 2500\n";
  // The test menu's first stamp has a dot there; the (blank) file menu not.
  const int trips = tripsWithAFlatStack(
      script, [](const ScreenMemory& screen) { return pixelAt(screen, 27, 175) == 0; });
  EXPECT_GE(trips, kTrips - 1);
}

// Nothing waits for the top button's release on the way to the pad: the
// flip itself (a full-screen capture and paste) outlasts an ordinary press,
// so a press of up to a third of a second flips once; a longer one is seen
// again by the tool, which goes back to the menu.
TEST(ControlFlow, AnOrdinaryTopPressFlipsToThePadOnce) {
  const struct {
    int holdMs;
    bool onPad;
  } cases[] = {{40, true}, {200, true}, {330, true}, {500, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.holdMs);
    const ScenarioResult r = runOnTestDisk(calibrated() + "press top\nwait " +
                                           std::to_string(c.holdMs) + "\nrelease top\nwait 1500\n");
    ASSERT_TRUE(r.program);
    EXPECT_EQ(r.program->padActive, c.onPad);
  }
}

// The freehand tool (cell 0, picked at start-up) draws a line on the pad.
const std::string kDrawOnThePad = calibrated() + "click top\nwait 500\n" + stickAt(100, 100) +
                                  "wait 100\npress bottom\nwait 200\n" + stickAt(150, 110) +
                                  "wait 200\nrelease bottom\nwait 300\n";

bool showsStarAt(const ScreenMemory& s, int x, int y) {
  for (int j = 0; j < 13; ++j) {
    for (int i = 0; i < 13; ++i) {
      if (starPixel(i, j) && pixelAt(s, x + i, y + j) == 0) return false;
    }
  }
  return true;
}

TEST(Ending, ClosingOnThePadKeepsTheDrawingWithoutThePointer) {
  ProgramRun run;
  WatchingHost host(kDrawOnThePad, run.log);
  run(host);
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_TRUE(run.program);
  EXPECT_TRUE(run.program->padActive);
  ASSERT_TRUE(std::filesystem::exists(run.autosave()));
  const ScreenMemory saved = savedScreen(run.autosave());
  EXPECT_EQ(pixelAt(saved, 106, 106), 3) << "the line's start";
  EXPECT_EQ(pixelAt(saved, 156, 116), 3) << "and its end";
  EXPECT_FALSE(showsStarAt(saved, 150, 110));
  EXPECT_EQ(pixelAt(saved, 150, 110), 0) << "a corner of the star";
  EXPECT_EQ(pixelAt(saved, 162, 122), 0);
}

// Closing while a shape is in progress or while the child types keeps the
// drawing without the marks drawn only for a while.
TEST(Ending, ClosingMidShapeOrMidTypingKeepsOnlyWhatWasDrawn) {
  struct Case {
    const char* what;
    std::string script;
  };
  const std::string toLineTool =
      calibrated() + pressAt(cellPickX(1), cellPickY(1)) + "click top\nwait 500\n";
  const std::string toBoxTool =
      calibrated() + pressAt(cellPickX(3), cellPickY(3)) + "click top\nwait 500\n";
  const std::string toTextTool =
      calibrated() + pressAt(cellPickX(8), cellPickY(8)) + "click top\nwait 500\n";
  const std::string anchorThenMove =
      stickAt(100, 100) + "wait 100\nclick bottom\nwait 300\n" + stickAt(150, 130) + "wait 300\n";
  const Case cases[] = {
      {"a line with its band and anchor mark", toLineTool + anchorThenMove},
      {"a box with its band and anchor mark", toBoxTool + anchorThenMove},
      {"an anchor the pointer has not left",
       toLineTool + stickAt(100, 100) + "wait 100\nclick bottom\nwait 300\n"},
      {"typing, with the underscore shown",
       toTextTool + stickAt(16, 16) + "wait 100\nclick bottom\nwait 300\nkey ab\nwait 300\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramRun run;
    WatchingHost host(c.script, run.log);
    run(host);
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.program && run.program->padActive);
    const bool typed = std::string_view(c.what).starts_with("typing");
    if (!typed) {
      EXPECT_TRUE(std::filesystem::is_empty(run.data.path())) << "nothing was drawn yet";
      continue;
    }
    ASSERT_TRUE(std::filesystem::exists(run.autosave()));
    const ScreenMemory saved = savedScreen(run.autosave());
    EXPECT_TRUE(showsText(saved, 3, 3, "ab "));
    EXPECT_FALSE(showsStarAt(saved, 16, 16));
  }
}

TEST(Ending, ClosingOnTheMenuKeepsThePadAsItWasLeft) {
  ProgramRun run;
  WatchingHost host(kDrawOnThePad + "click top\nwait 1000\n", run.log);
  run(host);
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_TRUE(run.program);
  EXPECT_FALSE(run.program->padActive);
  ASSERT_TRUE(std::filesystem::exists(run.autosave()));
  const ScreenMemory saved = savedScreen(run.autosave());
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const std::size_t at = 4 + static_cast<std::size_t>(y) * 80 + static_cast<std::size_t>(x / 4);
      ASSERT_EQ(pixelAt(saved, x, y), (run.program->padImage[at] >> pixelShift(x)) & 3);
    }
  }
  EXPECT_EQ(pixelAt(saved, 106, 106), 3);
}

TEST(Ending, ABlankPadIsNotKept) {
  ProgramRun run;
  WatchingHost host(calibrated() + "click top\nwait 1000\n", run.log);
  run(host);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(std::filesystem::is_empty(run.data.path()));
}

// A fatal error, or a fault of the program's own (here: thrown by the host
// in the middle of drawing), is reported and the drawing kept.
TEST(Ending, AFatalErrorOrAnUnexpectedFaultIsReportedAndTheDrawingKept) {
  struct Case {
    const char* what;
    std::function<void()> fail;
    const char* logged;
    const char* shown;
    const char* detail;
  };
  const Case cases[] = {
      {"a fatal error",
       [] {
         throw FatalError{errc::kDeviceIoError, "reading the test's broken device"};
       },
       "fatal 57 Device I/O error (reading the test's broken device)", "Error 57: Device I/O error",
       "reading the test's broken device"},
      {"a fault of the program", [] { throw std::runtime_error("the test's broken part"); },
       "fatal 51 Internal error (the test's broken part)", "Error 51: Internal error",
       "the test's broken part"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramRun run;
    WatchingHost host(kDrawOnThePad + "wait 100000\n", run.log);
    bool failed = false;
    host.onButton = [&](Button, VirtualNs now) {
      if (!failed && now > 12'000'000'000) {
        failed = true;
        c.fail();
      }
    };
    ::testing::internal::CaptureStderr();
    run(host);
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(stderrText.find(c.detail), std::string::npos) << stderrText;
    EXPECT_NE(run.log.str().find(c.logged), std::string::npos) << run.log.str();
    ASSERT_TRUE(std::filesystem::exists(run.autosave()));
    EXPECT_EQ(pixelAt(savedScreen(run.autosave()), 106, 106), 3);
    EXPECT_TRUE(showsText(run.screen(), 8, 2, "Crayonwhirligig had to stop."));
    EXPECT_TRUE(showsText(run.screen(), 10, 2, c.shown));
    EXPECT_TRUE(showsText(run.screen(), 11, 2, c.detail));
    EXPECT_TRUE(showsText(run.screen(), 13, 2, "The drawing is kept as AUTOSAVE."));
  }
}

// A script run stopped by a signal ends as the window does: the drawing is
// kept and the exit status is 0. The signal comes once the script has drawn
// (its dump is written) and waits for days of virtual time.
TEST(Ending, ASignalEndsAScriptRunAsAClosedWindowWould) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    TestDisk disk;
    TempDir dir;
    writeTextFile(dir / "long.script",
                  kDrawOnThePad + "dump " + (dir / "drawn").string() + "\nwait 1000000000\n");
    BinaryRun run;
    run.signal = signal;
    run.signalWhen = [&](const ProcessResult&) { return std::filesystem::exists(dir / "drawn"); };
    const ProcessResult r =
        runBinary({"--script", (dir / "long.script").string(), "--program-disk",
                   disk.path().string(), "--data-disk", (dir / "data").string()},
                  run);
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    ASSERT_TRUE(std::filesystem::exists(dir / "data/AUTOSAVE")) << r.standardError;
    EXPECT_EQ(pixelAt(savedScreen(dir / "data/AUTOSAVE"), 106, 106), 3);
  }
}

// ---- Closing again, and closing together --------------------------------------

// A line from the pad's 100, 100 to (x, y): its last pixel, 6 further down
// and right, is set by no other such line with another x.
std::string drawLineTo(int x, int y) {
  return calibrated() + "click top\nwait 500\n" + stickAt(100, 100) +
         "wait 100\npress bottom\nwait 200\n" + stickAt(x, y) +
         "wait 200\nrelease bottom\nwait 300\n";
}

// The drawings a data disk holds: AUTOSAVE and the history's.
std::vector<ScreenMemory> keptDrawings(const std::filesystem::path& data) {
  std::vector<ScreenMemory> drawings;
  if (std::filesystem::exists(data / "AUTOSAVE"))
    drawings.push_back(savedScreen(data / "AUTOSAVE"));
  for (const std::filesystem::path& file : historyFiles(data))
    drawings.push_back(savedScreen(file));
  return drawings;
}

// A child draws, closes, comes back another day and draws something new
// without loading AUTOSAVE: both drawings are kept, and the history's file
// is logged with the place it came from.
TEST(Ending, ANewDrawingClosedOverAnEarlierAutosaveKeepsBoth) {
  TestDisk disk;
  TempDir data;
  for (const int x : {120, 140}) {
    std::ostringstream log;
    ScriptHost host(parseScript(drawLineTo(x, 150)), log);
    Machine machine(host, DiskDrive(disk.path(), data.path(), data.path()));
    host.watch(machine);
    ASSERT_EQ(runProgram(machine), 0);
    if (x == 140) {
      const std::vector<std::filesystem::path> history = historyFiles(data.path());
      ASSERT_EQ(history.size(), 1u);
      const std::string expected =
          " history " + (data / "AUTOSAVE").string() + " -> " + history[0].string() + "\n";
      EXPECT_NE(log.str().find(expected), std::string::npos) << log.str();
      EXPECT_LT(log.str().find(expected), log.str().find(" save ")) << "kept before the save";
    }
  }
  const std::vector<ScreenMemory> kept = keptDrawings(data.path());
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(pixelAt(kept[0], 146, 156), 3) << "AUTOSAVE: the new drawing";
  EXPECT_EQ(pixelAt(kept[1], 126, 156), 3) << "the history: the earlier one";
}

// Starts the binary in the process group `group` (0: a new one of its own).
pid_t startBinary(const std::vector<std::string>& args, const std::filesystem::path& output,
                  pid_t group) {
  std::vector<std::string> argv{CW_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& a : argv) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, group);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0].c_str(), &actions, &attributes, pointers.data(), environ) != 0) {
    pid = -1;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Two programs on one data disk (two machines of a class on one shared
// folder) closed by the same moment's SIGTERM, over and over: every
// drawing is found afterwards, as AUTOSAVE or in the history.
TEST(Ending, TwoProgramsClosingTogetherOnOneDataDiskBothKeepTheirDrawings) {
  constexpr int kPairs = 25;
  TestDisk disk;
  TempDir dir;
  const std::filesystem::path data = dir / "data";
  for (int pair = 0; pair < kPairs; ++pair) {
    pid_t pids[2];
    std::filesystem::path drawn[2];
    for (int i = 0; i < 2; ++i) {
      const int k = 2 * pair + i;
      drawn[i] = dir / ("drawn-" + std::to_string(k));
      const std::filesystem::path script = dir / ("run-" + std::to_string(k) + ".script");
      writeTextFile(script,
                    drawLineTo(120 + k, 150) + "dump " + drawn[i].string() + "\nwait 1000000000\n");
      pids[i] = startBinary({"--script", script.string(), "--program-disk", disk.path().string(),
                             "--data-disk", data.string()},
                            dir / ("run-" + std::to_string(k) + ".out"), i == 0 ? 0 : pids[0]);
      ASSERT_GT(pids[i], 0);
    }
    for (int tries = 0; tries < 6000; ++tries) {
      if (std::filesystem::exists(drawn[0]) && std::filesystem::exists(drawn[1])) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(-pids[0], SIGTERM);  // both at the same moment
    for (const pid_t pid : pids) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "pair " << pair;
    }
  }
  const std::vector<ScreenMemory> kept = keptDrawings(data);
  EXPECT_EQ(kept.size(), 2u * kPairs);
  for (int k = 0; k < 2 * kPairs; ++k) {
    const auto found = std::count_if(kept.begin(), kept.end(), [&](const ScreenMemory& s) {
      return pixelAt(s, 126 + k, 156) == 3;
    });
    EXPECT_EQ(found, 1) << "the drawing of run " << k;
  }
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(data)) {
    names.insert(e.path().filename());
  }
  // AUTOSAVE.MKO: its making-of, which has an extension and is no picture.
  EXPECT_EQ(names, (std::set<std::string>{".history", "AUTOSAVE", "AUTOSAVE.png", "AUTOSAVE.MKO"}))
      << "no temporary or lock file left";
}

// ---- A data disk that cannot take AUTOSAVE ---------------------------------

enum class EndBy { Close, Sigterm, Fatal };

struct BrokenDisk {
  const char* what;
  int code;
  const char* why;  // as the screen says it
  std::function<void(ProgramRun&, Machine&)> breakIt;
};

// Running as root, the host lets every write through whatever the modes
// say; the drive's fault injection stands in for a disk that refuses.
const BrokenDisk kBrokenDisks[] = {
    {"a read-only AUTOSAVE", errc::kWriteProtected, "Disk write protected",
     [](ProgramRun& run, Machine&) {
       writeTextFile(run.autosave(), "the earlier AUTOSAVE");
       std::filesystem::permissions(run.autosave(), std::filesystem::perms::owner_read);
     }},
    {"a folder named AUTOSAVE", errc::kPathFileAccess, "a folder is in its place",
     [](ProgramRun& run, Machine&) { std::filesystem::create_directory(run.autosave()); }},
    {"a read-only data disk", errc::kWriteProtected, "Disk write protected",
     [](ProgramRun&, Machine& m) {
       m.drive.injectFault({DriveFault::When::Write, errc::kWriteProtected, -1});
     }},
    {"a full data disk", errc::kDiskFull, "Disk full",
     [](ProgramRun&, Machine& m) {
       m.drive.injectFault({DriveFault::When::Write, errc::kDiskFull, -1});
     }},
};

// The drawing on the pad, then the end: the script's end (a closed
// window), SIGTERM, or a fatal error, both once the line is drawn.
struct EndedRun {
  int exitCode = -1;
  std::string log, stderrText;
  ScreenMemory screen{};
  std::vector<std::uint8_t> autosave;  // what the data disk holds as AUTOSAVE
  std::filesystem::path state;
  std::vector<std::uint8_t> rescued;  // AUTOSAVE-1 in the state folder
};

EndedRun endWith(EndBy end, const BrokenDisk* broken) {
  ProgramRun run;
  const std::string script = kDrawOnThePad + (end == EndBy::Close ? "" : "wait 100000\n");
  WatchingHost host(script, run.log);
  if (end == EndBy::Sigterm) host.closeOnSignals();
  bool ended = false;
  host.onButton = [&](Button, VirtualNs now) {
    if (end == EndBy::Close || ended || now <= 12'000'000'000) return;
    ended = true;
    if (end == EndBy::Fatal) throw FatalError{errc::kDeviceIoError, "the test's broken device"};
    ::raise(SIGTERM);
  };
  ::testing::internal::CaptureStderr();
  run(host, [&](Machine& m) {
    if (broken) broken->breakIt(run, m);
  });
  EndedRun r;
  r.stderrText = ::testing::internal::GetCapturedStderr();
  r.exitCode = run.exitCode;
  r.log = run.log.str();
  r.screen = run.screen();
  if (std::filesystem::is_regular_file(run.autosave())) r.autosave = readFileBytes(run.autosave());
  r.state = run.state.path();
  r.rescued = readFileBytes(run.state / "AUTOSAVE-1");
  return r;
}

TEST(Rescue, WhenAutosaveCannotBeWrittenTheDrawingIsKeptElsewhereAndSaidWhere) {
  for (const EndBy end : {EndBy::Close, EndBy::Sigterm, EndBy::Fatal}) {
    const EndedRun good = endWith(end, nullptr);
    ASSERT_EQ(good.exitCode, end == EndBy::Fatal ? 1 : 0);
    ASSERT_FALSE(good.autosave.empty());
    for (const BrokenDisk& disk : kBrokenDisks) {
      SCOPED_TRACE(std::string(disk.what) + (end == EndBy::Close     ? ", closed"
                                             : end == EndBy::Sigterm ? ", SIGTERM"
                                                                     : ", fatal error"));
      const EndedRun r = endWith(end, &disk);
      EXPECT_EQ(r.exitCode, 1);
      const std::filesystem::path rescued = r.state / "AUTOSAVE-1";
      EXPECT_EQ(r.rescued, good.autosave) << "the drawing, whole, as AUTOSAVE would have held it";
      const std::string code = std::to_string(disk.code);
      EXPECT_NE(r.log.find(" autosave-failed " + code + " " + disk.why + "\n"), std::string::npos)
          << r.log;
      EXPECT_NE(r.log.find(" save " + rescued.string() + "\n"), std::string::npos) << r.log;
      EXPECT_NE(r.stderrText.find("could not be kept as AUTOSAVE on the data disk (error " + code +
                                  ": " + disk.why + "); it is kept in " + rescued.string()),
                std::string::npos)
          << r.stderrText;
      EXPECT_EQ(r.stderrText.find("AUTOSAVE. "), std::string::npos) << "the drive's padded name";
      const int row = end == EndBy::Fatal ? 13 : 8;
      EXPECT_TRUE(showsText(r.screen, row, 2, "The drawing could not be kept"));
      EXPECT_TRUE(showsText(r.screen, row + 1, 2, "as AUTOSAVE: " + std::string(disk.why) + "."));
      EXPECT_TRUE(showsText(r.screen, row + 3, 2, "It is kept in"));
      EXPECT_TRUE(showsText(r.screen, row + 4, 2, rescued.string()));
      if (std::string_view(disk.what) == "a read-only AUTOSAVE") {
        const std::string earlier = "the earlier AUTOSAVE";
        EXPECT_EQ(r.autosave, std::vector<std::uint8_t>(earlier.begin(), earlier.end()));
      }
    }
  }
}

// A link or a file where the history folder belongs, and an earlier
// AUTOSAVE to keep there: the drawing is rescued, and every report names
// what is wrong (not "a folder is in its place").
TEST(Rescue, AHistoryFolderThatIsNoneIsNamedForWhatItIs) {
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> plant;
    std::string why;
    std::vector<std::string> rows;  // the screen's, from row 9
  } cases[] = {
      {"a link",
       [](const auto& history) { std::filesystem::create_symlink("/tmp", history); },
       "the history folder .history is a link",
       {"as AUTOSAVE: the history folder", ".history is a link."}},
      {"a file",
       [](const auto& history) { writeTextFile(history, ""); },
       "the history folder .history is a file",
       {"as AUTOSAVE: the history folder", ".history is a file."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const BrokenDisk disk{c.what, errc::kPathFileAccess, "", [&](ProgramRun& run, Machine&) {
                            writeTextFile(run.autosave(), "the earlier AUTOSAVE");
                            c.plant(run.autosave().parent_path() / std::string(kHistoryFolder));
                          }};
    const EndedRun r = endWith(EndBy::Close, &disk);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.rescued.empty());
    EXPECT_NE(r.log.find(" autosave-failed 75 " + c.why + "\n"), std::string::npos) << r.log;
    EXPECT_NE(r.stderrText.find("(error 75: " + c.why + "); it is kept in "), std::string::npos)
        << r.stderrText;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_TRUE(showsText(r.screen, 9 + static_cast<int>(i), 2, c.rows[i])) << c.rows[i];
    }
  }
}

// The real program, stopped by a real SIGTERM, with a folder where AUTOSAVE
// belongs: the drawing goes to the state folder the environment names.
TEST(Rescue, TheProgramStoppedBySigtermKeepsTheDrawingInTheStateFolder) {
  TestDisk disk;
  TempDir dir;
  std::filesystem::create_directories(dir / "data/AUTOSAVE");
  writeTextFile(dir / "long.script",
                kDrawOnThePad + "dump " + (dir / "drawn").string() + "\nwait 1000000000\n");
  BinaryRun run;
  run.environment = {{"XDG_STATE_HOME", (dir / "state").string()}};
  run.signal = SIGTERM;
  run.signalWhen = [&](const ProcessResult&) { return std::filesystem::exists(dir / "drawn"); };
  const ProcessResult r = runBinary({"--script", (dir / "long.script").string(), "--program-disk",
                                     disk.path().string(), "--data-disk", (dir / "data").string()},
                                    run);
  EXPECT_EQ(r.exitCode, 1) << r.standardError;
  const std::filesystem::path rescued = dir / "state/crayonwhirligig/AUTOSAVE-1";
  ASSERT_TRUE(std::filesystem::exists(rescued)) << r.standardError;
  EXPECT_EQ(pixelAt(savedScreen(rescued), 106, 106), 3);
  EXPECT_EQ(std::filesystem::status(rescued.parent_path()).permissions(),
            std::filesystem::perms::owner_all);
  EXPECT_NE(r.standardError.find("autosave-failed 75 a folder is in its place"), std::string::npos)
      << r.standardError;
  EXPECT_NE(r.standardError.find("it is kept in " + rescued.string() + " instead"),
            std::string::npos)
      << r.standardError;
}

// An earlier rescue is never replaced; a place that cannot take the
// drawing gives way to the next; and when none can, the message says so.
TEST(Rescue, ANewNameInTheFirstPlaceThatTakesItOrPlainlyNowhere) {
  const auto fullDiskRun = [](ProgramRun& run, const std::function<void(Machine&)>& more) {
    WatchingHost host(kDrawOnThePad, run.log);
    ::testing::internal::CaptureStderr();
    run(host, [&](Machine& m) {
      m.drive.injectFault({DriveFault::When::Write, errc::kDiskFull, -1});
      if (more) more(m);
    });
    return ::testing::internal::GetCapturedStderr();
  };
  {
    ProgramRun run;
    writeTextFile(run.state / "AUTOSAVE-1", "an earlier rescue");
    fullDiskRun(run, {});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(readFileBytes(run.state / "AUTOSAVE-1").size(), 17u);
    EXPECT_EQ(pixelAt(savedScreen(run.state / "AUTOSAVE-2"), 106, 106), 3);
  }
  {
    ProgramRun run;
    TempDir second;
    writeTextFile(run.state / "blocked", "a file where a folder should be");
    fullDiskRun(run, [&](Machine& m) {
      m.drive.setRescueFolders({run.state / "blocked", second.path()});
    });
    EXPECT_EQ(pixelAt(savedScreen(second / "AUTOSAVE-1"), 106, 106), 3);
  }
  {
    ProgramRun run;
    const std::string stderrText = fullDiskRun(run, [](Machine& m) {
      m.drive.injectFault({DriveFault::When::Rescue, errc::kWriteProtected, -1});
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(std::filesystem::is_empty(run.state.path()));
    EXPECT_NE(run.log.str().find(" autosave-failed 61 Disk full\n"), std::string::npos);
    EXPECT_EQ(run.log.str().find(" save "), std::string::npos) << run.log.str();
    EXPECT_NE(stderrText.find("(error 61: Disk full); nor anywhere else (error 70: Disk write "
                              "protected): the drawing is lost"),
              std::string::npos)
        << stderrText;
    EXPECT_TRUE(showsText(run.screen(), 9, 2, "as AUTOSAVE: Disk full,"));
    EXPECT_TRUE(showsText(run.screen(), 10, 2, "nor anywhere else. It is lost."));
  }
}

TEST(Rescue, FoldersOfTheUsersOwnFollowTheStateHomeRules) {
  using Env = std::map<std::string, std::string>;
  const struct {
    Env env;
    std::vector<std::filesystem::path> folders;
  } cases[] = {
      {{{"HOME", "/home/kid"}}, {"/home/kid/.local/state/crayonwhirligig"}},
      {{{"HOME", "/home/kid"}, {"XDG_STATE_HOME", "/st"}},
       {"/st/crayonwhirligig", "/home/kid/.local/state/crayonwhirligig"}},
      {{{"HOME", "/home/kid"}, {"XDG_STATE_HOME", "rel/st"}},
       {"/home/kid/.local/state/crayonwhirligig"}},  // a relative one is ignored
      {{{"HOME", "/home/kid"}, {"XDG_STATE_HOME", ""}}, {"/home/kid/.local/state/crayonwhirligig"}},
      {{{"XDG_STATE_HOME", "/st"}}, {"/st/crayonwhirligig"}},
      {{}, {}},  // then only a fresh folder in the temporary directory
  };
  for (const auto& c : cases) {
    const auto env = [&](const char* name) -> std::optional<std::string> {
      const auto found = c.env.find(name);
      if (found == c.env.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(rescueFoldersOf(env), c.folders);
  }
}

}  // namespace
}  // namespace cw
