#include "module/printers/run_command.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

extern char** environ;

namespace cw {
namespace {

constexpr std::size_t kMaxOutput = 4096;
// How long one look waits for output or the end: short while the program
// answers its window between looks, longer when nothing else is to be done.
constexpr std::chrono::milliseconds kLookWhileAnswering{5};
constexpr std::chrono::milliseconds kLookAlone{50};

// The parent's environment with the given variables added or replaced.
std::vector<std::string> childEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& c : changes) replaced = replaced || c.substr(0, c.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), changes.begin(), changes.end());
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// The spawn's settings: a process group of its own (pgid = its pid), no
// blocked signals, and SIGPIPE at its default whatever we ignore.
struct SpawnSettings {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attributes{};
  SpawnSettings(int outputFd) {
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    posix_spawn_file_actions_adddup2(&actions, outputFd, 2);
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(
        &attributes,
        static_cast<short>(POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;
};

int statusOf(int waitStatus) { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1; }

}  // namespace

RunningCommand::RunningCommand(const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment) {
  if (arguments.empty()) return;
  std::vector<std::string> args = arguments;
  std::vector<std::string> env = childEnvironment(environment);
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    result_.startError = errno;
    return;
  }
  pid_t pid = 0;
  int spawned = 0;
  {
    SpawnSettings settings(fds[1]);
    spawned = ::posix_spawnp(&pid, argv[0], &settings.actions, &settings.attributes, argv.data(),
                             envp.data());
  }
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    result_.startError = spawned;
    return;
  }
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  output_ = fds[0];
  pid_ = pid;
  result_.started = true;
  startedAt_ = std::chrono::steady_clock::now();
}

RunningCommand::~RunningCommand() {
  if (running()) giveUp();
  if (output_ >= 0) ::close(output_);
}

// Takes what waits in the pipe, after waiting at most `waitMs` for it;
// past 4 KiB it is read and dropped, so that the command never blocks on
// a full pipe.
void RunningCommand::readOutput(int waitMs) {
  if (output_ < 0) {
    if (waitMs > 0) ::poll(nullptr, 0, waitMs);  // nothing to wait on but the time
    return;
  }
  pollfd p{output_, POLLIN, 0};
  if (::poll(&p, 1, waitMs) <= 0) return;
  std::array<char, 1024> buffer{};
  // A command that writes without end still leaves time for the next look.
  for (int reads = 0; reads < 64; ++reads) {
    const ssize_t n = ::read(output_, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;  // EAGAIN: all there was
    if (n == 0) {
      ::close(std::exchange(output_, -1));
      return;
    }
    const std::size_t room = kMaxOutput - std::min(kMaxOutput, result_.output.size());
    result_.output.append(buffer.data(), std::min(room, static_cast<std::size_t>(n)));
  }
}

// While the command is not yet reaped its process group cannot belong to
// anyone else, so the group is ended before the command is waited for.
// The command itself is killed too, should its group be gone (it left it
// for a session of its own), so that the wait for it always ends.
void RunningCommand::endGroup() {
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
}

bool RunningCommand::check(std::chrono::milliseconds atMost) {
  if (!running()) return true;
  siginfo_t info{};
  const auto ended = [&] {
    info.si_pid = 0;
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_;
  };
  if (!ended()) readOutput(static_cast<int>(std::max<std::int64_t>(0, atMost.count())));
  if (!ended()) return false;
  readOutput(0);
  // Whatever it left behind in its group (a helper holding the pipe) goes
  // with it.
  endGroup();
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  result_.exitStatus = statusOf(status);
  ended_ = true;
  return true;
}

void RunningCommand::giveUp() {
  if (!running()) return;
  endGroup();
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  readOutput(0);
  result_.exitStatus = statusOf(status);
  result_.timedOut = true;
  ended_ = true;
}

const CommandResult& waitForCommand(RunningCommand& command,
                                    std::chrono::steady_clock::time_point deadline,
                                    const WhileWaiting& whileWaiting) {
  using std::chrono::steady_clock;
  const auto look = whileWaiting ? kLookWhileAnswering : kLookAlone;
  auto last = steady_clock::now();
  // A command that has ended counts, however long ago: the deadline only
  // cuts a wait short.
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now());
    if (command.check(std::clamp(left, std::chrono::milliseconds(0), look))) break;
    const auto after = steady_clock::now();
    if (after >= deadline) {
      command.giveUp();
      break;
    }
    if (whileWaiting) {
      whileWaiting(after - last);
      last = after;
    }
  }
  return command.result();
}

CommandResult runCommand(const std::vector<std::string>& arguments,
                         std::chrono::milliseconds timeout,
                         const std::vector<std::string>& environment,
                         const WhileWaiting& whileWaiting) {
  RunningCommand command(arguments, environment);
  return waitForCommand(command, command.startedAt() + timeout, whileWaiting);
}

}  // namespace cw
