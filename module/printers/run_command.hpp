#pragma once
// Runs a program of the system (the printer's `lp`, `lpstat`) with an
// argument list, never through a shell, so nothing in an argument (a file
// name, a printer's name) can become a command. Called by the printer
// backends while the child waits.

#include <chrono>
#include <string>
#include <vector>

namespace cw {

struct CommandResult {
  bool started = false;   // false: no such program, or it could not be run
  int startError = 0;     // errno when it was not started
  bool timedOut = false;  // killed after the time allowed
  int exitStatus = -1;    // when it exited; -1 when a signal ended it
  std::string output;     // what it wrote to standard output and error, at most 4 KiB

  bool succeeded() const { return started && !timedOut && exitStatus == 0; }
};

// `arguments[0]` is looked up on PATH. Standard input is /dev/null.
// `environment` adds or replaces variables ("LC_ALL=C") for the child only.
CommandResult runCommand(const std::vector<std::string>& arguments,
                         std::chrono::milliseconds timeout,
                         const std::vector<std::string>& environment = {});

}  // namespace cw
