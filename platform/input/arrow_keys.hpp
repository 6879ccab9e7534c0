#pragma once
// The arrow keys, for a host with a keyboard. An arrow held down either
// steps the star, as the program's own key (every screen with the star
// reads keys), or, while the program reads no keys (the title, the
// calibration screens), moves the keyboard stick; never both, so that
// arrows held during calibration do not also walk the star off once the
// menu is up. Which one is decided at the press and kept until the release.
// Pure state, no host's types; times in milliseconds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "platform/input/keyboard_stick.hpp"
#include "platform/input/stick_sources.hpp"

namespace cw::input {

class ArrowKeys {
 public:
  // A poll of the keys this long ago still counts as the program reading
  // them: a screen with the star reads the keys on every pass, and between
  // passes waits out at most a beep or two and a flip.
  static constexpr std::uint32_t kKeysHeardMs = 1000;

  // The program polled the keys.
  void keysPolled(std::uint32_t ms) { lastKeyPollMs_ = ms; }

  bool programReadsKeys(std::uint32_t ms) const {
    // Signed: a key's own time may be a little before the last poll.
    return lastKeyPollMs_ && static_cast<std::int64_t>(ms) - *lastKeyPollMs_ <= kKeysHeardMs;
  }

  // A press of the arrow (or its repeat): true when it is the program's key,
  // which the host then queues; else it moves the stick.
  bool press(Arrow arrow, std::uint32_t ms, StickSources& stick) {
    Hold& hold = holds_[index(arrow)];
    if (hold == Hold::None) {
      hold = programReadsKeys(ms) ? Hold::ToProgram : Hold::ToStick;
      if (hold == Hold::ToStick) {
        // It takes over where the star is.
        if (!stick.steering(kKeyboardStick)) keyboardStick_.placeAt(stick.pixel());
        keyboardStick_.press(arrow, ms);
        stick.moved(kKeyboardStick, keyboardStick_.reading());
      }
    }
    return hold == Hold::ToProgram;
  }

  void release(Arrow arrow, std::uint32_t ms, StickSources& stick) {
    Hold& hold = holds_[index(arrow)];
    if (hold == Hold::ToStick) {
      keyboardStick_.release(arrow, ms);
      stick.moved(kKeyboardStick, keyboardStick_.reading());
    }
    hold = Hold::None;
  }

  // The stick moved on while arrows are held.
  void advance(std::uint32_t ms, StickSources& stick) {
    if (!keyboardStick_.held()) return;
    keyboardStick_.advance(ms);
    stick.moved(kKeyboardStick, keyboardStick_.reading());
  }

  // Everything let go (the window or tab lost the keyboard).
  void releaseAll(std::uint32_t ms, StickSources& stick) {
    for (const Arrow a : {Arrow::Left, Arrow::Right, Arrow::Up, Arrow::Down}) release(a, ms, stick);
  }

 private:
  enum class Hold { None, ToProgram, ToStick };
  static std::size_t index(Arrow arrow) { return static_cast<std::size_t>(arrow); }

  std::array<Hold, 4> holds_{};
  std::optional<std::uint32_t> lastKeyPollMs_;
  KeyboardStick keyboardStick_;
};

}  // namespace cw::input
