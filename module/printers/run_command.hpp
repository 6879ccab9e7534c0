#pragma once
// Runs a program of the system (the printer's `lp`, `lpstat`) with an
// argument list, never through a shell, so nothing in an argument (a file
// name, a printer's name) can become a command. Each is started in a
// process group of its own, so that a program that is given up on is
// ended together with whatever it started (a print filter, a helper that
// talks to the print server). The group's leader is a small keeper
// process that ends the group as soon as this program ends, even killed:
// nothing of a print outlives the program. Called by the printer backends.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "module/printer.hpp"  // WhileWaiting

namespace cw {

struct CommandResult {
  bool started = false;   // false: no such program, or it could not be run
  int startError = 0;     // errno when it was not started
  bool timedOut = false;  // ended by us after the time allowed
  int exitStatus = -1;    // when it exited; -1 when a signal ended it
  std::string output;     // what it wrote to standard output and error, at most 4 KiB

  bool succeeded() const { return started && !timedOut && exitStatus == 0; }
};

// One command started in its own process group, its output read as it
// comes. Ending the object ends the group if the command still runs, so
// no way out of a wait (an exception included) leaves it running.
class RunningCommand {
 public:
  // `arguments[0]` is looked up on PATH. Standard input is /dev/null.
  // `environment` adds or replaces variables ("LC_ALL=C") for it only.
  RunningCommand(const std::vector<std::string>& arguments,
                 const std::vector<std::string>& environment = {});
  ~RunningCommand();
  RunningCommand(const RunningCommand&) = delete;
  RunningCommand& operator=(const RunningCommand&) = delete;

  // Reads what it wrote and looks whether it has ended, waiting at most
  // `atMost` for either. True once it has ended (or was never started).
  bool check(std::chrono::milliseconds atMost);
  // Kills the whole process group, waits for the command itself and marks
  // the result timed out.
  void giveUp();
  bool running() const { return pid_ > 0 && !ended_; }
  std::chrono::steady_clock::time_point startedAt() const { return startedAt_; }
  const CommandResult& result() const { return result_; }

 private:
  void readOutput(int waitMs);
  void endGroup();

  CommandResult result_;
  pid_t pid_ = -1;
  int output_ = -1;  // the read end of its standard output and error
  int life_ = -1;    // closed as the program ends: the keeper then ends the group
  bool ended_ = false;
  std::chrono::steady_clock::time_point startedAt_ = std::chrono::steady_clock::now();
};

// Runs a command to its end, or until `timeout` passes; then its process
// group is killed. `whileWaiting`, when given, is called between looks.
CommandResult runCommand(const std::vector<std::string>& arguments,
                         std::chrono::milliseconds timeout,
                         const std::vector<std::string>& environment = {},
                         const WhileWaiting& whileWaiting = {});

// Waits for a command started earlier until it ends or `deadline` passes
// (then it is given up), calling `whileWaiting` between looks.
const CommandResult& waitForCommand(RunningCommand& command,
                                    std::chrono::steady_clock::time_point deadline,
                                    const WhileWaiting& whileWaiting = {});

}  // namespace cw
