#pragma once
// The program from start-up to its end, on a machine a host has made.

#include <functional>
#include <optional>
#include <vector>

#include "platform/machine.hpp"

namespace cw {

struct Program;
class PrinterBackend;

// Runs start-up and the main loop until the window closes (the script
// ends) or a fatal error; keeps a pad with anything on it as the saved
// picture AUTOSAVE on the data disk. Returns the exit code: 0 closed,
// 1 fatal. `atEnd`, when given, sees the program's state as it ended
// (scenario tests read it). `printer` takes the printed pages; with none,
// a print tells the child there is no printer. `start` says how the
// program starts (below).
struct StartSettings {
  std::optional<ScreenMemory> picture;  // a saved picture on the pad when the menu first comes
  std::vector<std::uint8_t> pictureMakingOf;  // the making-of beside it; empty: none
  bool diskPrompts = true;                    // false: no "Insert ... disk" prompts
  int printDelaySeconds = 0;                  // the least time between two prints; 0: none
};
int runProgram(Machine& m, const std::function<void(const Program&)>& atEnd = {},
               PrinterBackend* printer = nullptr, const StartSettings& start = {});

}  // namespace cw
