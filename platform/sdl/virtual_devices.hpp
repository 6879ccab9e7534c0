#pragma once
// Input devices made in software, for tests that drive the window host
// without a desktop: a mouse moved by the test, and a gamepad plugged in
// and pulled out at will, its left stick and two face buttons set by the
// test. Test use only; the program never makes them.

#include "platform/host.hpp"

namespace cw::sdl {

// Called by a test before makeWindowHost: SDL's dummy video driver (the
// host then needs allowHeadlessVideo), and gamepad events although no
// window has the focus, which the dummy driver's window never gets.
void useHeadlessVideoForTests();

// The mouse moves to (x, y) in the window's coordinates, as the desktop
// reports it; the host sees it at its next look at the event queue.
void moveMouseForTests(int x, int y);

class VirtualGamepad {
 public:
  // Plugs it in; the window host must exist. Throws std::runtime_error
  // when SDL cannot make one.
  VirtualGamepad();
  ~VirtualGamepad();  // pulls it out, if still in
  VirtualGamepad(const VirtualGamepad&) = delete;
  VirtualGamepad& operator=(const VirtualGamepad&) = delete;

  // The left stick, in SDL's axis units (-32768..32767), and the lower (A)
  // or right (B) face button. They reach the host at its next look at the
  // event queue.
  void setStick(int x, int y);
  void setFaceButton(Button asButton, bool down);
  void unplug();

 private:
  int deviceIndex_ = -1;
  void* joystick_ = nullptr;  // SDL_Joystick, kept out of this header
};

}  // namespace cw::sdl
