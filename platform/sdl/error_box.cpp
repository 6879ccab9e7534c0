#include "platform/sdl/error_box.hpp"

#include <SDL.h>

#include <sstream>

namespace cw {
namespace {

// SDL's box breaks lines only where the text does: a long message (a
// settings file's path and its line) would be wider than a small screen.
std::string brokenIntoLines(const std::string& message, std::size_t width) {
  std::istringstream words(message);
  std::string out, line, word;
  while (words >> word) {
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      out += line + '\n';
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return out + line;
}

}  // namespace

void showErrorBox(const std::string& message) {
  constexpr std::size_t kBoxWidth = 64;  // characters
  // The window's own title, so that the box reads as the program's.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Crayonwhirligig",
                           brokenIntoLines(message, kBoxWidth).c_str(), nullptr);
}

}  // namespace cw
