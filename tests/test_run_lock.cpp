// One window a data disk per account: the lock a run holds, a second
// start that finds it taken, and a killed run that leaves nothing behind
// that blocks the next.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/run_lock.hpp"
#include "tests/scenario.hpp"

namespace cw {
namespace {

namespace fs = std::filesystem;

TEST(RunLock, OneRunADataDiskAndTheLockGoesWithItsHolder) {
  const TempDir dir;
  const fs::path locks = dir / "runtime" / "crayonwhirligig";
  std::string problem;
  auto first = std::make_unique<RunLock>();
  ASSERT_EQ(first->take(locks, dir / "pictures", problem), RunLock::Outcome::Taken) << problem;
  RunLock second, other;
  // The same disk by another way of writing it is the same disk.
  EXPECT_EQ(second.take(locks, dir / "x" / ".." / "pictures", problem), RunLock::Outcome::Held);
  EXPECT_EQ(other.take(locks, dir / "class", problem), RunLock::Outcome::Taken) << problem;
  first.reset();  // the first run ends
  EXPECT_EQ(second.take(locks, dir / "pictures", problem), RunLock::Outcome::Taken) << problem;
}

TEST(RunLock, AKilledRunBlocksNothing) {
  const TempDir dir;
  const fs::path locks = dir / "locks";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    RunLock lock;
    std::string problem;
    const bool taken = lock.take(locks, dir / "pictures", problem) == RunLock::Outcome::Taken;
    const char told = taken ? 'y' : 'n';
    (void)!::write(ready[1], &told, 1);
    ::pause();
    ::_exit(0);
  }
  char told = 0;
  ASSERT_EQ(::read(ready[0], &told, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  ASSERT_EQ(told, 'y');
  RunLock lock;
  std::string problem;
  EXPECT_EQ(lock.take(locks, dir / "pictures", problem), RunLock::Outcome::Held);
  ::kill(holder, SIGKILL);
  int status = 0;
  ::waitpid(holder, &status, 0);
  // Its lock file is still there; its lock is not.
  EXPECT_FALSE(fs::is_empty(locks));
  EXPECT_EQ(lock.take(locks, dir / "pictures", problem), RunLock::Outcome::Taken) << problem;
}

TEST(RunLock, IsKeptInTheRuntimeFolderElseTheStateFolder) {
  const struct {
    std::map<std::string, std::string> env;
    std::optional<fs::path> folder;
  } cases[] = {
      {{{"XDG_RUNTIME_DIR", "/run/user/1000"}, {"HOME", "/home/kim"}},
       "/run/user/1000/crayonwhirligig"},
      {{{"XDG_RUNTIME_DIR", "run"}, {"XDG_STATE_HOME", "/s"}}, "/s/crayonwhirligig"},
      {{{"HOME", "/home/kim"}}, "/home/kim/.local/state/crayonwhirligig"},
      {{{"HOME", ""}}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto env = [&](const char* name) -> std::optional<std::string> {
      const auto found = c.env.find(name);
      if (found == c.env.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(runLockFolder(env), c.folder);
  }
}

// Before any window opens: so even where there is no display the second
// start says why it ends, with its own status.
TEST(RunLockInTheBinary, ASecondStartOnTheSameDataDiskEndsWithItsOwnStatus) {
  const TempDir dir;
  RunLock running;
  std::string problem;
  ASSERT_EQ(running.take(dir / "runtime" / "crayonwhirligig", dir / "pictures", problem),
            RunLock::Outcome::Taken);
  BinaryRun run;
  run.timeoutSeconds = 20;
  run.environment = {{"DISPLAY", std::nullopt},
                     {"WAYLAND_DISPLAY", std::nullopt},
                     {"XDG_RUNTIME_DIR", (dir / "runtime").string()},
                     {"XDG_CONFIG_HOME", dir.path().string()}};
  const ProcessResult r = runBinary({"--data-disk", (dir / "pictures").string()}, run);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.standardError,
            "crayonwhirligig: Crayonwhirligig is open already on the pictures in " +
                (dir / "pictures").string() + "; this start ends, and the open window goes on.\n");
}

}  // namespace
}  // namespace cw
