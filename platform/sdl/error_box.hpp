#pragma once
// A message box of the desktop for an error that stops the program before
// its window is up (a settings file with a typo, a data disk that cannot
// be reached or made). Started from the desktop's menu, the program has no
// terminal: without the box its icon would seem to do nothing.

#include <string>

namespace cw {

// Called by main for a window run only (a script run and an export are
// started from a terminal, which shows standard error). Shows `message`,
// the words standard error got, and returns when the user has closed the
// box; returns at once where no box can be shown (no display at all).
// Needs no SDL_Init and leaves SDL as it found it.
void showErrorBox(const std::string& message);

}  // namespace cw
