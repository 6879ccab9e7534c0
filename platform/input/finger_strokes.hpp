#pragma once
// Fingers on the picture as the program reads them: the gestures of
// touch_gestures.hpp, with the steering finger's path, paced to the
// program's reads so that a stroke draws from where the finger went down.
//
// While it is not yet known whether a second finger will come, the star
// waits where the finger went down and the path is kept. Once the finger
// is known to be alone, the bottom button goes down there and the path is
// played after it, one point for each time the program reads the stick:
// the freehand tool joins each reading to the one before, so every point
// is one stretch of the line. A two-finger tap drops the path and draws
// nothing. Moves that come later join the end of the same queue, so the
// star catches up with the finger within a few reads.
//
// The program reads the stick and then the buttons, and acts on a press at
// the place read just before it; the freehand tool draws to a place only
// when the pass that read it saw the button down. So the button changes
// that follow a place in the queue are handed out at the next stick read
// after it (which then leaves the stick where it was), never with the
// place itself nor with a later one. A screen that reads only the buttons
// (the calibration waiting for a press, a wait for a release, the file
// menu) would stop the queue at its next point: a second read of a button
// with no stick read between hands out everything at once, the last place
// first. The top button acts at no place, and its changes never wait for
// one.
// Pure state, no host's types; places are screen pixels, times ms.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "platform/host.hpp"
#include "platform/input/touch_gestures.hpp"

namespace cw::input {

struct TimedChange {
  ButtonChange change;
  std::uint32_t ms = 0;  // when the fingers made it, for the latch's stale clicks
};

// What one read of the program hands out: move the stick first, then the
// buttons' changes in order.
struct FingerRead {
  std::optional<RawStick> stick;
  std::vector<TimedChange> buttons;
};

class FingerStrokes {
 public:
  // More waiting than this (a screen that reads nothing while a child
  // scribbles) is boiled down to where it ends.
  static constexpr std::size_t kMostWaiting = 4096;

  void fingerDown(FingerId finger, RawStick at, std::uint32_t ms) {
    gestures_.fingerDown(finger, ms);
    takeGestureChanges(ms);
    if (gestures_.steers(finger)) queueStick(at);  // the star goes under it at once
  }

  void fingerMoved(FingerId finger, RawStick at, std::uint32_t ms) {
    tick(ms);
    if (gestures_.steers(finger)) follow(at);
  }

  void fingerUp(FingerId finger, RawStick at, std::uint32_t ms) {
    tick(ms);
    if (gestures_.steers(finger)) follow(at);
    gestures_.fingerUp(finger, ms);
    takeGestureChanges(ms);
  }

  void tick(std::uint32_t ms) {
    gestures_.tick(ms);
    takeGestureChanges(ms);
  }

  // The program reads the stick: the changes that belong to the place it
  // read last, else the next place.
  FingerRead stickRead() {
    readsWithoutStick_[0] = readsWithoutStick_[1] = 0;
    placeHandedOut_ = false;
    FingerRead read;
    if (!steps_.empty() && steps_.front().isStick) {
      read.stick = steps_.front().at;
      steps_.pop_front();
      placeHandedOut_ = true;
    } else {
      read.buttons = leadingButtons();
    }
    handOutTop(read.buttons);
    return read;
  }

  // The program reads a button. The bottom button's changes up to the next
  // place, unless this pass of the program has just been handed a new
  // place (what comes after it waits for the next stick read, so that the
  // pass sees the button as it was on the way there). The top button is
  // read after the bottom one, so its read hands out no change of the
  // bottom button: the pass has read that one already. The top button acts
  // at no place: its changes go at any read, never behind a place (a
  // release held back would be a second press on the next screen). On a
  // screen that reads a button twice without the stick, everything.
  FingerRead buttonRead(Button button) {
    if (++readsWithoutStick_[index(button)] >= 2) return everything();
    FingerRead read;
    if (button == Button::Bottom && !placeHandedOut_) read.buttons = leadingButtons();
    handOutTop(read.buttons);
    return read;
  }

 private:
  struct Step {
    bool isStick = false;
    RawStick at{};
    TimedChange change{};
  };

  void follow(RawStick at) {
    if (gestures_.deciding()) {
      if (path_.empty() || !same(path_.back(), at)) path_.push_back(at);
    } else {
      queueStick(at);
    }
  }

  void takeGestureChanges(std::uint32_t ms) {
    for (const ButtonChange& change : gestures_.takeChanges()) {
      queueButton({change, ms});
      if (change.down) {
        // Alone: the kept path follows the press. Two fingers: it is dropped.
        if (change.button == Button::Bottom) {
          for (const RawStick& at : path_) queueStick(at);
        }
        path_.clear();
      }
    }
  }

  void queueStick(RawStick at) {
    if (lastStick_ && same(*lastStick_, at)) return;  // no step that moves nothing
    lastStick_ = at;
    steps_.push_back({true, at, {}});
    if (steps_.size() > kMostWaiting) boilDown();
  }

  void queueButton(TimedChange change) {
    if (change.change.button == Button::Top) {
      if (top_.size() >= kMostWaiting) top_.erase(top_.begin(), top_.begin() + 2);  // a whole click
      top_.push_back(change);
      return;
    }
    steps_.push_back({false, {}, change});
    if (steps_.size() > kMostWaiting) boilDown();
  }

  void handOutTop(std::vector<TimedChange>& into) {
    into.insert(into.end(), top_.begin(), top_.end());
    top_.clear();
  }

  std::vector<TimedChange> leadingButtons() {
    std::vector<TimedChange> changes;
    while (!steps_.empty() && !steps_.front().isStick) {
      changes.push_back(handOut(steps_.front().change));
      steps_.pop_front();
    }
    return changes;
  }

  FingerRead everything() {
    FingerRead read;
    for (const Step& step : steps_) {
      if (step.isStick) {
        read.stick = step.at;
      } else {
        read.buttons.push_back(handOut(step.change));
      }
    }
    steps_.clear();
    handOutTop(read.buttons);
    return read;
  }

  // The queue as its last place and the bottom button's last level.
  void boilDown() {
    std::optional<RawStick> at;
    std::optional<TimedChange> last;
    for (const Step& step : steps_) {
      if (step.isStick) at = step.at;
      if (!step.isStick) last = step.change;
    }
    steps_.clear();
    if (at) steps_.push_back({true, *at, {}});
    if (last && last->change.down != bottomHandedDown_) steps_.push_back({false, {}, *last});
  }

  TimedChange handOut(const TimedChange& change) {
    bottomHandedDown_ = change.change.down;
    return change;
  }

  static std::size_t index(Button button) { return button == Button::Bottom ? 0 : 1; }
  static bool same(RawStick a, RawStick b) { return a.x == b.x && a.y == b.y; }

  TouchGestures gestures_;
  std::vector<RawStick> path_;         // travelled while undecided
  std::deque<Step> steps_;             // places and the bottom button's changes
  std::vector<TimedChange> top_;       // the top button's changes
  std::optional<RawStick> lastStick_;  // the last place queued
  bool bottomHandedDown_ = false;
  int readsWithoutStick_[2] = {0, 0};  // of each button
  bool placeHandedOut_ = false;        // by the last stick read
};

}  // namespace cw::input
