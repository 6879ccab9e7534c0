/*
 * Reads a picture set source and refuses strings that do not fit as menu pictures. Each string is
 * walked move by move to find how far its drawn lines reach, and that extent is compared with the
 * picture box. While a set is read the first fault throws with its source line; pictureFault and
 * boxFault return it as text instead, so that a caller can collect several.
 */
#include "tools/picture_set.hpp"

#include <algorithm>

#include "pictures/picture_strings.hpp"

namespace cw {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string pictureFault(std::string_view moves, PictureExtent& extent) {
  // The walk below reads the letter after a 'b' without looking for the end of the string, so this
  // check has to come first.
  const std::string fault = pictureStringFault(moves);
  if (!fault.empty()) return fault;
  bool drewAny = false;
  int x = 0, y = 0;
  std::size_t i = 0;
  while (i < moves.size()) {
    const bool blank = moves[i] == 'b';
    if (blank) ++i;
    PictureStep step{};
    pictureMoveStep(moves[i++], step);
    int count = 0;
    while (i < moves.size() && isDigit(moves[i])) count = count * 10 + (moves[i++] - '0');
    // No number means one step, and so does a written 0.
    if (count == 0) count = 1;
    const int endX = x + step.dx * count, endY = y + step.dy * count;
    if (!blank) {
      // Starts from the first drawn line and not from the origin: a blank move to x 10 and a line
      // on to 15 reach 10..15, not 0..15.
      if (!drewAny) extent = {x, x, y, y};
      drewAny = true;
      extent.left = std::min({extent.left, x, endX});
      extent.right = std::max({extent.right, x, endX});
      extent.top = std::min({extent.top, y, endY});
      extent.bottom = std::max({extent.bottom, y, endY});
    }
    x = endX;
    y = endY;
  }
  if (!drewAny) return "a picture that draws nothing";
  return {};
}

std::string boxFault(const PictureExtent& e) {
  // The edges belong to the box: x 34 fits, 35 does not.
  if (e.left >= kPictureBox.left && e.right <= kPictureBox.right && e.top >= kPictureBox.top &&
      e.bottom <= kPictureBox.bottom) {
    return {};
  }
  // The limits in the text are written out, so they must change along with kPictureBox.
  return "the picture reaches x " + std::to_string(e.left) + ".." + std::to_string(e.right) +
         ", y " + std::to_string(e.top) + ".." + std::to_string(e.bottom) +
         " from its origin; it must stay within x -6..34, y -30..2";
}

PictureExtent pictureExtent(std::string_view moves, const SourceLine& where) {
  PictureExtent extent;
  const std::string fault = pictureFault(moves, extent);
  if (!fault.empty()) failAt(where, fault);
  return extent;
}

std::vector<std::string> readPictureSet(std::span<const SourceLine> lines) {
  std::vector<std::string> pictures;
  for (const SourceLine& line : lines) {
    const std::vector<Token> tokens = tokenize(line);
    if (tokens.empty()) continue;
    if (tokens.size() > 1 || tokens.front().quoted) {
      failAt(line, "one picture a line, without blanks or quotes");
    }
    const std::string& moves = tokens.front().text;
    const std::string outside = boxFault(pictureExtent(moves, line));
    if (!outside.empty()) failAt(line, outside);
    pictures.push_back(moves);
  }
  if (pictures.empty())
    throw SourceError(lines.empty() ? "a picture set" : lines.front().file + ": no pictures");
  if (pictures.size() > static_cast<std::size_t>(kPictureSlots)) {
    failAt(lines.back(), "a set holds at most 81 pictures");
  }
  return pictures;
}

std::string pictureSetFile(std::span<const std::string> pictures) {
  std::string file;
  for (const std::string& p : pictures) file += p + "\r\n";
  return file;
}

}  // namespace cw
