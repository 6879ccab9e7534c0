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
// per pair of reads), so nothing piles up. Pure state, no SDL.

namespace cw::sdl {

class ButtonLatch {
 public:
  // The physical level changed (any device: mouse, key, gamepad).
  void set(bool down) {
    level_ = down;
    if (level_ != reported_) unseen_ = true;
  }

  // One read by the program.
  bool read() {
    if (unseen_) {
      reported_ = !reported_;
      unseen_ = level_ != reported_;
    }
    return reported_;
  }

  bool level() const { return level_; }

 private:
  bool level_ = false;     // what the devices say now
  bool reported_ = false;  // what the last read returned
  bool unseen_ = false;    // the level left `reported_` since that read
};

}  // namespace cw::sdl
