#include "shell/screens.hpp"

#include "pad/pad.hpp"
#include "pictures/picture_menu.hpp"

namespace cw {
namespace {

Screen showScreen(Program& p, Screen screen) {
  switch (screen) {
    case Screen::Pad:
      // Every tool ends in returnToMenu and comes back here.
      enterPad(p);
      return Screen::Menu;
    case Screen::PictureMenu: return enterPictureMenu(p);
    case Screen::Menu: break;
  }
  return Screen::Menu;
}

}  // namespace

void runScreens(Program& p, Screen first) {
  for (Screen next = first; next != Screen::Menu;) next = showScreen(p, next);
}

}  // namespace cw
