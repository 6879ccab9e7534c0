/*
 * Starts a program with both its outputs on one pipe, reads the pipe until it closes, then
 * collects the exit status. One deadline covers the reading and the waiting, and a child that
 * passes it is killed. Reading comes before waiting, as a child blocked on a full pipe would never
 * exit.
 */
#include "module/printers/run_command.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

extern char** environ;

namespace cw {
namespace {

constexpr std::size_t kMaxOutput = 4096;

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

struct Pipe {
  // -1 marks an end that is not open, so one closed early is not closed again.
  int read = -1, write = -1;
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
};

// Reads the child's output until it closes it or the time is up.
bool collectOutput(int fd, std::chrono::steady_clock::time_point deadline, std::string& output) {
  std::array<char, 1024> buffer{};
  for (;;) {
    // Worked out anew on each pass, so a child that keeps writing a little gains no time.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return ready == 0 ? false : true;
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    // With 4000 bytes kept and 1024 read, 96 are added. Later bytes are read and dropped, so the
    // child can go on writing.
    const std::size_t room = kMaxOutput - std::min(kMaxOutput, output.size());
    output.append(buffer.data(), std::min(room, static_cast<std::size_t>(n)));
  }
}

// Waits for the child's end until the deadline, then kills it: a child
// that closed its output but goes on must not hang the program either.
int waitForExit(pid_t pid, std::chrono::steady_clock::time_point deadline, bool& timedOut) {
  int status = 0;
  for (;;) {
    // Looks without blocking while there is time. Once timedOut is set the child has been sent
    // SIGKILL, and the blocking call collects it so that no zombie stays.
    const pid_t done = ::waitpid(pid, &status, timedOut ? 0 : WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return -1;
    if (done == 0 && std::chrono::steady_clock::now() >= deadline) {
      timedOut = true;
      ::kill(pid, SIGKILL);
    } else if (done == 0) {
      ::usleep(2000);
    }
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

CommandResult runCommand(const std::vector<std::string>& arguments,
                         std::chrono::milliseconds timeout,
                         const std::vector<std::string>& environment) {
  CommandResult result;
  if (arguments.empty()) return result;
  std::vector<std::string> args = arguments;
  std::vector<std::string> env = childEnvironment(environment);
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);

  Pipe out;
  int fds[2];
  // O_CLOEXEC keeps the pipe's own descriptors out of the child; the copies made by dup2 as 1 and
  // 2 stay open there.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    result.startError = errno;
    return result;
  }
  out.read = fds[0];
  out.write = fds[1];

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write, 1);
  posix_spawn_file_actions_adddup2(&actions, out.write, 2);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(std::exchange(out.write, -1));
  // posix_spawnp returns the error number instead of setting errno.
  if (spawned != 0) {
    result.startError = spawned;
    return result;
  }
  result.started = true;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The parent's write end must be closed by now, or read would never see the end of the output.
  if (!collectOutput(out.read, deadline, result.output)) {
    result.timedOut = true;
    ::kill(pid, SIGKILL);
  }
  result.exitStatus = waitForExit(pid, deadline, result.timedOut);
  return result;
}

}  // namespace cw
