#pragma once
// The raw joystick reading, from whichever device moved last: the mouse
// (its screen pixel) or a gamepad's left stick (on the same 0..319,
// 0..199 range). Pure state, no SDL.
//
// A gamepad stick at rest still trembles by a unit or two, which must not
// take the pointer away from the mouse: the gamepad takes over only when
// its reading has left the one it had when the mouse last moved by more
// than kGamepadWake units on an axis.

#include <cstdlib>

#include "platform/host.hpp"

namespace cw::sdl {

class StickSources {
 public:
  static constexpr int kGamepadWake = 4;

  void mouseMoved(RawStick at) {
    mouse_ = at;
    gamepadActive_ = false;
    gamepadAtRest_ = gamepad_;
  }

  void gamepadMoved(RawStick at) {
    gamepad_ = at;
    if (std::abs(at.x - gamepadAtRest_.x) > kGamepadWake ||
        std::abs(at.y - gamepadAtRest_.y) > kGamepadWake) {
      gamepadActive_ = true;
    }
  }

  // A gamepad was pulled out: the mouse steers again. SDL centres a removed
  // gamepad's stick just before, which must not leave the star mid-screen.
  void gamepadUnplugged() {
    gamepadActive_ = false;
    gamepadAtRest_ = gamepad_;
  }

  RawStick reading() const { return gamepadActive_ ? gamepad_ : mouse_; }

 private:
  RawStick mouse_{kScreenWidth / 2, kScreenHeight / 2};
  RawStick gamepad_{kScreenWidth / 2, kScreenHeight / 2};
  RawStick gamepadAtRest_{kScreenWidth / 2, kScreenHeight / 2};
  bool gamepadActive_ = false;
};

}  // namespace cw::sdl
