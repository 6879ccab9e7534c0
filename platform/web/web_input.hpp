#pragma once
// What the browser's input events mean to the program. Pure, no emscripten,
// so that it is tested natively; the web host feeds it the fields of the
// DOM events and carries out the result.
//
// The keyboard works as in the window host (platform/sdl/key_map.hpp): a
// key that types one printable ASCII character types it; the named keys
// (the DOM's KeyboardEvent.key: "Enter", "ArrowUp", "PageDown", "F11", ...)
// become the old machine's keys, the two buttons, or full screen.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "platform/host.hpp"
#include "platform/input/keyboard_stick.hpp"
#include "platform/screen_memory.hpp"
#include "platform/sdl/key_map.hpp"

namespace cw::web {

// The DOM's name of a key, as the window host's key names.
inline sdl::KeyName keyNameOf(std::string_view domKey) {
  using sdl::KeyName;
  struct Named {
    std::string_view dom;
    KeyName name;
  };
  static constexpr Named kNames[] = {
      {"Enter", KeyName::Enter},    {"Backspace", KeyName::Backspace},
      {"Escape", KeyName::Escape},  {"Esc", KeyName::Escape},
      {"ArrowUp", KeyName::Up},     {"ArrowDown", KeyName::Down},
      {"ArrowLeft", KeyName::Left}, {"ArrowRight", KeyName::Right},
      {"Home", KeyName::Home},      {"End", KeyName::End},
      {"Insert", KeyName::Insert},  {"Delete", KeyName::Delete},
      {"PageUp", KeyName::PageUp},  {"PageDown", KeyName::PageDown},
      {"F1", KeyName::F1},          {"F2", KeyName::F2},
      {"F3", KeyName::F3},          {"F4", KeyName::F4},
      {"F5", KeyName::F5},          {"F6", KeyName::F6},
      {"F7", KeyName::F7},          {"F8", KeyName::F8},
      {"F9", KeyName::F9},          {"F10", KeyName::F10},
      {"F11", KeyName::F11},
  };
  for (const Named& n : kNames) {
    if (n.dom == domKey) return n.name;
  }
  return KeyName::Other;
}

// The arrow key the DOM's key name is, if it is one.
inline std::optional<input::Arrow> arrowOf(std::string_view domKey) {
  if (domKey == "ArrowLeft") return input::Arrow::Left;
  if (domKey == "ArrowRight") return input::Arrow::Right;
  if (domKey == "ArrowUp") return input::Arrow::Up;
  if (domKey == "ArrowDown") return input::Arrow::Down;
  return std::nullopt;
}

// What a key press gives. `typed` is the character the key types, if it
// types exactly one printable ASCII character; with Ctrl, Alt or Meta held
// it is the browser's shortcut (copy, reload, ...) and types nothing.
struct WebKeyPress {
  sdl::KeyAction action;
  bool handled = false;  // the page must not also act on it (scroll, go back)
};

inline WebKeyPress keyPress(std::string_view domKey, bool repeat, bool shortcut) {
  if (shortcut) return {};
  if (domKey.size() == 1 && domKey[0] >= ' ' && domKey[0] <= '~') {
    return {{sdl::KeyAction::Kind::Key, std::string(domKey), {}}, true};
  }
  const sdl::KeyName name = keyNameOf(domKey);
  if (name == sdl::KeyName::Other) return {};
  // A key the old machine had is the program's (F5 too: Ctrl+R reloads).
  return {sdl::keyPressAction(name, repeat), true};
}

// Where the screen's picture is on the page, in CSS pixels (the canvas's
// bounding rectangle).
struct PageRect {
  double x = 0, y = 0, w = 0, h = 0;
};

// The mouse or a finger as the absolute joystick: the screen pixel under
// the page position (the stick sources turn it into the reading). Positions over the black bars or
// outside the page read as the nearest edge, so the calibration's corners can be clicked loosely.
inline RawStick stickAt(double pageX, double pageY, const PageRect& picture) {
  const auto cell = [](double at, double origin, double length, int cells) {
    if (length <= 0) return 0;
    const double c = std::floor((at - origin) * cells / length);
    return static_cast<int>(std::clamp(c, 0.0, static_cast<double>(cells - 1)));
  };
  return {cell(pageX, picture.x, picture.w, kScreenWidth),
          cell(pageY, picture.y, picture.h, kScreenHeight)};
}

// A gamepad axis of the browser's Gamepad API (-1..1) as a screen pixel,
// as the mouse's; NaN (a broken driver) reads as the middle.
inline int axisToCell(double axis, int cells) {
  if (std::isnan(axis)) axis = 0;
  const double shifted = (std::clamp(axis, -1.0, 1.0) + 1.0) / 2.0;  // 0..1
  return std::min(cells - 1, static_cast<int>(shifted * cells));
}

}  // namespace cw::web
