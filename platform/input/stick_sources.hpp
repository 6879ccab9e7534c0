#pragma once
// The raw joystick reading, from whichever device moved last: the mouse
// (its screen pixel), a gamepad's left stick (on the same 0..319, 0..199
// range), any other joystick (its first two axes on 0..1000), a finger on
// the picture (its screen pixel), the keyboard stick or a digital one (a
// d-pad, a hat switch, a stick that reports only its ends; on the mouse's
// range). Pure state.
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

  RawStick reading() const { return devices_.at(active_).at; }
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
