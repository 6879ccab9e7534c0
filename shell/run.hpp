#pragma once
// The program from start-up to its end, on a machine a host has made.

#include "platform/machine.hpp"

namespace cw {

// Runs start-up and the main loop until the window closes (the script
// ends) or a fatal error; keeps a pad with anything on it as the saved
// picture AUTOSAVE on the data disk. Returns the exit code: 0 closed,
// 1 fatal.
int runProgram(Machine& m);

}  // namespace cw
