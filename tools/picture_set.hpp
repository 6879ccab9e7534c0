#pragma once
// Checking a picture set before it goes on a disk. A picture is a string
// of moves, with the program's own rules (pictures/picture_strings.hpp);
// here it must also draw something and fit its box. The picture menu shows a
// picture at one pixel per step and lifts it off as the box from 6 pixels
// left of its origin to 34 right and from 30 above to 2 below, so whatever
// is drawn outside that box would be left behind when the child moves it.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/source_text.hpp"

namespace cw {

// Where the drawn lines of a picture reach, from its origin, y down.
struct PictureExtent {
  int left = 0, right = 0, top = 0, bottom = 0;
};

constexpr PictureExtent kPictureBox{-6, 34, -30, 2};

// What is wrong with a string as a picture: what the program refuses, or
// that it draws nothing (empty when nothing is wrong); fills
// `extent` for a good one.
std::string pictureFault(std::string_view moves, PictureExtent& extent);
// What is wrong with where a good picture reaches (empty when it fits).
std::string boxFault(const PictureExtent& extent);

// Throws SourceError (through `where`) for a string that is not a picture.
PictureExtent pictureExtent(std::string_view moves, const SourceLine& where);

// The pictures of a set source: one a line, "#" comments and blank lines
// skipped; each checked for its characters, its length and its box.
std::vector<std::string> readPictureSet(std::span<const SourceLine> lines);

// The set file as the program reads it: one picture a line, CR LF ended.
std::string pictureSetFile(std::span<const std::string> pictures);

}  // namespace cw
