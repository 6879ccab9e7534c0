#pragma once
// What each key of the keyboard does in the window. Pure, no SDL: the
// window host names the key (KeyName) and carries out the action.
//
// Printable characters come only from text input, so that the keyboard
// layout, Shift and dead keys work, and never also from the key press
// (which would type them twice). Key presses give the keys that type no
// character, as the old machine's keyboard reported them:
//
//   Enter "\r", Backspace "\b", Esc "\x1b"
//   extended keys, NUL + the old scan code as a character:
//     Up "H", Down "P", Left "K", Right "M", Home "G", End "O",
//     Insert "R", Delete "S", F1..F10 ";" "<" "=" ">" "?" "@" "A" "B" "C" "D"
//   Page Down: the bottom button, Page Up: the top button (held while held)
//   F11: full screen on and off
//
// Everything else (Tab, F12, the modifiers, ...) does nothing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.hpp"

namespace cw::sdl {

enum class KeyName {
  Other,
  Enter,
  Backspace,
  Escape,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  Insert,
  Delete,
  PageUp,
  PageDown,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
};

struct KeyAction {
  enum class Kind { Nothing, Key, Button, ToggleFullscreen };
  Kind kind = Kind::Nothing;
  std::string key;                 // for Key: what pollKey hands the program
  Button button = Button::Bottom;  // for Button
  friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

// The key went down; `repeat` for the keyboard's auto-repeat, which moves
// the pointer on in keyboard mode but must not re-press a button.
KeyAction keyPressAction(KeyName key, bool repeat);

// The button a key stands for, if any (its release lets the button go).
std::optional<Button> buttonOfKey(KeyName key);

// The program's keys in one text-input event (UTF-8): each character the
// screen font draws on its own, as its code page byte (typedCharacters);
// the others are dropped.
std::vector<std::string> textInputKeys(std::string_view utf8);

// A key waiting for the program: what it types, and the digit printed on
// it when it is a key of the number row ('1' for a French keyboard's "&"),
// which a question asking for a number takes instead (Host::pollDigitKey).
struct WaitingKey {
  std::string key;
  char digit = 0;
};

// What the program is handed for the key: its digit where it asks for a
// number and the key has one, else what the key types.
std::string handedKey(const WaitingKey& waiting, bool asDigit);

}  // namespace cw::sdl
