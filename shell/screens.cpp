/*
 * Each screen runs to its end and returns a value naming its successor, which runScreens feeds
 * back into showScreen until Menu comes out.
 */
#include "shell/screens.hpp"

#include "pad/pad.hpp"
#include "pictures/add_on_sets.hpp"
#include "pictures/picture_menu.hpp"
#include "pictures/picture_tool.hpp"

namespace cw {
namespace {

Screen showScreen(Program& p, Screen screen) {
  switch (screen) {
    case Screen::Pad: return enterPad(p);
    case Screen::PictureMenu: return enterPictureMenu(p);
    case Screen::PictureMenuAgain: return showPictureMenu(p);
    case Screen::PictureMenuFirstPage: return resetPictureMenu(p);
    case Screen::PictureTool: return pictureTool(p);
    case Screen::AddOnSet: return askForAddOnSet(p);
    case Screen::Menu: break;
  }
  return Screen::Menu;
}

}  // namespace

void runScreens(Program& p, Screen first) {
  // The test comes before the first call, so a `first` of Menu shows nothing.
  for (Screen next = first; next != Screen::Menu;) next = showScreen(p, next);
}

}  // namespace cw
