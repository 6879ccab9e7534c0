#pragma once
// Screens that hand control to each other. The old program jumped from one
// screen to the next; written as calls, every round trip (the picture menu
// to the pad and back, again and again) would grow the stack. So a screen
// returns the screen that comes next and one loop carries that out, until
// a screen hands back the menu, whose loop (mainLoop) then simply goes on.

#include "shell/program.hpp"

namespace cw {

enum class Screen {
  Menu,                  // back to mainLoop
  Pad,                   // the tool of `selection` on the Drawing Pad
  PictureMenu,           // the picture menu, entered from the menu's PICTURE cell
  PictureMenuAgain,      // the picture menu on the page at nextPicture, mark kept
  PictureMenuFirstPage,  // the picture menu from its first page, nothing chosen
  PictureTool,           // the picture tool, the pad already on the screen
  AddOnSet,              // the add-on diskette dialog, from the picture menu
};

// Shows `first` and every screen it hands on to; returns when one hands
// back the menu. Called by mainLoop (top button) and by the menu pick
// (PICTURE cell).
void runScreens(Program& p, Screen first);

}  // namespace cw
