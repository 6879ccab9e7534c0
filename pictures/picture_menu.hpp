#pragma once
// The picture menu: sixteen pictures of the loaded set at a time in a 4 by
// 4 grid, one to choose and take to the pad; below the grid a strip with
// Get More (the next sixteen), the add-on diskette bar and Return to Menu.
//
// Each entry draws the screen and runs the menu loop until the child
// leaves it, then returns the screen that comes next (the picture tool on
// the pad, the add-on dialog, or the menu); runScreens carries it out.

#include "shell/program.hpp"
#include "shell/screens.hpp"

namespace cw {

// Picking the PICTURE cell of the menu, with the menu on the screen and the
// star drawn: saves the menu in menuImage and starts at the first page.
Screen enterPictureMenu(Program& p);
// The first page, nothing chosen: on entry, and after the add-on dialog
// (set loaded, the child said no, or gave up on the diskette).
Screen resetPictureMenu(Program& p);
// The page that starts at nextPicture, with the chosen cell marked: back
// from the pad (which stepped nextPicture back a page) and after a disk
// error in the add-on dialog.
Screen showPictureMenu(Program& p);
// The sixteen cells from picture nextPicture on, around the ring of the
// set; nextPicture ends naming the first picture of the following page.
void drawPicturePage(Program& p);

// (v mod count) from 0 to count - 1, also for a negative v.
int ringIndex(int v, int count);
// nextPicture one page back, so that the page last drawn comes again.
void stepBackOnePage(Program& p);

}  // namespace cw
