#pragma once
// The stick before the bottom button. A pass of the pointer loop reads the
// stick, draws the star and only then reads the buttons; events reach a
// host in batches (at a pump, at a frame, during a sleep), and a batch can
// land between those reads. A tap or a click at a new place (the move and
// the press in one batch) would then reach the program as a press at the
// old place, one poll before the move: the freehand tool joins the new
// stroke to the end of the last with a straight line. So a press of the
// bottom button that comes with a move the program has not read yet waits:
// the first bottom read after it reports what the last one did, and the
// next one, which in the pointer loop comes after the next stick read, sees
// it. Releases and the top button, which act at no place, never wait. A
// screen that reads only the buttons sees such a press one read later.
// Pure state, no host calls.

#include "platform/host.hpp"

namespace cw::input {

class StickFirst {
 public:
  // The program read the stick and saw `seen`.
  void stickRead(const RawStick& seen) {
    seen_ = seen;
    stickReadOnce_ = true;
    waiting_ = false;
  }

  // The bottom button's level changed while the stick reads `now`.
  void bottomChanged(bool down, const RawStick& now) {
    if (down && stickReadOnce_ && (now.x != seen_.x || now.y != seen_.y)) waiting_ = true;
  }

  // One read of the bottom button: `latched` reads the host's latch, only
  // when the press may be seen, so that nothing is consumed while it waits.
  template <typename ReadLatch>
  bool readBottom(ReadLatch&& latched) {
    if (waiting_) {
      waiting_ = false;
      return reported_;
    }
    reported_ = latched();
    return reported_;
  }

 private:
  RawStick seen_{};
  bool stickReadOnce_ = false;
  bool waiting_ = false;
  bool reported_ = false;
};

}  // namespace cw::input
