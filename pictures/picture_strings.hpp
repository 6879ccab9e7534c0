#pragma once
// Picture strings: a picture is a short string of drawing-macro moves, an
// optional "b" (move without drawing), one of u d l r e f g h and an
// optional count of steps, nothing else. The same string is drawn by the
// interpreter (small on the picture menu, sized on the pad) and walked by
// the outline of the sizing preview, so it may only hold what both read
// alike.

#include <string>
#include <string_view>

#include "shell/program.hpp"

namespace cw {

// The longest count a move may have, and how far (in steps, on each axis)
// a picture may wander from its origin. At the largest size a step is 11
// pixels, so a picture within these bounds keeps the interpreter's pen
// inside its 16-bit range wherever on the screen it is placed; beyond
// them the interpreter would stop where the outline walk goes on.
constexpr int kMaxPictureCount = 999;
constexpr int kMaxPictureReach = 2900;
constexpr std::size_t kMaxPictureStringLength = 255;

// One step of a move letter, y growing down: "u" up, "d" down, "l" left,
// "r" right, "e" "f" "g" "h" the diagonals up-right, down-right, down-left,
// up-left. False for any other character.
struct PictureStep {
  int dx = 0, dy = 0;
};
bool pictureMoveStep(char c, PictureStep& step);

// Why `picture` cannot be drawn and walked alike, or "" when it can. Refused:
// an empty string, more than 255 characters, any character but the eight
// move letters, "b" and digits (capitals and blanks too), a "b" or a count
// not followed by / following a move letter ("bb", "r b5", a leading digit),
// a count of 0 (the interpreter draws a dot where the outline walks a step),
// a count above kMaxPictureCount and a reach beyond kMaxPictureReach.
// Used by the set loader and by the set author's tools, so the rules have
// one definition.
std::string pictureStringFault(std::string_view picture);

// The interpreter's commands for a picture: on the picture menu in colour 3
// at one pixel per step, and on the pad in `colour` at `factor` pixels per
// step, both from the origin (originX, originY). Origins are not negative
// (a signed number after "m" would make the move relative).
std::string menuPictureCommand(std::string_view picture, int originX, int originY);
std::string placedPictureCommand(std::string_view picture, int originX, int originY, int factor,
                                 int colour);

// Draws picture `index` of pictureStrings with its origin at (originX,
// originY): colour 3, one pixel per step. Called for every cell of the
// picture menu, and by the set author's contact sheet.
void drawMenuPicture(Program& p, int index, int originX, int originY);

// Draws picture `index` for good on the pad: `factor` (1..11) pixels per
// step, in `colour`. Called by the picture tool when the child places it.
void drawPlacedPicture(Program& p, int index, int originX, int originY, int factor, int colour);

// The size of a placed picture, in pixels per step, from a pointer x
// (-6..313): 1 for -6..29, 2 for 30..59, ... 11 for 300..313.
int sizeFactor(int pointerX);

// The sizing preview: the moves of picture `index` from (originX, originY)
// as exclusive-or lines at the size taken from pointer x `v`, each segment
// clamped to the screen, so a second identical call takes it off again.
// The walk reads both buttons after every character and keeps a press it
// sees in bottomButton / topButton (it never clears them), so a press made
// while a long outline is drawn is not lost.
void traceOutline(Program& p, int index, int originX, int originY, int v);
// The same walk without reading the buttons: for taking an outline off
// when the program ends, after the host has closed.
void traceOutlineWithoutButtons(Program& p, int index, int originX, int originY, int v);

}  // namespace cw
