#pragma once
// Scripts of the script host: one step a line, `#` starts a comment.
//
//   wait MS              let the program run MS milliseconds of virtual time
//                        (a fraction down to nanoseconds is allowed: 12.5)
//   stick X Y            the raw joystick reading from now on
//   press bottom|top     button levels
//   release bottom|top
//   click bottom|top     exactly one read of that button sees it down
//   key TEXT             queue the characters of TEXT; "quoted text" may hold
//                        blanks, and "" inside quotes stands for one quote
//   key <Name>           queue one special key: <Enter> <Esc> <Backspace>
//                        <Tab> <Left> <Right> <Up> <Down> <Home> <End> <PgUp>
//                        <PgDn> <Ins> <Del> <F1>..<F10>, <Code N> (the one
//                        character of code N) or <Ext N> (NUL + character N)
//   dump FILE            the whole screen memory as a memory-image file
//   png FILE             what the screen shows, as a 320 x 200 PNG
//   quit                 close the program as a closed window would
//
// A step runs at its virtual time, the sum of the waits before it. The
// parser and the formatter live together so that the window host's
// recorder writes exactly what the script host reads.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.hpp"

namespace cw {

enum class StepKind { Wait, Stick, Press, Release, Click, Key, Dump, Png, Quit };

struct Step {
  StepKind kind = StepKind::Wait;
  VirtualNs wait = 0;              // Wait: how long, in virtual nanoseconds
  RawStick stick{};                // Stick
  Button button = Button::Bottom;  // Press, Release, Click
  // Key: the keys one after another, in the order pollKey hands them out:
  // each one character, or NUL and the character of an extended key. One
  // string, so that a long `key` line costs a byte or two a key.
  std::string keys;
  std::string path;  // Dump, Png
  int line = 0;      // where the parser found it; 0 if made by code
};

// A malformed line: its number (from 1) and what is wrong with it.
struct ScriptError : std::runtime_error {
  ScriptError(int lineNumber, const std::string& problem);
  int line;
  std::string problem;
};

// Throws ScriptError for the first malformed line.
std::vector<Step> parseScript(std::string_view text);

// Script text that parses back to the same steps (one or more lines, each
// ending in a newline). A Key step whose keys mix text and special keys is
// written as several `key` lines at the same time.
std::string formatStep(const Step& step);
std::string formatScript(std::span<const Step> steps);

// The first key of a Key step's keys (which must not be empty).
std::string_view firstKey(std::string_view keys);

// The virtual time at which the steps are all done: the sum of their waits.
// parseScript refuses a script whose waits add up to more than 100 years;
// steps made by code that go further end at the clock's last instant.
VirtualNs scriptEnd(std::span<const Step> steps);
VirtualNs addWait(VirtualNs end, VirtualNs wait);

// For a recorder that writes as it goes: the text of `step` to run at
// virtual time `at`, in a script whose steps so far end at `end`; a wait
// comes first when `at` is later, and `end` moves on to `at`.
std::string formatStepAt(VirtualNs& end, VirtualNs at, const Step& step);

}  // namespace cw
