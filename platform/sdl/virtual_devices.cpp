/*
 * Feeds made-up input to SDL so that tests can drive the window host with no hardware. It takes
 * two routes: the free functions build an SDL_Event and push it on the queue, while the two device
 * classes attach a virtual joystick to SDL and set its state through an open handle. Each
 * constructor attaches first and opens second, and unplug() closes before it detaches. The
 * destructors go through unplug() too, so pulling a device out early and then destroying it is
 * fine.
 */
#include "platform/sdl/virtual_devices.hpp"

#include <SDL.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace cw::sdl {

namespace {

SDL_Joystick* joystickOf(void* handle) { return static_cast<SDL_Joystick*>(handle); }

// Only the signs count, and the two axes combine as bits: (-1, -1) gives left and up together, (0,
// 0) stays centred.
Uint8 hatOf(int dx, int dy) {
  Uint8 hat = SDL_HAT_CENTERED;
  if (dx < 0) hat |= SDL_HAT_LEFT;
  if (dx > 0) hat |= SDL_HAT_RIGHT;
  if (dy < 0) hat |= SDL_HAT_UP;
  if (dy > 0) hat |= SDL_HAT_DOWN;
  return hat;
}

SDL_JoystickType typeOf(JoystickKind kind) {
  switch (kind) {
    case JoystickKind::FlightStick: return SDL_JOYSTICK_TYPE_FLIGHT_STICK;
    case JoystickKind::ArcadeStick: return SDL_JOYSTICK_TYPE_ARCADE_STICK;
    default: return SDL_JOYSTICK_TYPE_UNKNOWN;
  }
}

}  // namespace

void useHeadlessVideoForTests() {
  // Over the environment too: a test run from a desktop stays off it.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "dummy", SDL_HINT_OVERRIDE);
  SDL_SetHintWithPriority(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1", SDL_HINT_OVERRIDE);
}

void moveMouseForTests(int x, int y) {
  // Zeroing leaves `which` at 0, which is not SDL_TOUCH_MOUSEID, so this counts as a real mouse.
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.x = x;
  event.motion.y = y;
  SDL_PushEvent(&event);
}

void pressKeyForTests(int sdlKeycode, bool down, bool repeat) {
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.sym = sdlKeycode;
  // The scancode follows from the keycode through SDL's current keyboard layout, so both fields
  // name the same key.
  event.key.keysym.scancode = SDL_GetScancodeFromKey(sdlKeycode);
  // Num Lock is reported as on, and Shift, Ctrl and Alt as up, whatever was pressed before.
  event.key.keysym.mod = KMOD_NUM;
  SDL_PushEvent(&event);
}

void touchForTests(FingerAction action, long long touch, long long finger, float x, float y) {
  SDL_Event event{};
  event.type = action == FingerAction::Down ? SDL_FINGERDOWN
               : action == FingerAction::Up ? SDL_FINGERUP
                                            : SDL_FINGERMOTION;
  event.tfinger.touchId = touch;
  event.tfinger.fingerId = finger;
  event.tfinger.x = x;
  event.tfinger.y = y;
  event.tfinger.pressure = action == FingerAction::Up ? 0.0F : 1.0F;
  SDL_PushEvent(&event);
}

// The motion goes first, so the pointer is already at the spot when the button event arrives.
void mouseFromTouchForTests(int x, int y, bool down) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.which = SDL_TOUCH_MOUSEID;
  event.motion.x = x;
  event.motion.y = y;
  SDL_PushEvent(&event);
  // SDL_Event is a union: without this reset, leftovers of the motion would show through in the
  // button's fields.
  event = SDL_Event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.which = SDL_TOUCH_MOUSEID;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.x = x;
  event.button.y = y;
  SDL_PushEvent(&event);
}

VirtualGamepad::VirtualGamepad() {
  // With the counts taken from SDL's own enums, its axis and button numbers serve directly as
  // indices. There are no hats, since the d-pad is four buttons.
  deviceIndex_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                           SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
  if (deviceIndex_ < 0)
    throw std::runtime_error(std::string("no virtual gamepad: ") + SDL_GetError());
  // Its state can only be set through an open handle.
  joystick_ = SDL_JoystickOpen(deviceIndex_);
  // A constructor that throws gets no destructor call, so the device must be detached here or it
  // would stay plugged in.
  if (joystick_ == nullptr) {
    SDL_JoystickDetachVirtual(deviceIndex_);
    throw std::runtime_error(std::string("cannot open the virtual gamepad: ") + SDL_GetError());
  }
}

