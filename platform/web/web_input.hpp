#pragma once
// What the browser's input events mean to the program. Pure, no emscripten,
// so that it is tested natively; the web host feeds it the fields of the
// DOM events and carries out the result.
//
// The keyboard works as in the window host (platform/sdl/key_map.hpp): a
// key that types one character the screen font draws types it, as its code
// page byte (a key of the number row also carries its digit, for the
// questions that ask for a number); the named keys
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
#include "platform/text.hpp"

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

// The digit of a key of the number row by the DOM's code of the key's
// place ("Digit1"), whatever the layout types with it; 0 for any other.
inline char numberRowDigit(std::string_view domCode) {
  if (domCode.size() == 6 && domCode.starts_with("Digit") && domCode[5] >= '0' &&
      domCode[5] <= '9') {
    return domCode[5];
  }
  return 0;
}

// Whether the DOM's key is one character (UTF-8), not a key's name.
inline bool isOneCharacter(std::string_view domKey) {
  if (domKey.empty()) return false;
  const auto lead = static_cast<unsigned char>(domKey[0]);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  return domKey.size() == length;
}

// What a key press gives. A key that types one character gives that
// character if the font draws it, else nothing (but it is still the
// program's key, not the page's); with Ctrl, Alt or Meta held it is the
// browser's shortcut (copy, reload, ...) and types nothing.
struct WebKeyPress {
  sdl::KeyAction action;
  bool handled = false;  // the page must not also act on it (scroll, go back)
  char digit = 0;        // the number row's digit of a key that types (sdl::WaitingKey)
};

inline WebKeyPress keyPress(std::string_view domKey, std::string_view domCode, bool repeat,
                            bool shortcut) {
  if (shortcut) return {};
  if (isOneCharacter(domKey)) {
    const std::string typed = typedCharacters(domKey);
    if (typed.empty()) return {{}, true};
    return {{sdl::KeyAction::Kind::Key, typed, {}}, true, numberRowDigit(domCode)};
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
