/*
 * Turns key presses and typed text into what the program reads. keyPressAction tries the joystick
 * buttons first, then F11 and the keys with a control character, then the extended keys; a press
 * that matches none gives a default action. Typed characters come through textInputKeys instead,
 * one key string each.
 */
#include "platform/sdl/key_map.hpp"

#include "platform/text.hpp"

namespace cw::sdl {

namespace {

// An extended key as the program reads it: NUL, then the scan code.
std::string extended(char scan) { return std::string(1, '\0') + scan; }

// The scan code of each extended key the program can be sent, 0 if none.
char scanCode(KeyName key) {
  switch (key) {
    case KeyName::Up: return 'H';
    case KeyName::Down: return 'P';
    case KeyName::Left: return 'K';
    case KeyName::Right: return 'M';
    case KeyName::Home: return 'G';
    case KeyName::End: return 'O';
    case KeyName::Insert: return 'R';
    case KeyName::Delete: return 'S';
    // F1 to F10 run without a gap from ';' (59) to 'D' (68).
    case KeyName::F1: return ';';
    case KeyName::F2: return '<';
    case KeyName::F3: return '=';
    case KeyName::F4: return '>';
    case KeyName::F5: return '?';
    case KeyName::F6: return '@';
    case KeyName::F7: return 'A';
    case KeyName::F8: return 'B';
    case KeyName::F9: return 'C';
    case KeyName::F10: return 'D';
    default: return 0;
  }
}

KeyAction sendKey(std::string key) { return {KeyAction::Kind::Key, std::move(key), {}}; }

}  // namespace

std::optional<Button> buttonOfKey(KeyName key) {
  if (key == KeyName::PageDown) return Button::Bottom;
  if (key == KeyName::PageUp) return Button::Top;
  return std::nullopt;
}

KeyAction keyPressAction(KeyName key, bool repeat) {
  if (const auto button = buttonOfKey(key)) {
    // The auto-repeat of a held key is no new press of the button.
    if (repeat) return {};
    return {KeyAction::Kind::Button, {}, *button};
  }
  switch (key) {
    case KeyName::F11:
      if (repeat) return {};
      return {KeyAction::Kind::ToggleFullscreen, {}, {}};
    case KeyName::Enter: return sendKey("\r");
    case KeyName::Backspace: return sendKey("\b");
    case KeyName::Escape: return sendKey("\x1b");
    default: break;
  }
  // A scan code of 0 means no extended key. Up gives 'H', so two characters are sent, NUL and 'H';
  // repeats pass, so a held arrow keeps sending.
  if (const char scan = scanCode(key)) return sendKey(extended(scan));
  return {};
}

std::vector<std::string> textInputKeys(std::string_view utf8) {
  std::vector<std::string> keys;
  for (const char c : typedCharacters(utf8)) keys.emplace_back(1, c);
  return keys;
}

std::string handedKey(const WaitingKey& waiting, bool asDigit) {
  // A digit of 0 means there is none, so the ordinary key is handed over even when asDigit is set.
  return asDigit && waiting.digit != 0 ? std::string(1, waiting.digit) : waiting.key;
}

}  // namespace cw::sdl
