/*
 * Turns one SDL key event into the two facts the window host asks of it: which named key it is,
 * and which number-row digit is printed on it. The name follows the key code, so it respects the
 * keyboard layout, while the digit follows the scancode, the key's place.
 */
#include "platform/sdl/key_names.hpp"

namespace cw::sdl {
namespace {

// Keypad keys with Num Lock off are the cursor keys printed on them.
KeyName keypadKeyName(SDL_Keycode code) {
  switch (code) {
    case SDLK_KP_8: return KeyName::Up;
    case SDLK_KP_2: return KeyName::Down;
    case SDLK_KP_4: return KeyName::Left;
    case SDLK_KP_6: return KeyName::Right;
    case SDLK_KP_7: return KeyName::Home;
    case SDLK_KP_1: return KeyName::End;
    case SDLK_KP_9: return KeyName::PageUp;
    case SDLK_KP_3: return KeyName::PageDown;
    case SDLK_KP_0: return KeyName::Insert;
    case SDLK_KP_PERIOD: return KeyName::Delete;
    // Letters arrive here too, since keyNameOf passes on whatever it did not match.
    default: return KeyName::Other;
  }
}

}  // namespace

char numberRowDigit(const SDL_Keysym& key) {
  // SDL numbers these scancodes consecutively from 1 to 9, with 0 after 9: SDL_SCANCODE_4 is 3
  // past SDL_SCANCODE_1, giving '1' + 3 = '4'.
  if (key.scancode >= SDL_SCANCODE_1 && key.scancode <= SDL_SCANCODE_9) {
    return static_cast<char>('1' + (key.scancode - SDL_SCANCODE_1));
  }
  return key.scancode == SDL_SCANCODE_0 ? '0' : 0;
}

KeyName keyNameOf(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return KeyName::Enter;
    case SDLK_BACKSPACE: return KeyName::Backspace;
    case SDLK_ESCAPE: return KeyName::Escape;
    case SDLK_UP: return KeyName::Up;
    case SDLK_DOWN: return KeyName::Down;
    case SDLK_LEFT: return KeyName::Left;
    case SDLK_RIGHT: return KeyName::Right;
    case SDLK_HOME: return KeyName::Home;
    case SDLK_END: return KeyName::End;
    case SDLK_INSERT: return KeyName::Insert;
    case SDLK_DELETE: return KeyName::Delete;
    case SDLK_PAGEUP: return KeyName::PageUp;
    case SDLK_PAGEDOWN: return KeyName::PageDown;
    case SDLK_F1: return KeyName::F1;
    case SDLK_F2: return KeyName::F2;
    case SDLK_F3: return KeyName::F3;
    case SDLK_F4: return KeyName::F4;
    case SDLK_F5: return KeyName::F5;
    case SDLK_F6: return KeyName::F6;
    case SDLK_F7: return KeyName::F7;
    case SDLK_F8: return KeyName::F8;
    case SDLK_F9: return KeyName::F9;
    case SDLK_F10: return KeyName::F10;
    case SDLK_F11: return KeyName::F11;
    default: break;
  }
  // With Num Lock on, keypad 8 stays Other and its "8" comes as text input; naming it Up as well
  // would make one press act twice.
  if ((key.mod & KMOD_NUM) == 0) return keypadKeyName(key.sym);
  return KeyName::Other;
}

}  // namespace cw::sdl
