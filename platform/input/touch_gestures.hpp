#pragma once
// Fingers on the picture as the joystick's two buttons. The first finger
// down is the stick (the host moves the reading to the point under it and
// along with it); it is the bottom button, held while the finger stays
// down, so that freehand drawing follows the finger, and a tap is a click.
// A second finger that lands within kSecondFingerMs of the first makes the
// touch a two-finger tap: the top button instead, held until a finger
// lifts. The bottom button is therefore pressed only once that time has
// passed with one finger (or at once when the finger lifts sooner): a
// two-finger tap must not first pick or draw under the first finger.
// Fingers that land later, and those still down after a gesture ended, do
// nothing until all are lifted.
//
// Pure state, no host's types; times in milliseconds. Each call queues the button
// changes it makes, in order (a tap is a press and its release), for the
// host to hand to its button latches.

#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/host.hpp"

namespace cw::input {

using FingerId = std::pair<std::int64_t, std::int64_t>;  // touch device, finger on it

struct ButtonChange {
  Button button = Button::Bottom;
  bool down = false;
  friend bool operator==(const ButtonChange&, const ButtonChange&) = default;
};

class TouchGestures {
 public:
  static constexpr std::uint32_t kSecondFingerMs = 100;

  void fingerDown(FingerId finger, std::uint32_t ms) {
    tick(ms);
    down_.insert(finger);
    if (state_ == State::Idle) {
      state_ = State::Deciding;
      steering_ = finger;
      firstDownMs_ = ms;
    } else if (state_ == State::Deciding) {
      state_ = State::TopHeld;
      changes_.push_back({Button::Top, true});
    }
  }

  void fingerUp(FingerId finger, std::uint32_t ms) {
    tick(ms);
    if (down_.erase(finger) == 0) return;  // went down before we looked
    switch (state_) {
      case State::Deciding:  // lifted before a second finger came: a tap
        changes_.push_back({Button::Bottom, true});
        changes_.push_back({Button::Bottom, false});
        state_ = State::Ended;
        break;
      case State::BottomHeld:
        if (finger != steering_) break;
        changes_.push_back({Button::Bottom, false});
        state_ = State::Ended;
        break;
      case State::TopHeld:
        changes_.push_back({Button::Top, false});
        state_ = State::Ended;
        break;
      default: break;
    }
    if (finger == steering_) steering_.reset();
    if (down_.empty()) state_ = State::Idle;
  }

  // The time passed: one finger held long enough is the bottom button.
  void tick(std::uint32_t ms) {
    // Signed: a finger's own event time may be a little before the last tick.
    const std::int64_t since = static_cast<std::int64_t>(ms) - firstDownMs_;
    if (state_ == State::Deciding && since >= kSecondFingerMs) {
      state_ = State::BottomHeld;
      changes_.push_back({Button::Bottom, true});
    }
  }

  // The finger that steers: its moves move the reading.
  bool steers(FingerId finger) const { return steering_ == finger; }
  // One finger is down and it is not yet known whether another will come.
  bool deciding() const { return state_ == State::Deciding; }

  std::vector<ButtonChange> takeChanges() {
    std::vector<ButtonChange> taken;
    taken.swap(changes_);
    return taken;
  }

 private:
  enum class State { Idle, Deciding, BottomHeld, TopHeld, Ended };

  State state_ = State::Idle;
  std::set<FingerId> down_;
  std::optional<FingerId> steering_;
  std::uint32_t firstDownMs_ = 0;
  std::vector<ButtonChange> changes_;
};

}  // namespace cw::input
