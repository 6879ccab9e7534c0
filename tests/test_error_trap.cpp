/*
 * Exercises the error trap, which runs an operation and, when it throws a disk error, lets the
 * armed handler decide whether to run it again, skip it, go on at a named step or end the program.
 * The first tests arm a scripted handler and count how often the operation and the handler run.
 * The later ones use the real program-disk handler with a fake keyboard, so a failed load leads to
 * a prompt, a key and another load. The trap state sits in the Program object, and a handler must
 * be armed before the guarded call it is to serve.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/graphics.hpp"
#include "platform/text.hpp"
#include "shell/program.hpp"
#include "storage/disk_prompts.hpp"
#include "storage/error_trap.hpp"
#include "tests/scenario.hpp"
#include "tests/shell_fixture.hpp"

namespace cw {
namespace {

using Kind = TrapOutcome::Kind;

// Handlers are plain function pointers, so the one used here answers from a
// list the test sets and records what it was given.
struct Answers {
  // One answer for each failure, in order; failures past the end of the list are answered with
  // next().
  std::vector<TrapOutcome> outcomes;
  std::vector<int> codesSeen;
  // Makes the handler disarm the trap before it answers, which turns the failure into a fatal one
  // whatever the answer is.
  bool disarmFirst = false;
  // Makes the handler run a failing operation of its own, to show that a failure during handling
  // is not handed to a handler again.
  bool failInside = false;
};
Answers answers;

// Records the code first, so the index of the answer is the number of codes seen less one: the
// first failure gets outcomes[0]. With failInside set, the inner guarded call throws FatalError
// and the return is not reached.
TrapOutcome scriptedHandler(Program& p, int code) {
  answers.codesSeen.push_back(code);
  EXPECT_TRUE(p.trap.handling);
  if (answers.disarmFirst) disarmErrorTrap(p);
  if (answers.failInside) guarded(p, [] { throw DiskError{errc::kDiskNotReady, "inner"}; });
  const std::size_t i = answers.codesSeen.size() - 1;
  return i < answers.outcomes.size() ? answers.outcomes[i] : TrapOutcome::next();
}

int otherHandlerRuns = 0;
TrapOutcome otherHandler(Program&, int) {
  ++otherHandlerRuns;
  return TrapOutcome::next();
}

class ErrorTrapTest : public ::testing::Test {
 protected:
  // The scripted handler's state is global and would otherwise carry over between tests. The table
  // tests call this again for each case; it resets neither the run count nor the trap, so they
  // clear the count themselves.
  void SetUp() override {
    answers = {};
    otherHandlerRuns = 0;
  }

  // An operation that fails the given number of times, then succeeds.
  TrapStep runFailing(int failures, int code = errc::kFileNotFound) {
    // The count goes up before the throw, so failed starts are included. With one failure and a
    // retry, run 1 throws, run 2 succeeds and the count ends at 2. Because it compares against the
    // running total, the count must be 0 before a fresh scenario.
    return guarded(p, [&] {
      ++runs;
      if (runs <= failures) throw DiskError{code, "tools.pic"};
    });
  }

  // Members are built in this order, and the machine needs the host and the program needs the
  // machine, so the order must stay.
  NullHost host;
  Machine m{host};
  Program p{m};
  int runs = 0;
};

TEST_F(ErrorTrapTest, AnOperationThatSucceedsRunsOnceAndNoHandlerRuns) {
  armErrorTrap(p, scriptedHandler);
  EXPECT_EQ(runFailing(0), TrapStep::None);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(answers.codesSeen.empty());
}

TEST_F(ErrorTrapTest, EachOutcomeLandsWhereItSays) {
  // A step other than None tells the caller of guarded() where to go on. Both a successful retry
  // and a skipped operation return None, so the number of runs is what tells them apart.
  struct Case {
    const char* name;
    TrapOutcome answer;
    TrapStep returned;
    int runs;  // times the operation started
  };
  const Case cases[] = {
      {"retry runs it again", TrapOutcome::retry(), TrapStep::None, 2},
      {"next skips it", TrapOutcome::next(), TrapStep::None, 1},
      {"continue at a step", TrapOutcome::continueAt(TrapStep::AfterLoad), TrapStep::AfterLoad, 1},
      {"continue at another", TrapOutcome::continueAt(TrapStep::ResetPictureMenu),
       TrapStep::ResetPictureMenu, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    runs = 0;
    armErrorTrap(p, scriptedHandler);
    answers.outcomes = {c.answer};
    EXPECT_EQ(runFailing(1), c.returned);
    EXPECT_EQ(runs, c.runs);
    EXPECT_EQ(answers.codesSeen, std::vector<int>{errc::kFileNotFound});
    // The same handler stays armed, and it is no longer running.
    EXPECT_EQ(p.trap.handler, &scriptedHandler);
    EXPECT_FALSE(p.trap.handling);
  }
}

TEST_F(ErrorTrapTest, RetryWorksTheArgumentsOutAfresh) {
  // A handler is a plain function pointer, so the lambda cannot capture; a static variable can be
  // reached without that. It is assigned on its own line because a static initialiser would run
  // just once, even if the test were repeated.
  static std::string diskInDrive;
  diskInDrive = "data";
  armErrorTrap(p, [](Program&, int) {
    diskInDrive = "program";  // as a prompt answered with the right disk
    return TrapOutcome::retry();
  });
  std::vector<std::string> namesTried;
  const TrapStep step = guarded(p, [&] {
    // The name is built inside the operation, so the second run sees the disk the handler put in.
    // Built outside, it would stay "data:tools.pic" and the retry would fail again.
    const std::string name = diskInDrive + ":tools.pic";
    namesTried.push_back(name);
    if (diskInDrive != "program") throw DiskError{errc::kFileNotFound, name};
  });
  EXPECT_EQ(step, TrapStep::None);
  EXPECT_EQ(namesTried, (std::vector<std::string>{"data:tools.pic", "program:tools.pic"}));
}

TEST_F(ErrorTrapTest, RetriesHaveNoLimit) {
  armErrorTrap(p, scriptedHandler);
  // Each of the 500 failures uses up one retry, and run 501 succeeds. With a shorter list the
  // default answer, next(), would end the loop early.
  answers.outcomes.assign(500, TrapOutcome::retry());
  EXPECT_EQ(runFailing(500), TrapStep::None);
  EXPECT_EQ(runs, 501);
}

TEST_F(ErrorTrapTest, WaysToEndTheProgramReportTheFailureThatCausedIt) {
  struct Case {
    const char* name;
    bool arm;
    TrapOutcome answer;
    bool disarmFirst;
    bool failInside;
    // Normally the code of the guarded operation. When the handler itself fails, the inner failure
    // is reported in its place, since that is what ended the program.
    int reportedCode;
    std::string reportedWhat;
    int handlerRuns;
  };
  const Case cases[] = {
      {"nothing armed", false, TrapOutcome::retry(), false, false, errc::kDiskFull,
       "using the file tools.pic", 0},
      {"handler says fatal", true, TrapOutcome::fatal(), false, false, errc::kDiskFull,
       "using the file tools.pic", 1},
      {"handler disarms, then says retry", true, TrapOutcome::retry(), true, false, errc::kDiskFull,
       "using the file tools.pic", 1},
      {"failure inside the handler", true, TrapOutcome::retry(), false, true, errc::kDiskNotReady,
       "using the file inner", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    runs = 0;
    // SetUp does not disarm the trap, so the unarmed case stands first in the table, while the
    // Program is still new.
    if (c.arm) armErrorTrap(p, scriptedHandler);
    answers.outcomes = {c.answer};
    answers.disarmFirst = c.disarmFirst;
    answers.failInside = c.failInside;
    try {
      runFailing(1, errc::kDiskFull);
      ADD_FAILURE() << "the program went on";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.code, c.reportedCode);
      EXPECT_EQ(e.what, c.reportedWhat);
    }
    // A retry answered after disarming must not be carried out, so the operation has started once
    // in all four cases.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(static_cast<int>(answers.codesSeen.size()), c.handlerRuns);
    EXPECT_FALSE(p.trap.handling);
  }
}

// Handlers do not stack: the second arming takes the place of the first, and the earlier handler
// is not asked even as a fallback.
TEST_F(ErrorTrapTest, ArmingReplacesTheHandler) {
  armErrorTrap(p, scriptedHandler);
  armErrorTrap(p, otherHandler);
  EXPECT_EQ(runFailing(1), TrapStep::None);
  EXPECT_EQ(otherHandlerRuns, 1);
  EXPECT_TRUE(answers.codesSeen.empty());
}

TEST_F(ErrorTrapTest, DisarmingOutsideAHandlerLeavesFailuresFatal) {
  armErrorTrap(p, scriptedHandler);
  disarmErrorTrap(p);
  EXPECT_THROW(runFailing(1), FatalError);
  EXPECT_TRUE(answers.codesSeen.empty());
}

TEST_F(ErrorTrapTest, AHandlerThatGaveUpOnceDoesNotPoisonTheNextArming) {
  armErrorTrap(p, scriptedHandler);
  answers.disarmFirst = true;
  EXPECT_THROW(runFailing(1), FatalError);
  // Clears disarmFirst as well; left set, the handler would disarm the trap a second time and the
  // retry below would be fatal.
  answers = {};
  runs = 0;
  armErrorTrap(p, scriptedHandler);
  answers.outcomes = {TrapOutcome::retry()};
  EXPECT_EQ(runFailing(1), TrapStep::None);
  EXPECT_EQ(runs, 2);
}

TEST_F(ErrorTrapTest, OtherExceptionsPassThroughAndTheHandlerStopsRunning) {
  // The return type is written out because a body that just throws would be deduced as returning
  // void, which does not fit the handler type. WindowClosed is not a disk error, so it travels
  // through the trap, which must still clear its handling mark on the way out.
  armErrorTrap(p, [](Program&, int) -> TrapOutcome { throw WindowClosed{}; });
  EXPECT_THROW(runFailing(1), WindowClosed);
  EXPECT_FALSE(p.trap.handling);
  EXPECT_THROW(guarded(p, [] { throw WindowClosed{}; }), WindowClosed);
}

// --- the program-disk handler and the disk prompts -------------------------

TEST(ProgramDiskHandler, OnlyAMissingFileAsksForTheDiskAndLoadsAgain) {
  const struct {
    int code;
    Kind kind;
  } table[] = {
      {errc::kFileNotFound, Kind::Retry},    {errc::kIllegalCall, Kind::Fatal},
      {errc::kFileTooBig, Kind::Fatal},      {errc::kBadFileMode, Kind::Fatal},
      {errc::kFileAlreadyOpen, Kind::Fatal}, {errc::kDeviceIoError, Kind::Fatal},
      {errc::kDiskFull, Kind::Fatal},        {errc::kInputPastEnd, Kind::Fatal},
      {errc::kBadFileName, Kind::Fatal},     {errc::kWriteProtected, Kind::Fatal},
      {errc::kDiskNotReady, Kind::Fatal},    {0, Kind::Fatal},
  };
  // The decision is tested apart from the prompt, so no keyboard or disk is needed. Code 0, which
  // is no error at all, is fatal too.
  for (const auto& row : table) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(programDiskDecision(row.code), row.kind);
  }
}

// A keyboard that gives a key whenever asked, with a look at the screen as
// each key is taken; after `keysUntilFile` keys the missing file appears on
// the program disk, as if the child had found the right diskette.
struct KeyboardAtThePrompt final : NullHost {
  // Filled in by the fixture once the machine exists, since the machine itself is built from this
  // host.
  Machine* machine = nullptr;
  // Counted from 1. The count of keys taken starts at 0 and rises, so -1 means the file does not
  // appear.
  int keysUntilFile = -1;
  std::filesystem::path fileToMake;
  std::vector<std::uint8_t> fileBytes;
  int keysTaken = 0;
  std::vector<bool> promptShown;

  // The screen is examined before the file is written, so each entry shows what stood there while
  // the program waited. With keysUntilFile at 3, the third key creates the file and the load after
  // it finds it.
  std::string pollKey(VirtualNs) override {
    promptShown.push_back(
        shelltest::showsText(machine->screen, 22, 6, "Insert Crayonwhirligig disk") &&
        shelltest::showsText(machine->screen, 23, 6, " and press any key."));
    if (++keysTaken == keysUntilFile) writeFile();
    return "k";
  }
  void writeFile() const {
    std::ofstream out(fileToMake, std::ios::binary);
    out.write(reinterpret_cast<const char*>(fileBytes.data()),
              static_cast<std::streamsize>(fileBytes.size()));
  }
};

class DiskPromptTest : public ::testing::Test {
 protected:
  // The body runs after all members are built, so the address of the machine is good here. Filling
  // the screen with colour 3 makes the blank box of a prompt, and any pixel cleared outside it,
  // visible.
  DiskPromptTest() {
    host.machine = &m;
    fillBox(m, 0, 0, 319, 199, 3);
  }
  void loadToolsScreen() {
    armErrorTrap(p, programDiskErrorHandler);
    // The load sits inside the guarded operation, so after each prompt it runs again from the
    // start. None is returned once a load has succeeded.
    EXPECT_EQ(guarded(p, [&] { loadScreenFile(m, "tools.pic"); }), TrapStep::None);
  }

  // The folders and the host stand before the machine, which takes their paths and the host when
  // it is built; members are also destroyed in reverse, so the folders outlast it.
  TempDir program, data, addOn;
  KeyboardAtThePrompt host;
  Machine m{host, DiskDrive(program.path(), data.path(), addOn.path())};
  Program p{m};
};

TEST_F(DiskPromptTest, EachPromptFillsItsBoxPrintsItsTextsAndWaitsForOneKey) {
  struct Case {
    const char* name;
    void (*prompt)(Program&);
    // Right edge of the box in pixels. Text starts in column 6, which is x 40, so the 20
    // characters of the data prompt end at x 199 and one blank cell takes the box to 207. The 27
    // characters of the other prompt end at 255, giving 263.
    int right;
    std::string first, second;
    Disk from, to;
  };
  const Case cases[] = {
      {"data disk", promptDataDisk, 207, "Insert Data Disk and", " press any key.", Disk::Program,
       Disk::Data},
      {"program disk", promptProgramDisk, 263, "Insert Crayonwhirligig disk", " and press any key.",
       Disk::Data, Disk::Program},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Painted afresh for each case, or the box blanked by the previous prompt would make the
    // corner checks pass by itself.
    fillBox(m, 0, 0, 319, 199, 3);
    m.drive.insert(c.from);
    host.keysTaken = 0;
    c.prompt(p);
    EXPECT_EQ(host.keysTaken, 1);
    EXPECT_EQ(m.drive.current(), c.to);
    EXPECT_TRUE(shelltest::showsText(m.screen, 22, 6, c.first));
    EXPECT_TRUE(shelltest::showsText(m.screen, 23, 6, c.second));
    EXPECT_EQ(cursorRow(m), 23);
    // The cursor rests just after the second text: 15 characters from column 6 leave it at column
    // 21.
    EXPECT_EQ(cursorColumn(m), 6 + static_cast<int>(c.second.size()));
    // The box: its corners blank, the pixels just outside untouched.
    EXPECT_EQ(getPixel(m, 32, 168), 0);
    EXPECT_EQ(getPixel(m, c.right, 183), 0);
    EXPECT_EQ(getPixel(m, 31, 168), 3);
    EXPECT_EQ(getPixel(m, c.right + 1, 183), 3);
    EXPECT_EQ(getPixel(m, 32, 167), 3);
    EXPECT_EQ(getPixel(m, c.right, 184), 3);
  }
}

TEST_F(DiskPromptTest, AMissingScreenImageIsAskedForAfterEveryKeyUntilItIsThere) {
  std::vector<std::uint8_t> screen(kScreenBytes, 0x1B);
  host.fileBytes = makeImageFile(0xB800, 0, screen);
  host.fileToMake = program / "TOOLS.PIC";
  // The first load fails on the data disk. Keys 1 and 2 bring the program disk in but no file, so
  // the load fails and the prompt returns; key 3 makes the file and the next load succeeds.
  host.keysUntilFile = 3;
  m.drive.insert(Disk::Data);  // as after a save: the program disk is not in the drive
  loadToolsScreen();
  EXPECT_EQ(host.keysTaken, 3);
  EXPECT_EQ(host.promptShown, (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(std::equal(screen.begin(), screen.end(), m.screen.begin()));
  EXPECT_EQ(m.drive.current(), Disk::Program);
  EXPECT_EQ(p.trap.handler, &programDiskErrorHandler);  // stays armed
  EXPECT_FALSE(p.trap.handling);
}

TEST_F(DiskPromptTest, TheProgramDiskInsteadOfTheDataDiskTakesOneKey) {
  host.fileBytes = makeImageFile(0xB800, 0, std::vector<std::uint8_t>(kScreenBytes, 0x2C));
  host.fileToMake = program / "tools.pic";
  // The file is on the program disk from the start, so the wrong disk is the sole reason for the
  // first failure and one key is enough. Its small-letter host name is found all the same.
  host.writeFile();
  m.drive.insert(Disk::Data);
  loadToolsScreen();
  EXPECT_EQ(host.keysTaken, 1);
  EXPECT_EQ(m.screen[0], 0x2C);
}

// The header still announces 100 bytes of data, but the file ends at byte 50, so the loader runs
// out of input partway through.
std::vector<std::uint8_t> cutShort() {
  std::vector<std::uint8_t> file = makeImageFile(0xB800, 0, std::vector<std::uint8_t>(100, 1));
  file.resize(50);
  return file;
}

TEST_F(DiskPromptTest, AnyOtherFailureEndsTheProgramWithoutAPrompt) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;  // on the program disk; none when empty
    int readFault;                   // an injected read failure, or 0
    int code;
  };
  const Case cases[] = {
      {"not a memory image", std::vector<std::uint8_t>(40, 'x'), 0, errc::kBadFileMode},
      {"cut short", cutShort(), 0, errc::kInputPastEnd},
      {"device error", {}, errc::kDeviceIoError, errc::kDeviceIoError},
      {"not ready", {}, errc::kDiskNotReady, errc::kDiskNotReady},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.keysTaken = 0;
    host.fileBytes = c.file;
    host.fileToMake = program / "TOOLS.PIC";
    // The two fault cases write no file, yet they must report the injected error and not a missing
    // file, which would bring up the prompt. The drive is expected to hold the program disk
    // already, as nothing is inserted here.
    if (!c.file.empty()) host.writeFile();
    if (c.readFault != 0) m.drive.injectFault({DriveFault::When::Read, c.readFault, 1});
    armErrorTrap(p, programDiskErrorHandler);
    try {
      guarded(p, [&] { loadScreenFile(m, "tools.pic"); });
      ADD_FAILURE() << "the program went on";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.code, c.code);
    }
    EXPECT_EQ(host.keysTaken, 0);
    // Ending the program also disarms the trap, so the handler has to be armed again for each
    // case.
    EXPECT_EQ(p.trap.handler, nullptr);
    // Without this a later case would find the previous case's file. Removing a file that was not
    // made does no harm, as the call then just returns false.
    std::filesystem::remove(host.fileToMake);
  }
}

}  // namespace
}  // namespace cw