VirtualGamepad::~VirtualGamepad() { unplug(); }

void VirtualGamepad::setStick(int x, int y) {
  // The cast does not clamp: callers must keep to -32768..32767.
  SDL_JoystickSetVirtualAxis(joystickOf(joystick_), SDL_CONTROLLER_AXIS_LEFTX,
                             static_cast<Sint16>(x));
  SDL_JoystickSetVirtualAxis(joystickOf(joystick_), SDL_CONTROLLER_AXIS_LEFTY,
                             static_cast<Sint16>(y));
}

void VirtualGamepad::setFaceButton(Button asButton, bool down) {
  // Whatever is not Bottom goes to B.
  const int button = asButton == Button::Bottom ? SDL_CONTROLLER_BUTTON_A : SDL_CONTROLLER_BUTTON_B;
  SDL_JoystickSetVirtualButton(joystickOf(joystick_), button, down ? 1 : 0);
}

void VirtualGamepad::setButton(int sdlButton, bool down) {
  // SDL's mapping of its own virtual gamepad numbers the buttons as SDL does.
  SDL_JoystickSetVirtualButton(joystickOf(joystick_), sdlButton, down ? 1 : 0);
}

// All four are set on each call, so a change from right to left also releases right, and (0, 0)
// releases everything.
void VirtualGamepad::setDpad(int dx, int dy) {
  setButton(SDL_CONTROLLER_BUTTON_DPAD_LEFT, dx < 0);
  setButton(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, dx > 0);
  setButton(SDL_CONTROLLER_BUTTON_DPAD_UP, dy < 0);
  setButton(SDL_CONTROLLER_BUTTON_DPAD_DOWN, dy > 0);
}

void VirtualGamepad::unplug() {
  // A null handle means already unplugged, which makes a second call harmless.
  if (joystick_ == nullptr) return;
  SDL_JoystickClose(joystickOf(joystick_));
  joystick_ = nullptr;
  SDL_JoystickDetachVirtual(deviceIndex_);
}

VirtualJoystick::VirtualJoystick(int buttons, JoystickKind kind) {
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = static_cast<Uint16>(typeOf(kind));
  // These counts bound the indices the setters may use: axes 0 and 1, hat 0, and buttons 0 to
  // `buttons` - 1.
  desc.naxes = 2;
  desc.nbuttons = static_cast<Uint16>(buttons);
  desc.nhats = 1;
  desc.name = "Test joystick";
  deviceIndex_ = SDL_JoystickAttachVirtualEx(&desc);
  if (deviceIndex_ < 0)
    throw std::runtime_error(std::string("no virtual joystick: ") + SDL_GetError());
  joystick_ = SDL_JoystickOpen(deviceIndex_);
  if (joystick_ == nullptr) {
    SDL_JoystickDetachVirtual(deviceIndex_);
    throw std::runtime_error(std::string("cannot open the virtual joystick: ") + SDL_GetError());
  }
}

VirtualJoystick::~VirtualJoystick() { unplug(); }

void VirtualJoystick::setAxes(int x, int y) {
  SDL_JoystickSetVirtualAxis(joystickOf(joystick_), 0, static_cast<Sint16>(x));
  SDL_JoystickSetVirtualAxis(joystickOf(joystick_), 1, static_cast<Sint16>(y));
}

void VirtualJoystick::setButton(int button, bool down) {
  SDL_JoystickSetVirtualButton(joystickOf(joystick_), button, down ? 1 : 0);
}

void VirtualJoystick::setHat(int dx, int dy) {
  SDL_JoystickSetVirtualHat(joystickOf(joystick_), 0, hatOf(dx, dy));
}

void VirtualJoystick::unplug() {
  if (joystick_ == nullptr) return;
  SDL_JoystickClose(joystickOf(joystick_));
  joystick_ = nullptr;
  SDL_JoystickDetachVirtual(deviceIndex_);
}

// Adding 999 before the division rounds up. For raw 500, 32767500 + 999 over 1000 gives 32768, so
// axis 0, which reads back as 500; raw 1 gives 66, so -32702, where one less would read as 0.
int VirtualJoystick::axisFor(int raw) {
  // The smallest axis value whose reading is `raw`: the inverse of the
  // host's (axis + 32768) * 1000 / 65535.
  const long long shifted = (static_cast<long long>(raw) * 65535 + 999) / 1000;
  // Raw 0 and 1000 land exactly on the two ends; the clamp matters only for values outside that
  // range.
  return static_cast<int>(std::clamp<long long>(shifted - 32768, -32768, 32767));
}

}  // namespace cw::sdl
