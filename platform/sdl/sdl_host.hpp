#pragma once
// The window host: an SDL2 window showing the screen memory; the mouse,
// gamepads, other joysticks, fingers on a touch screen and the keyboard as
// the joystick and keys; the beeper; and pacing by the virtual clock. Only
// files in this folder include SDL.

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host.hpp"

namespace cw {

struct WindowOptions {
  bool fullscreen = false;
  int scale = 0;  // 0: a comfortable size for the desktop
  bool mute = false;
  std::string recordPath;  // write the session as a replayable script
  bool allowHeadlessVideo = false;
  // A classroom's window: full screen from the start with F11 doing
  // nothing; a close button that does not end the program (Ctrl+Alt+Q, a
  // signal or logging out still do, and keep the drawing).
  bool keepFullscreen = false;
  bool closeButton = true;
  // While the window is full screen with the focus, every key goes to it
  // (the desktop's own Alt+Tab and Super key too), so a child stays in.
  bool grabKeyboard = false;
  std::ostream* eventLog = nullptr;  // where the event log goes; none: nowhere
};

// Why no window could be opened: what() in English, and the same as a text
// of the grown-ups' catalogue whose "%s" take `names` in turn.
struct WindowError : std::runtime_error {
  WindowError(const char* text, std::vector<std::string> filledIn);
  const char* english;
  std::vector<std::string> names;
};

// Opens the window; throws WindowError with a message for the user when no
// window can be opened.
std::unique_ptr<Host> makeWindowHost(const WindowOptions& options);

}  // namespace cw
