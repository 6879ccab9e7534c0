/*
 * Runs the program under test in two ways. A script can drive it inside the test process, on a
 * script host and a machine that the returned result goes on owning, with the log, screen and
 * colours copied out once the run ends. Or a built binary runs as a child process whose two output
 * streams are gathered through pipes under a deadline. Both take their folders from the caller,
 * and the first makes a temporary data disk when none is given.
 */
#include "tests/scenario.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "platform/files.hpp"
#include "shell/run.hpp"

namespace cw {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "cw-test-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so it needs a writable buffer, and pattern holds the
  // real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temp folder");
  path_ = pattern;
}

TempDir::~TempDir() {
  // An object that was moved from has an empty path and owns no folder.
  if (path_.empty()) return;
  std::error_code ignored;
  // The overload with an error code is used so that a failed removal does not throw out of the
  // destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScenarioResult::events() const {
  std::vector<std::string> found;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t blank = line.find(' ');
    // "120 beep" gives "beep"; a line without a blank gives an empty string, so the result still
    // has one entry for each line.
    found.push_back(blank == std::string::npos ? std::string() : line.substr(blank + 1));
  }
  return found;
}

ScenarioResult runScenario(std::string_view script, ScenarioOptions options) {
  ScenarioResult r;
  if (options.dataDisk.empty()) {
    // The result owns this folder, so its files can still be read after the run.
    r.ownDataDisk.emplace();
    options.dataDisk = r.ownDataDisk->path();
  }
  r.dataDisk = options.dataDisk;
  // The host writes to this stream and the machine refers to the host, so they are made in this
  // order. Each is on the heap, so its address stays the same when the result is moved.
  r.logStream = std::make_unique<std::ostringstream>();
  r.host = std::make_unique<ScriptHost>(parseScript(script), *r.logStream);
  r.machine = std::make_unique<Machine>(
      *r.host, DiskDrive(options.programDisk, options.dataDisk, options.addOnDisk));
  r.host->watch(*r.machine);
  if (options.beforeRun) options.beforeRun(*r.machine);

  r.exitCode = runProgram(
      *r.machine, [&r](const Program& p) { r.program.emplace(p); }, options.printer);

  r.log = r.logStream->str();
  r.failure = r.host->failure();
  r.screen = r.machine->screen;
  r.colours = r.machine->colours;
  return r;
}

namespace {

// Reads whatever the pipe holds now; false at its end.
bool drain(int fd, std::string& into) {
  std::array<char, 4096> buffer{};
  const ssize_t n = read(fd, buffer.data(), buffer.size());
  if (n > 0) {
    into.append(buffer.data(), static_cast<std::size_t>(n));
    return true;
  }
  // An interrupted read counts as still open, and the next poll tries again.
  return n < 0 && errno == EINTR;
}

// The environment of this process with the run's changes, as execve takes it.
std::vector<std::string> environmentFor(const BinaryRun& run) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const std::string_view name = entry.substr(0, entry.find('='));
    bool changed = false;
    // Inherited entries that the run sets or removes are left out here, so a variable set below
    // does not appear twice.
    for (const auto& [changedName, value] : run.environment) changed |= name == changedName;
    if (!changed) env.emplace_back(entry);
  }
  for (const auto& [name, value] : run.environment) {
    if (value) env.push_back(name + "=" + *value);
  }
  return env;
}

}  // namespace

ProcessResult runBinary(const std::vector<std::string>& args,
                        const std::filesystem::path& workingDir, int timeoutSeconds) {
  BinaryRun run;
  run.workingDir = workingDir;
  run.timeoutSeconds = timeoutSeconds;
  return runBinary(args, run);
}

ProcessResult runBinary(const std::vector<std::string>& args, const BinaryRun& run) {
  const std::filesystem::path& workingDir = run.workingDir;
  std::vector<std::string> envStrings = environmentFor(run);
  std::vector<char*> envp;
  // These pointers go into envStrings, which must stay unchanged until execve. All of this is
  // built before the fork because allocating memory is not async-signal-safe.
  for (std::string& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::array<int, 2> out{}, err{};
  if (pipe(out.data()) != 0 || pipe(err.data()) != 0) throw std::runtime_error("pipe failed");
  const std::string binary = run.binary.empty() ? std::string(CW_BINARY) : run.binary;
  std::vector<std::string> argvStrings{binary};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argvStrings) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // Only async-signal-safe calls from here to exec.
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    // The folder changes before execve, so a relative binary path is resolved from workingDir.
    // Exit code 126 means the folder could not be entered, 127 that the binary could not be
    // started.
    if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(126);
    execve(binary.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // While the parent held a write end open, read would never report the end of that pipe.
  close(out[1]);
  close(err[1]);

  ProcessResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.timeoutSeconds);
  bool signalled = false;
  std::array<pollfd, 2> fds{{{out[0], POLLIN, 0}, {err[0], POLLIN, 0}}};
  int openPipes = 2;
  while (openPipes > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(child, SIGKILL);
      break;
    }
    // The test sees the output gathered so far, which is still empty on the first pass.
    if (run.signal != 0 && !signalled && run.signalWhen && run.signalWhen(result)) {
      kill(child, run.signal);
      signalled = true;
    }
    // Short waits while a signal is still to be sent, to look at the output again.
    const int waitMs = run.signal != 0 && !signalled
                           ? std::min<int>(50, static_cast<int>(left.count()))
                           : static_cast<int>(left.count());
    if (poll(fds.data(), fds.size(), waitMs) < 0 && errno != EINTR) break;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      if (!drain(fds[i].fd, i == 0 ? result.standardOutput : result.standardError)) {
        close(fds[i].fd);
        // poll skips negative descriptors, so a finished pipe no longer wakes the loop.
        fds[i].fd = -1;
        --openPipes;
      }
    }
  }
  for (const pollfd& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed at the deadline by SIGKILL, signal 9, gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ScreenMemory savedScreen(const std::filesystem::path& file) {
  const std::vector<std::uint8_t> bytes = readFileBytes(file);
  const ImageFileView image = parseImageFile(bytes, file.string());
  ScreenMemory s{};
  // Bytes of the screen that the file does not cover stay zero.
  std::copy(image.data.begin(), image.data.end(), s.begin() + image.offset);
  return s;
}

void writeTextFile(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace cw
