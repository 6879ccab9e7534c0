#pragma once
// A d-pad, a hat switch or a stick whose axes report only their ends and
// centre: held directions that move the reading as the keyboard stick
// does (slowly at first, faster the longer held; one pixel for a tap;
// both ways at once on a diagonal), on the mouse's range. Reading such a
// stick as a position would throw the star from edge to edge. Pure state,
// no host's types; times in milliseconds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/input/keyboard_stick.hpp"
#include "platform/input/stick_sources.hpp"

namespace cw::input {

// The directions one part of a device holds.
struct Directions {
  bool left = false, right = false, up = false, down = false;
};

// A joystick axis in the host's units (-32768..32767): a digital stick's
// sits at an end or at the centre, give or take what an adapter rounds.
constexpr int kAxisBand = 1024;
constexpr bool atEndOrCentre(int axis) {
  const int a = std::abs(axis);
  return a <= kAxisBand || a >= 32767 - kAxisBand;
}

// Tells a joystick's first two axes digital or analogue from what they
// report: digital until a reading between an end and the centre shows an
// analogue stick, which then stays one. A digital stick read as analogue
// even once would jump; an analogue stick pushed from rest passes through
// the middle of its range before it reaches an end.
class AxesKind {
 public:
  // Known from the device itself (an arcade stick is digital, a flight
  // stick analogue): readings no longer change it.
  void knownAs(bool digital) {
    digital_ = digital;
    known_ = true;
  }
  void reported(int axis) {
    if (!known_ && !atEndOrCentre(axis)) knownAs(false);
  }
  bool digital() const { return digital_; }

 private:
  bool digital_ = true;
  bool known_ = false;
};

// A direction held by axis values on a digital stick.
constexpr Directions directionsOfAxes(int x, int y) {
  constexpr int kHalf = 16384;
  return {x <= -kHalf, x >= kHalf, y <= -kHalf, y >= kHalf};
}

class DigitalStick {
 public:
  // A device may hold directions by several parts at once (a joystick's
  // hat and its digital axes): a direction is held while any part holds it.
  enum class Part : std::size_t { Pad, Hat, Axes, Count };

  explicit DigitalStick(StickDevice device) : device_(device) {}

  // What `part` holds from time `ms` on.
  void set(Part part, Directions held, std::uint32_t ms, StickSources& sources) {
    auto& mine = parts_[static_cast<std::size_t>(part)];
    const std::array<bool, 4> now{held.left, held.right, held.up, held.down};
    for (std::size_t a = 0; a < now.size(); ++a) {
      if (mine[a] == now[a]) continue;
      const bool before = holds(a);
      mine[a] = now[a];
      if (holds(a) != before) change(static_cast<Arrow>(a), holds(a), ms, sources);
    }
  }

  // The reading moved on to `ms` while directions are held.
  void advance(std::uint32_t ms, StickSources& sources) {
    if (!stick_.held()) return;
    // Held while another device took the star: go on from where it is.
    if (!sources.steering(device_)) stick_.placeAt(sources.pixel());
    stick_.advance(ms);
    sources.moved(device_, stick_.reading());
  }

 private:
  bool holds(std::size_t arrow) const {
    for (const auto& part : parts_) {
      if (part[arrow]) return true;
    }
    return false;
  }

  void change(Arrow arrow, bool held, std::uint32_t ms, StickSources& sources) {
    if (held) {
      // It takes over where the star is, in whatever device's units.
      if (!sources.steering(device_)) stick_.placeAt(sources.pixel());
      stick_.press(arrow, ms);
    } else {
      stick_.release(arrow, ms);
    }
    sources.moved(device_, stick_.reading());
  }

  StickDevice device_;
  KeyboardStick stick_;
  std::array<std::array<bool, 4>, static_cast<std::size_t>(Part::Count)> parts_{};
};

}  // namespace cw::input
