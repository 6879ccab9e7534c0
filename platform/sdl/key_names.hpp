#pragma once
// The window's keys by name: SDL's key codes (and the keypad's, with Num
// Lock off, as the cursor keys printed on them) as the key map knows them.

#include <SDL.h>

#include "platform/sdl/key_map.hpp"

namespace cw::sdl {

KeyName keyNameOf(const SDL_Keysym& key);

// The digit printed on a key of the number row ('1' to '0', by where the
// key is, whatever the layout), 0 for any other key.
char numberRowDigit(const SDL_Keysym& key);

}  // namespace cw::sdl
