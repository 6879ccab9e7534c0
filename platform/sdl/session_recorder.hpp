#pragma once
// Writes a window session as a script of the script host, so that
// `--script FILE` replays it exactly. No SDL.
//
// What is recorded is each input as the program read it, at the virtual
// time of the read: the stick reading when a read returns a new one, a
// button's level when a read of that button sees it change (a latched
// click thus becomes a press and a release a read apart), every key
// pollKey handed out. The script host applies a step at the first input
// call at or after its time; replayed, the program makes the same calls at
// the same times, so each step lands on the very read that saw it, and
// the program computes the same screens and files.

#include <array>
#include <ostream>
#include <string>

#include "platform/host.hpp"
#include "platform/script/script.hpp"

namespace cw::sdl {

class SessionRecorder {
 public:
  explicit SessionRecorder(std::ostream& out);

  // Called by the window host after each read, with what it returned.
  void stickRead(VirtualNs now, RawStick reading);
  void buttonRead(VirtualNs now, Button button, bool down);
  void keyRead(VirtualNs now, const std::string& key);  // "" is no key: nothing recorded

  // The window closed: the input call at `now` ends the program.
  void closedAt(VirtualNs now);

  // The session ends without a close (a fatal error): the replay must run
  // on past the last call the program made, `lastCall`, and end there too.
  void endedAfter(VirtualNs lastCall);

  void flush() { out_.flush(); }

 private:
  void write(VirtualNs at, const Step& step);

  std::ostream& out_;
  VirtualNs end_ = 0;           // the script's time so far
  RawStick stick_{};            // the script host starts at 0, 0 ...
  std::array<bool, 2> down_{};  // ... with both buttons up
  bool closed_ = false;
};

}  // namespace cw::sdl
