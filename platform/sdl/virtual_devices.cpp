#include "platform/sdl/virtual_devices.hpp"

#include <SDL.h>

#include <stdexcept>
#include <string>

namespace cw::sdl {

namespace {

SDL_Joystick* joystickOf(void* handle) { return static_cast<SDL_Joystick*>(handle); }

}  // namespace

void useHeadlessVideoForTests() {
  // Over the environment too: a test run from a desktop stays off it.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
  SDL_SetHintWithPriority(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1", SDL_HINT_OVERRIDE);
}

void moveMouseForTests(int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = x;
  event.motion.y = y;
  SDL_PushEvent(&event);
}

VirtualGamepad::VirtualGamepad() {
  deviceIndex_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                           SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
  if (deviceIndex_ < 0)
    throw std::runtime_error(std::string("no virtual gamepad: ") + SDL_GetError());
  // Its state can only be set through an open handle.
  joystick_ = SDL_JoystickOpen(deviceIndex_);
  if (joystick_ == nullptr) {
    SDL_JoystickDetachVirtual(deviceIndex_);
    throw std::runtime_error(std::string("cannot open the virtual gamepad: ") + SDL_GetError());
  }
}

VirtualGamepad::~VirtualGamepad() { unplug(); }

void VirtualGamepad::setStick(int x, int y) {
  SDL_JoystickSetVirtualAxis(joystickOf(joystick_), SDL_CONTROLLER_AXIS_LEFTX,
                             static_cast<Sint16>(x));
  SDL_JoystickSetVirtualAxis(joystickOf(joystick_), SDL_CONTROLLER_AXIS_LEFTY,
                             static_cast<Sint16>(y));
}

void VirtualGamepad::setFaceButton(Button asButton, bool down) {
  const int button = asButton == Button::Bottom ? SDL_CONTROLLER_BUTTON_A : SDL_CONTROLLER_BUTTON_B;
  SDL_JoystickSetVirtualButton(joystickOf(joystick_), button, down ? 1 : 0);
}

void VirtualGamepad::unplug() {
  if (joystick_ == nullptr) return;
  SDL_JoystickClose(joystickOf(joystick_));
  joystick_ = nullptr;
  SDL_JoystickDetachVirtual(deviceIndex_);
}

}  // namespace cw::sdl
