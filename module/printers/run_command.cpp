#include "module/printers/run_command.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string_view>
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
    // Whole names are compared: "LC_ALL=C" displaces an inherited "LC_ALL=de_DE" but leaves
    // "LC_TIME" alone.
    for (const std::string& c : changes) replaced = replaced || c.substr(0, c.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), changes.begin(), changes.end());
  return env;
}

// The pointers lead into the given strings, which must outlive them and stay unchanged. The null
// at the end is how the spawn call finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// What the keeper needs to start the command, all made before the fork:
// between fork and exec only async-signal-safe calls may be made.
struct Launch {
  const char* program = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  int output = -1;  // the write end of the output pipe
  int life = -1;    // the read end of a pipe the program alone can write to
  int report = -1;  // where an exec that failed writes its errno
};

// Closes every descriptor from `from` on but the given ones (sorted): the
// keeper lives on its own and must hold nothing of the program's open,
// least of all the write end of another command's life pipe.
void closeRange(int first, int last) {
#ifdef __linux__
  ::close_range(static_cast<unsigned>(first), static_cast<unsigned>(last), 0);
#else
  // The browser build runs no commands; elsewhere, one by one.
  const long most = ::sysconf(_SC_OPEN_MAX);
  for (long fd = first; fd <= last && fd < (most > 0 ? most : 1024); ++fd)
    ::close(static_cast<int>(fd));
#endif
}

void closeAllBut(int from, std::array<int, 3> kept) {
  std::sort(kept.begin(), kept.end());
  for (const int fd : kept) {
    if (fd > from) closeRange(from, fd - 1);
    from = std::max(from, fd + 1);
  }
  closeRange(from, std::numeric_limits<int>::max());
}

// A descriptor that becomes readable when the process ends; -1 where the
// kernel has none (then its end is looked for often).
int endOf(pid_t process) {
#if defined(__linux__) && defined(SYS_pidfd_open)
  return static_cast<int>(::syscall(SYS_pidfd_open, process, 0));
#else
  (void)process;
  return -1;
#endif
}

void reportErrno(int fd) {
  const int error = errno;
  [[maybe_unused]] const ssize_t written = ::write(fd, &error, sizeof error);
}

// The command itself: parent-death signal first, so that it ends with its
// keeper however that ends (checked once more, the keeper may have died
// before the signal was set).
[[noreturn]] void startCommand(const Launch& l, pid_t keeper) {
#ifdef __linux__
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != keeper) ::_exit(127);
#else
  (void)keeper;
#endif
  ::close(l.life);
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (input < 0 || ::dup2(input, 0) < 0 || ::dup2(l.output, 1) < 0 || ::dup2(l.output, 2) < 0) {
    reportErrno(l.report);
    ::_exit(127);
  }
  ::signal(SIGPIPE, SIG_DFL);  // whatever the program ignores
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(l.program, l.argv, l.envp);
  reportErrno(l.report);
  ::_exit(127);
}

// Ends the way the command ended, so that the program sees its status.
[[noreturn]] void endAs(int status) {
  if (WIFSIGNALED(status)) {
    const rlimit noCore{0, 0};  // the command's crash is no core of ours
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::signal(WTERMSIG(status), SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::kill(::getpid(), WTERMSIG(status));
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128);
}

// The keeper: leader of the command's process group, it waits for the
// command and for the program. Should the program end first, however it
// ends (a SIGKILL too), its end of the life pipe closes and the keeper
// ends the whole group, helpers of the command included: nothing of a
// print outlives the program.
[[noreturn]] void keep(const Launch& l) {
  ::setpgid(0, 0);
  closeAllBut(3, {l.output, l.life, l.report});
  // Nor the program's standard streams: whoever reads them sees their end
  // when the program ends.
  if (const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC); null >= 0) {
    for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
  }
  const pid_t keeper = ::getpid();
  const pid_t command = ::fork();
  if (command == 0) startCommand(l, keeper);
  if (command < 0) {
    reportErrno(l.report);
    ::_exit(127);
  }
  ::close(l.output);
  ::close(l.report);
  const int ended = endOf(command);
  for (;;) {
    int status = 0;
    if (::waitpid(command, &status, WNOHANG) == command) endAs(status);
    std::array<pollfd, 2> looks{{{l.life, POLLIN, 0}, {ended, POLLIN, 0}}};
    // Without a pidfd (an old kernel) the command's end is looked for often.
    const int got = ::poll(looks.data(), ended >= 0 ? 2 : 1, ended >= 0 ? -1 : 10);
    if (got > 0 && looks[0].revents != 0) ::kill(0, SIGKILL);  // the program is gone
  }
}

// The program's `PATH` lookup of `name`, done before the fork; empty when
// there is no such program.
std::string programOnPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/bin:/usr/bin";
  for (;;) {
    const std::size_t colon = folders.find(':');
    std::string folder(folders.substr(0, colon));
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    if (colon == std::string_view::npos) return {};
    folders.remove_prefix(colon + 1);
  }
}

// The errno an exec that failed wrote, once the exec is done either way
// (the pipe closes as it succeeds); 0 when it succeeded.
int execError(int report) {
  int error = 0;
  std::size_t got = 0;
  for (;;) {
    const ssize_t n = ::read(report, reinterpret_cast<char*>(&error) + got, sizeof error - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
    if (got == sizeof error) break;
  }
  return got == sizeof error ? error : 0;
}

int statusOf(int waitStatus) { return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1; }

}  // namespace

RunningCommand::RunningCommand(const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment) {
  if (arguments.empty()) return;
  const std::string program = programOnPath(arguments[0]);
  if (program.empty()) {
    result_.startError = ENOENT;
    return;
  }
  std::vector<std::string> args = arguments;
  std::vector<std::string> env = childEnvironment(environment);
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);
  int output[2], life[2], report[2];
  if (::pipe2(output, O_CLOEXEC) != 0) {
    result_.startError = errno;
    return;
  }
  const bool lifePipe = ::pipe2(life, O_CLOEXEC) == 0;
  if (!lifePipe || ::pipe2(report, O_CLOEXEC) != 0) {
    result_.startError = errno;
    for (const int fd : {output[0], output[1]}) ::close(fd);
    if (lifePipe) {
      for (const int fd : {life[0], life[1]}) ::close(fd);
    }
    return;
  }
  const Launch launch{program.c_str(), argv.data(), envp.data(), output[1], life[0], report[1]};
  const pid_t pid = ::fork();
  if (pid == 0) keep(launch);
  const int forkError = errno;
  if (pid > 0) ::setpgid(pid, pid);  // as the keeper does: at once, for a giveUp that comes early
  ::close(output[1]);
  ::close(life[0]);
  ::close(report[1]);
  const int error = pid < 0 ? forkError : execError(report[0]);
  ::close(report[0]);
  if (error != 0) {
    if (pid > 0) {
      while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
    ::close(output[0]);
    ::close(life[1]);
    result_.startError = error;
    return;
  }
  ::fcntl(output[0], F_SETFL, ::fcntl(output[0], F_GETFL) | O_NONBLOCK);
  output_ = output[0];
  life_ = life[1];
  pid_ = pid;
  result_.started = true;
  startedAt_ = std::chrono::steady_clock::now();
}

RunningCommand::~RunningCommand() {
  if (running()) giveUp();
  if (output_ >= 0) ::close(output_);
  if (life_ >= 0) ::close(life_);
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
// The keeper is killed too, should its group be gone, so that the wait
// for it always ends; a command that left the group for a session of its
// own ends with the keeper by its parent-death signal.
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
