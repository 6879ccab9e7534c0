#include "platform/sdl/error_box.hpp"

#include <SDL.h>

#include <sstream>

namespace cw {
namespace {

// Characters, not bytes: a translated message holds letters of two bytes
// or more.
std::size_t columns(const std::string& text) {
  std::size_t n = 0;
  for (const unsigned char byte : text) n += (byte & 0xC0) != 0x80;
  return n;
}

// SDL's box breaks lines only where the text does: a long message (a
// settings file's path and its line) would be wider than a small screen.
// Each line of the message is broken on its own, so that a heading stays
// above the reason, with the blank line between them.
std::string brokenIntoLines(const std::string& message, std::size_t width) {
  std::istringstream lines(message);
  std::string out;
  for (std::string given; std::getline(lines, given);) {
    std::istringstream words(given);
    std::string line, word;
    while (words >> word) {
      if (!line.empty() && columns(line) + 1 + columns(word) > width) {
        out += line + '\n';
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
    }
    out += line + '\n';
  }
  if (!out.empty()) out.pop_back();
  return out;
}

}  // namespace

void showErrorBox(const std::string& message) {
  constexpr std::size_t kBoxWidth = 64;  // characters
  // The window's own title, so that the box reads as the program's.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Crayonwhirligig",
                           brokenIntoLines(message, kBoxWidth).c_str(), nullptr);
}

}  // namespace cw
