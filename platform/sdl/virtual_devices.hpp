#pragma once
// Input devices made in software, for tests that drive the window host
// without a desktop: a mouse moved by the test, keys, fingers on a touch
// screen, and a gamepad or a joystick plugged in and pulled out at will,
// its stick and buttons set by the test. Test use only; the program never
// makes them.

#include "platform/host.hpp"

namespace cw::sdl {

// Called by a test before makeWindowHost: SDL's dummy video driver (the
// host then needs allowHeadlessVideo), and gamepad events although no
// window has the focus, which the dummy driver's window never gets.
void useHeadlessVideoForTests();

// The mouse moves to (x, y) in the window's coordinates, as the desktop
// reports it; the host sees it at its next look at the event queue.
void moveMouseForTests(int x, int y);

// A key of the keyboard goes down (or, `down` false, up), as the desktop
// reports it; `repeat` for the keyboard's auto-repeat.
void pressKeyForTests(int sdlKeycode, bool down, bool repeat = false);

// A finger on the window: it lands, moves or lifts at (x, y), fractions
// of the window's width and height, as a touch screen reports it. Finger
// `finger` of touch device `touch`.
enum class FingerAction { Down, Move, Up };
void touchForTests(FingerAction action, long long touch, long long finger, float x, float y);

// The mouse events SDL makes from a touch, marked as such: the host must
// not count them.
void mouseFromTouchForTests(int x, int y, bool down);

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
  // Any button, by SDL's number for it (SDL_CONTROLLER_BUTTON_...).
  void setButton(int sdlButton, bool down);
  // The d-pad held towards dx, dy (each -1, 0 or 1; y down).
  void setDpad(int dx, int dy);
  void unplug();

 private:
  int deviceIndex_ = -1;
  void* joystick_ = nullptr;  // SDL_Joystick, kept out of this header
};

// A joystick that SDL has no gamepad mapping for, with two axes, a hat
// switch and `buttons` buttons: a flight stick (analogue, as SDL tells),
// an arcade stick (digital, as SDL tells) or one SDL tells nothing of.
enum class JoystickKind { FlightStick, ArcadeStick, Unknown };

class VirtualJoystick {
 public:
  // Plugs it in; the window host must exist. Throws std::runtime_error
  // when SDL cannot make one.
  explicit VirtualJoystick(int buttons = 2, JoystickKind kind = JoystickKind::FlightStick);
  ~VirtualJoystick();  // pulls it out, if still in
  VirtualJoystick(const VirtualJoystick&) = delete;
  VirtualJoystick& operator=(const VirtualJoystick&) = delete;

  // The first two axes in SDL's units (-32768..32767), button 0 or 1.
  // They reach the host at its next look at the event queue.
  void setAxes(int x, int y);
  void setButton(int button, bool down);
  // The hat held towards dx, dy (each -1, 0 or 1; y down).
  void setHat(int dx, int dy);
  void unplug();

  // The axis value that reads as `raw` on the host's 0..1000 range.
  static int axisFor(int raw);

 private:
  int deviceIndex_ = -1;
  void* joystick_ = nullptr;  // SDL_Joystick
};

}  // namespace cw::sdl
