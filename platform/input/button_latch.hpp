#pragma once
// One joystick button as the program reads it. Events reach the host in
// batches (at each pump, up to a frame apart), while the program reads the
// button several times a frame; a click whose press and release arrive in
// the same batch would otherwise never be seen down. So every change of
// level that no read has seen yet is kept, and the next read reports it:
//
//   - a click shorter than the gap between two reads: one read sees it
//     down, the next one up again;
//   - a release and a new press between two reads: one read sees it up;
//   - a button held down reads down on every read until it is let go.
//
// Several changes between two reads collapse into one (at most one click
// per pair of reads), so nothing piles up. A whole click that no read saw
// for a quarter of a second is dropped: it was made on a screen that does
// not look at the buttons (the title, typing, a long flip), where the old
// machine would have missed it too, and it must not act on the next screen.
// Pure state, no host's types; times in milliseconds of real time.

#include <cstdint>

namespace cw::input {

constexpr std::uint32_t kStaleClickMs = 250;

class ButtonLatch {
 public:
  // The physical level changed (any device: mouse, key, gamepad).
  void set(bool down, std::uint32_t nowMs = 0) {
    level_ = down;
    if (level_ != reported_) {
      if (!unseen_) changedAtMs_ = nowMs;
      unseen_ = true;
    }
  }

  // One read by the program.
  bool read(std::uint32_t nowMs = 0) {
    if (unseen_ && level_ == reported_ && nowMs - changedAtMs_ > kStaleClickMs) unseen_ = false;
    if (unseen_) {
      reported_ = !reported_;
      unseen_ = level_ != reported_;
    }
    return reported_;
  }

 private:
  bool level_ = false;             // what the devices say now
  bool reported_ = false;          // what the last read returned
  bool unseen_ = false;            // the level left `reported_` since that read
  std::uint32_t changedAtMs_ = 0;  // when it first left it
};

}  // namespace cw::input
