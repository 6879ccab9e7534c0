#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/program.hpp"
#include "storage/error_trap.hpp"

namespace cw {
namespace {

using Kind = TrapOutcome::Kind;

// Handlers are plain function pointers, so the one used here answers from a
// list the test sets and records what it was given.
struct Answers {
  std::vector<TrapOutcome> outcomes;
  std::vector<int> codesSeen;
  bool disarmFirst = false;
  bool failInside = false;
};
Answers answers;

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
  void SetUp() override {
    answers = {};
    otherHandlerRuns = 0;
  }

  // An operation that fails the given number of times, then succeeds.
  TrapStep runFailing(int failures, int code = errc::kFileNotFound) {
    return guarded(p, [&] {
      ++runs;
      if (runs <= failures) throw DiskError{code, "tools.pic"};
    });
  }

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
  static std::string diskInDrive;
  diskInDrive = "data";
  armErrorTrap(p, [](Program&, int) {
    diskInDrive = "program";  // as a prompt answered with the right disk
    return TrapOutcome::retry();
  });
  std::vector<std::string> namesTried;
  const TrapStep step = guarded(p, [&] {
    const std::string name = diskInDrive + ":tools.pic";
    namesTried.push_back(name);
    if (diskInDrive != "program") throw DiskError{errc::kFileNotFound, name};
  });
  EXPECT_EQ(step, TrapStep::None);
  EXPECT_EQ(namesTried, (std::vector<std::string>{"data:tools.pic", "program:tools.pic"}));
}

TEST_F(ErrorTrapTest, RetriesHaveNoLimit) {
  armErrorTrap(p, scriptedHandler);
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
    int reportedCode;
    std::string reportedFile;
    int handlerRuns;
  };
  const Case cases[] = {
      {"nothing armed", false, TrapOutcome::retry(), false, false, errc::kDiskFull, "tools.pic", 0},
      {"handler says fatal", true, TrapOutcome::fatal(), false, false, errc::kDiskFull, "tools.pic",
       1},
      {"handler disarms, then says retry", true, TrapOutcome::retry(), true, false, errc::kDiskFull,
       "tools.pic", 1},
      {"failure inside the handler", true, TrapOutcome::retry(), false, true, errc::kDiskNotReady,
       "inner", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    runs = 0;
    if (c.arm) armErrorTrap(p, scriptedHandler);
    answers.outcomes = {c.answer};
    answers.disarmFirst = c.disarmFirst;
    answers.failInside = c.failInside;
    try {
      runFailing(1, errc::kDiskFull);
      ADD_FAILURE() << "the program went on";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.code, c.reportedCode);
      EXPECT_EQ(e.what, c.reportedFile);
    }
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(static_cast<int>(answers.codesSeen.size()), c.handlerRuns);
    EXPECT_FALSE(p.trap.handling);
  }
}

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
  answers = {};
  runs = 0;
  armErrorTrap(p, scriptedHandler);
  answers.outcomes = {TrapOutcome::retry()};
  EXPECT_EQ(runFailing(1), TrapStep::None);
  EXPECT_EQ(runs, 2);
}

TEST_F(ErrorTrapTest, OtherExceptionsPassThroughAndTheHandlerStopsRunning) {
  armErrorTrap(p, [](Program&, int) -> TrapOutcome { throw WindowClosed{}; });
  EXPECT_THROW(runFailing(1), WindowClosed);
  EXPECT_FALSE(p.trap.handling);
  EXPECT_THROW(guarded(p, [] { throw WindowClosed{}; }), WindowClosed);
}

}  // namespace
}  // namespace cw
