#pragma once
// The raw joystick reading, from whichever device moved last: the mouse
// or a finger (the screen pixel under it), a gamepad's left stick, the
// keyboard stick and a digital one (a d-pad, a hat switch, a stick that
// reports only its ends), each a screen pixel too, 0..319 by 0..199, or
// any other joystick (its first two axes on 0..1000). Pure state.
//
// The calibration lays the span between its two corner readings over the
// star's whole reach, 330 by 210 steps: its corner from 10 steps before
// the screen's edge to 10 past the far one, its hot spot 6 steps in. So a
// pixel is read as the reading that puts the hot spot on that very pixel,
// in half steps (the middle of the pixel's step, which single precision
// cannot round down to the one before), and the edge pixels (and all
// beyond them) as the ends of the reach. Calibrated at the corners, the
// star then stands on the pixel pointed at, all over the screen.
//
// A stick at rest still trembles by a unit or two, which must not take the
// pointer away from the device in use: a gamepad or joystick takes over
// only when its reading has left the one it had when it last lost the star
// (or, plugged in since, its centre) by more than its wake distance on an
// axis. The mouse, a finger and the keyboard and digital sticks only move
// when moved.

#include <algorithm>
#include <compare>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "platform/host.hpp"
#include "platform/screen_memory.hpp"

namespace cw::input {

// The raw range of a joystick that is not a gamepad: its axes scaled
// linearly onto 0..kJoystickMax, so that the calibration screens really
// calibrate it.
constexpr int kJoystickMax = 1000;

// The reading of a pointed-at pixel, as above, for a screen `cells` wide.
constexpr int kReadingsPerStep = 2;
constexpr int kReachBefore = 10;  // the star's corner goes this far past the edge
constexpr int kHotSpotIn = 6;     // and its hot spot is this far in from the corner
constexpr int readingReach(int cells) { return (cells + kReachBefore) * kReadingsPerStep; }
constexpr int readingOfPixel(int pixel, int cells) {
  if (pixel <= 0) return 0;
  if (pixel >= cells - 1) return readingReach(cells);
  return (pixel + kReachBefore - kHotSpotIn) * kReadingsPerStep + kReadingsPerStep / 2;
}
// Its inverse, for a reading on that scale (others come to the nearest edge).
constexpr int pixelOfReading(int reading, int cells) {
  return std::clamp(reading / kReadingsPerStep - (kReachBefore - kHotSpotIn), 0, cells - 1);
}
constexpr RawStick readingOfPixel(RawStick pixel) {
  return {readingOfPixel(pixel.x, kScreenWidth), readingOfPixel(pixel.y, kScreenHeight)};
}
constexpr RawStick pixelOfReading(RawStick reading) {
  return {pixelOfReading(reading.x, kScreenWidth), pixelOfReading(reading.y, kScreenHeight)};
}

struct StickDevice {
  enum class Kind { Mouse, Keyboard, Touch, Gamepad, Joystick, Digital };
  Kind kind = Kind::Mouse;
  std::int32_t id = 0;  // the host's id of a gamepad or joystick
  friend auto operator<=>(const StickDevice&, const StickDevice&) = default;
};

constexpr StickDevice kMouse{StickDevice::Kind::Mouse, 0};
constexpr StickDevice kKeyboardStick{StickDevice::Kind::Keyboard, 0};
constexpr StickDevice kTouch{StickDevice::Kind::Touch, 0};
constexpr StickDevice gamepadDevice(std::int32_t id) { return {StickDevice::Kind::Gamepad, id}; }
constexpr StickDevice joystickDevice(std::int32_t id) { return {StickDevice::Kind::Joystick, id}; }
// The d-pad or hat switch of the gamepad or joystick `id`, and its axes
// when they are digital.
constexpr StickDevice digitalDevice(std::int32_t id) { return {StickDevice::Kind::Digital, id}; }

class StickSources {
 public:
  static constexpr int kGamepadWake = 4;    // of 320 across
  static constexpr int kJoystickWake = 12;  // of 1000 across: the same share

  StickSources() { devices_[kMouse] = {centreOf(kMouse), centreOf(kMouse)}; }

  // `at` in the device's own units: a screen pixel, or a joystick's 0..1000.
  void moved(StickDevice device, RawStick at) {
    const auto [entry, added] =
        devices_.try_emplace(device, Device{centreOf(device), centreOf(device)});
    Device& d = entry->second;
    d.at = at;
    if (device == active_ || awake(device, d)) takeOver(device);
  }

  // Pulled out: the device that steered before it steers again (the mouse
  // if that one is gone too). A host may centre a removed stick just before,
  // which must not leave the star mid-screen.
  void unplugged(StickDevice device) {
    devices_.erase(device);
    if (active_ != device) return;
    active_ = devices_.count(previous_) != 0 ? previous_ : kMouse;
    restAllBut(active_);
  }

  RawStick reading() const {
    const RawStick at = devices_.at(active_).at;
    return active_.kind == StickDevice::Kind::Joystick ? at : readingOfPixel(at);
  }
  // The screen pixel the reading points at.
  RawStick pixel() const { return pixelOfReading(reading()); }
  bool steering(StickDevice device) const { return active_ == device; }

 private:
  struct Device {
    RawStick at;
    RawStick atRest;  // where it was when it last lost the star
  };

  static RawStick centreOf(StickDevice device) {
    if (device.kind == StickDevice::Kind::Joystick) return {kJoystickMax / 2, kJoystickMax / 2};
    return {kScreenWidth / 2, kScreenHeight / 2};
  }

  static int wakeOf(StickDevice device) {
    switch (device.kind) {
      case StickDevice::Kind::Gamepad: return kGamepadWake;
      case StickDevice::Kind::Joystick: return kJoystickWake;
      default: return 0;
    }
  }

  static bool awake(StickDevice device, const Device& d) {
    const int wake = wakeOf(device);
    return std::abs(d.at.x - d.atRest.x) > wake || std::abs(d.at.y - d.atRest.y) > wake;
  }

  void takeOver(StickDevice device) {
    if (device != active_) {
      previous_ = active_;
      active_ = device;
    }
    // Each move of the device in use is where the others were let rest.
    restAllBut(device);
  }

  void restAllBut(StickDevice device) {
    for (auto& [other, d] : devices_) {
      if (other != device) d.atRest = d.at;
    }
  }

  std::map<StickDevice, Device> devices_;
  StickDevice active_ = kMouse;
  StickDevice previous_ = kMouse;
};

}  // namespace cw::input
