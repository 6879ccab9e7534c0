#pragma once
// Scenario tests: a short script drives the whole program in-process on the
// script host, and the test reads what the run left behind (the screen, the
// colours, the event log, the files on the disks, the Program record).
//
//   const auto r = runScenario(R"(
//     stick 0 0
//     press bottom
//     wait 100
//     ...
//   )");
//   EXPECT_EQ(r.exitCode, 0);
//   EXPECT_EQ(r.pixel(10, 10), 3);
//   EXPECT_EQ(r.program->selection, 7);
//
// And the real binary as a subprocess, for what only main does.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.hpp"
#include "platform/script/script_host.hpp"
#include "shell/program.hpp"

namespace cw {

// A fresh folder under the temp directory, removed with everything in it
// when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(TempDir&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  TempDir& operator=(TempDir&&) = delete;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

struct ScenarioOptions {
  std::filesystem::path programDisk = CW_BUILT_PROGRAM_DISK;
  std::filesystem::path dataDisk;  // empty: a fresh temp folder, kept in the result
  std::filesystem::path addOnDisk = CW_BUILT_ADDON_DISK;
  // Runs after the machine is made and before the program starts: inject
  // drive faults, insert a disk, preset the screen.
  std::function<void(Machine&)> beforeRun;
  PrinterBackend* printer = nullptr;  // where prints go; none: the child is told there is none
};

struct ScenarioResult {
  int exitCode = 0;
  std::string log;        // the event log, one "MS EVENT" line each
  std::string failure;    // the script host's failure(): a dump or png not written
  ScreenMemory screen{};  // as the run ended
  Colours colours{};
  std::filesystem::path dataDisk;  // the data disk folder the run used

  // Kept alive so that `program->machine` still refers to a live machine
  // (its drive, clock and screen as the run ended).
  std::optional<TempDir> ownDataDisk;
  std::unique_ptr<std::ostringstream> logStream;
  std::unique_ptr<ScriptHost> host;
  std::unique_ptr<Machine> machine;
  std::optional<Program> program;  // the Program as runProgram ended; empty if it never said

  int pixel(int x, int y) const { return pixelAt(screen, x, y); }
  // The log's events without their times, in order ("beep", "save ...").
  std::vector<std::string> events() const;
};

// Parses the script (a malformed one throws ScriptError) and runs the whole
// program on it.
ScenarioResult runScenario(std::string_view script, ScenarioOptions options = {});

// The real binary (CW_BINARY) with these arguments, standard input from
// /dev/null, in `workingDir` when given. Killed after `timeoutSeconds`.
struct ProcessResult {
  int exitCode = -1;  // 128 + the signal when it was killed by one
  bool timedOut = false;
  std::string standardOutput;
  std::string standardError;
};
ProcessResult runBinary(const std::vector<std::string>& args,
                        const std::filesystem::path& workingDir = {}, int timeoutSeconds = 120);

// The same, with more said about the run.
struct BinaryRun {
  std::filesystem::path workingDir;
  int timeoutSeconds = 120;
  // Variables to set (a value) or to remove (none) for the binary.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  // Sent once, the first time `signalWhen` says yes to the output so far.
  int signal = 0;
  std::function<bool(const ProcessResult& soFar)> signalWhen;
  // Another of the build's programs instead (make_disks); empty: CW_BINARY.
  std::string binary;
};
ProcessResult runBinary(const std::vector<std::string>& args, const BinaryRun& run);

// The whole content of a file; empty if it cannot be read.
std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path);
// The screen a saved picture file holds (read as the program loads one).
ScreenMemory savedScreen(const std::filesystem::path& file);
void writeTextFile(const std::filesystem::path& path, std::string_view text);

}  // namespace cw
