#pragma once
// The keyboard stick: held arrow keys move a raw reading over the mouse's
// range (0..319, 0..199), slowly at first and faster the longer a key is
// held, so that a short tap moves it one pixel and the far corner is about
// three seconds away. It lets a child or parent without a mouse or gamepad
// through the calibration screens, which read only the stick and the
// bottom button; a d-pad, a hat switch and a digital stick steer by the
// same rule. Pure state, no host's types; times in milliseconds.
//
// The distance is the exact integral of the speed over the time held, so
// the reading does not depend on how often it is looked at.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "platform/host.hpp"
#include "platform/screen_memory.hpp"

namespace cw::input {

enum class Arrow { Left, Right, Up, Down };

class KeyboardStick {
 public:
  // Pixels a second: at the press, the most, and the gain each second.
  static constexpr double kStartSpeed = 15.0;
  static constexpr double kTopSpeed = 160.0;
  static constexpr double kSpeedUp = 60.0;

  // Pixels travelled in the first `ms` of a hold.
  static double distanceAfter(double ms) {
    const double t = std::max(0.0, ms) / 1000.0;
    const double rampEnd = (kTopSpeed - kStartSpeed) / kSpeedUp;
    if (t <= rampEnd) return kStartSpeed * t + kSpeedUp * t * t / 2;
    return distanceAfter(rampEnd * 1000.0) + kTopSpeed * (t - rampEnd);
  }

  // The reading jumps here (the keyboard stick takes over where the star
  // already is, so it does not jump on the screen).
  void placeAt(RawStick at) {
    x_ = std::clamp<double>(at.x, 0, kScreenWidth - 1);
    y_ = std::clamp<double>(at.y, 0, kScreenHeight - 1);
  }

  void press(Arrow arrow, std::uint32_t ms) {
    advance(ms);
    Hold& h = holds_[index(arrow)];
    if (h.held) return;
    h = {true, ms};
  }

  void release(Arrow arrow, std::uint32_t ms) {
    advance(ms);
    Hold& h = holds_[index(arrow)];
    if (!h.held) return;
    h.held = false;
    if (holds_[index(opposite(arrow))].held) return;
    // A tap too short to cover a pixel still moves one, and a hold ends on
    // the pixel it shows, so that the next tap moves exactly one more.
    const bool across = arrow == Arrow::Left || arrow == Arrow::Right;
    double& along = across ? x_ : y_;
    const double shortOf = 1.0 - distanceAfter(ms > h.sinceMs ? ms - h.sinceMs : 0);
    if (shortOf > 0) along += arrow == Arrow::Right || arrow == Arrow::Down ? shortOf : -shortOf;
    along = std::floor(along + kHair);
    clampToScreen();
  }

  bool held() const {
    return std::any_of(holds_.begin(), holds_.end(), [](const Hold& h) { return h.held; });
  }

  // Moves the reading on to time `ms` (earlier times change nothing).
  void advance(std::uint32_t ms) {
    if (ms <= lastMs_) return;
    x_ += travelled(Arrow::Right, ms) - travelled(Arrow::Left, ms);
    y_ += travelled(Arrow::Down, ms) - travelled(Arrow::Up, ms);
    clampToScreen();
    lastMs_ = ms;
  }

  RawStick reading() const {
    return {static_cast<int>(std::floor(x_ + kHair)), static_cast<int>(std::floor(y_ + kHair))};
  }

 private:
  struct Hold {
    bool held = false;
    std::uint32_t sinceMs = 0;
  };

  // The pieces of a hold may add up to a hair less than the whole.
  static constexpr double kHair = 1e-6;

  static std::size_t index(Arrow arrow) { return static_cast<std::size_t>(arrow); }

  static Arrow opposite(Arrow arrow) {
    switch (arrow) {
      case Arrow::Left: return Arrow::Right;
      case Arrow::Right: return Arrow::Left;
      case Arrow::Up: return Arrow::Down;
      default: return Arrow::Up;
    }
  }

  void clampToScreen() {
    x_ = std::clamp<double>(x_, 0, kScreenWidth - 1);
    y_ = std::clamp<double>(y_, 0, kScreenHeight - 1);
  }

  // How far a held arrow moved between the last advance and `ms`.
  double travelled(Arrow arrow, std::uint32_t ms) const {
    const Hold& h = holds_[index(arrow)];
    if (!h.held) return 0;
    const std::uint32_t from = std::max(lastMs_, h.sinceMs);
    return distanceAfter(ms - h.sinceMs) - distanceAfter(from - h.sinceMs);
  }

  double x_ = kScreenWidth / 2;
  double y_ = kScreenHeight / 2;
  std::array<Hold, 4> holds_{};
  std::uint32_t lastMs_ = 0;
};

}  // namespace cw::input
