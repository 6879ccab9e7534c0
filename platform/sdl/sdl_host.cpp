#include "platform/sdl/sdl_host.hpp"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include <stdlib.h>  // setenv

#include "platform/catalogue.hpp"
#include "platform/errors.hpp"
#include "platform/input/arrow_keys.hpp"
#include "platform/input/button_latch.hpp"
#include "platform/input/digital_stick.hpp"
#include "platform/input/finger_strokes.hpp"
#include "platform/input/frame_diff.hpp"
#include "platform/input/keyboard_stick.hpp"
#include "platform/input/pacing.hpp"
#include "platform/input/stick_first.hpp"
#include "platform/input/stick_sources.hpp"
#include "platform/outside_text.hpp"
#include "platform/palette.hpp"
#include "platform/sdl/audio_out.hpp"
#include "platform/sdl/key_map.hpp"
#include "platform/sdl/key_names.hpp"
#include "platform/sdl/session_recorder.hpp"
#include "platform/sdl/voice.hpp"
#include "platform/sdl/window_geometry.hpp"

namespace cw {

namespace {

using input::RealNs;

constexpr const char* kWindowTitle = "Crayonwhirligig";
// The build gives the desktop's name for the program (desktop/CMakeLists.txt).
#ifndef CW_WINDOW_CLASS
#define CW_WINDOW_CLASS "org.crayonwhirligig.Crayonwhirligig"
#endif

// SIGTERM (the desktop logging out), Ctrl+C and closing the terminal the
// program was started from (SIGHUP) close the window, keeping the drawing.
// They are told from the close box because no one is there to read a
// notice afterwards: such a close is never taken back (reopen).
std::atomic<bool> closingSignalSeen{false};
extern "C" void noteWindowClosingSignal(int) { closingSignalSeen = true; }

// A signal ignored from the start stays so: nohup (SIGHUP), a background
// job of a shell script (SIGINT).
void closeOnSignals() {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = noteWindowClosingSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

// Input calls come several times a frame; between frames, events are read
// at most this often, which keeps long work responsive without asking the
// display server on every call.
constexpr RealNs kPumpInterval = 4'000'000;
// The longest sleep between two looks at the event queue.
constexpr RealNs kLongestNap = 20'000'000;
constexpr RealNs kSecond = 1'000'000'000;
constexpr std::size_t kMaxWaitingKeys = 32;
// A window put back into full screen takes the window manager a moment;
// until this long has passed, it is not asked again.
constexpr std::uint32_t kFullscreenAgainMs = 1000;

// The beeper: an 800 Hz square wave for 0.22 s, at a gentle volume.
constexpr int kBeepHertz = 800;
constexpr int kBeepMilliseconds = 220;
constexpr std::int16_t kBeepAmplitude = 6000;

RealNs realNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::size_t indexOf(Button b) { return b == Button::Bottom ? 0 : 1; }

// One square wave cycle per 1/800 s: high for the first half, low after.
std::vector<std::int16_t> beepSamples(int sampleRate) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(sampleRate) * kBeepMilliseconds /
                                    1000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const std::int64_t halfCycles = static_cast<std::int64_t>(i) * 2 * kBeepHertz / sampleRate;
    samples[i] = halfCycles % 2 == 0 ? kBeepAmplitude : static_cast<std::int16_t>(-kBeepAmplitude);
  }
  return samples;
}

// TRANSLATORS: a grown-up's text, no width limit; %s is SDL's own words
// for why, in English.
constexpr const char* kCannotOpen = N_("cannot open the window: %s");

[[noreturn]] void cannotOpen(const char* english, const std::string& name) {
  throw WindowError(english, {name});
}

std::optional<input::Arrow> arrowOf(sdl::KeyName key) {
  switch (key) {
    case sdl::KeyName::Left: return input::Arrow::Left;
    case sdl::KeyName::Right: return input::Arrow::Right;
    case sdl::KeyName::Up: return input::Arrow::Up;
    case sdl::KeyName::Down: return input::Arrow::Down;
    default: return std::nullopt;
  }
}

// The devices that can hold a joystick button down.
enum class Source : std::size_t { Mouse, Keyboard, Gamepad, Joystick, Touch, Count };

struct Gamepad {
  Gamepad(SDL_GameController* c, SDL_JoystickID id)
      : controller(c), dpad(input::digitalDevice(id)) {}
  SDL_GameController* controller;
  int x = 0, y = 0;  // left stick, SDL's axis units
  std::array<bool, SDL_CONTROLLER_BUTTON_MAX> pressed{};
  input::DigitalStick dpad;
};

// Which of the program's two buttons a gamepad's button is. The face
// buttons alternate, south and west the bottom, east and north the top,
// and the shoulders are the top one, so that a child who presses "the
// wrong one" still acts; Start, Back and the rest do nothing.
std::optional<Button> buttonOfGamepad(int button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
    case SDL_CONTROLLER_BUTTON_X: return Button::Bottom;
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_Y:
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return Button::Top;
    default: return std::nullopt;
  }
}

bool isDpad(int button) {
  return button == SDL_CONTROLLER_BUTTON_DPAD_LEFT || button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT ||
         button == SDL_CONTROLLER_BUTTON_DPAD_UP || button == SDL_CONTROLLER_BUTTON_DPAD_DOWN;
}

input::Directions directionsOfHat(Uint8 hat) {
  return {(hat & SDL_HAT_LEFT) != 0, (hat & SDL_HAT_RIGHT) != 0, (hat & SDL_HAT_UP) != 0,
          (hat & SDL_HAT_DOWN) != 0};
}

// A joystick SDL has no gamepad mapping for: a flight stick, an arcade
// stick, an old analogue one on a USB adapter.
struct Joystick {
  Joystick(SDL_Joystick* j, SDL_JoystickID id)
      : joystick(j),
        pressed(static_cast<std::size_t>(std::max(0, SDL_JoystickNumButtons(j)))),
        digital(input::digitalDevice(id)) {}
  SDL_Joystick* joystick;
  int x = 0, y = 0;  // first two axes, SDL's axis units
  std::vector<bool> pressed;
  input::AxesKind axes;
  input::DigitalStick digital;  // its first hat, and its axes when they are digital
};

// What SDL tells of a joystick's kind, where that says whether its stick
// is digital; else its readings tell.
void knownKindOf(SDL_Joystick* joystick, input::AxesKind& axes) {
  switch (SDL_JoystickGetType(joystick)) {
    case SDL_JOYSTICK_TYPE_ARCADE_STICK:
    case SDL_JOYSTICK_TYPE_ARCADE_PAD:
    case SDL_JOYSTICK_TYPE_DANCE_PAD: axes.knownAs(true); break;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK:
    case SDL_JOYSTICK_TYPE_THROTTLE:
    case SDL_JOYSTICK_TYPE_WHEEL: axes.knownAs(false); break;
    default: break;
  }
}

class SdlHost final : public Host {
 public:
  explicit SdlHost(const WindowOptions& options);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  RawStick readJoystick(VirtualNs now) override;
  bool buttonDown(Button button, VirtualNs now) override;
  std::string pollKey(VirtualNs now) override;
  std::string pollDigitKey(VirtualNs now) override;
  void beep(VirtualNs now) override;
  void say(VirtualNs now, const std::string& language, const std::string& words) override;
  void frame(const ScreenMemory& screen, const Colours& colours, VirtualNs now) override;
  void logEvent(VirtualNs now, const std::string& event) override;
  void showInTitle(const std::string& words) override;
  bool reopen() override;

 private:
  void openVideo(const WindowOptions& options);
  void openWindow(const WindowOptions& options);
  void openAudio();
  void startRecording(const std::string& path);
  void closeSdl();

  void beforeInput(VirtualNs now);
  void pumpEvents();
  void handle(const SDL_Event& event);
  void handleWindowEvent(const SDL_WindowEvent& event);
  void handleKey(const SDL_KeyboardEvent& event);
  void handleArrow(input::Arrow arrow, const SDL_KeyboardEvent& event,
                   const sdl::KeyAction& action);
  void queueKey(std::string key, char digit = 0);
  std::string takeKey(VirtualNs now, bool asDigit);
  void handleMouseAt(int x, int y);
  void handleMouseButton(const SDL_MouseButtonEvent& event);
  void handleGamepadAdded(int deviceIndex);
  void handleGamepadRemoved(SDL_JoystickID id);
  void handleGamepadAxis(const SDL_ControllerAxisEvent& event);
  void handleGamepadButton(const SDL_ControllerButtonEvent& event);
  void handleJoystickAdded(int deviceIndex);
  void handleJoystickRemoved(SDL_JoystickID id);
  void handleJoystickAxis(const SDL_JoyAxisEvent& event);
  void handleJoystickButton(const SDL_JoyButtonEvent& event);
  void handleJoystickHat(const SDL_JoyHatEvent& event);
  void advanceDigitalSticks();
  std::uint32_t virtualMs() const { return static_cast<std::uint32_t>(lastCall_ / 1'000'000); }
  void handleFinger(const SDL_TouchFingerEvent& event);
  void applyFingers(const input::FingerRead& read);
  void setButton(Button button, Source source, bool down, std::uint32_t ms = SDL_GetTicks());
  void setGamepadButtons();
  void setJoystickButtons();
  void toggleFullscreen();
  void noticeFullscreen();
  void returnToFullscreen();
  void askFullscreenAgain();
  bool smallerThanItsDisplay() const;
  void grabKeyboardInFullscreen();

  void sleepUntilDue(VirtualNs frameAt);
  void show(const ScreenMemory& screen, const Colours& colours);
  void draw(std::optional<input::ScreenRect> area);
  void reportFrameStats(bool atExit);

  SDL_Window* window_ = nullptr;
  std::ostream* eventLog_ = nullptr;
  bool keepFullscreen_ = false;
  bool grabKeyboard_ = false;
  // The window manager took full screen away (a key of its own, a
  // taskbar); a kept one is put back, at most once a kFullscreenAgainMs.
  bool fullscreenLost_ = false;
  std::optional<std::uint32_t> fullscreenAskedMs_;
  sdl::AudioOut audio_;
  std::vector<std::int16_t> beep_;
  std::unique_ptr<sdl::Voice> voice_;            // made on the first text to say
  std::set<std::string> languagesWithoutVoice_;  // told once each

  input::StickSources stick_;
  std::array<input::ButtonLatch, 2> latches_{};
  input::StickFirst stickFirst_;
  std::array<std::array<bool, static_cast<std::size_t>(Source::Count)>, 2> buttonSources_{};
  std::map<SDL_JoystickID, Gamepad> gamepads_;
  std::map<SDL_JoystickID, Joystick> joysticks_;
  input::FingerStrokes fingers_;
  input::ArrowKeys arrows_;
  std::deque<sdl::WaitingKey> keys_;
  // The number row's digit of the key just pressed, for the text it types
  // (its text-input event follows its key press).
  char pressedDigit_ = 0;
  bool cursorShown_ = true;
  bool closed_ = false;
  bool closedBySignal_ = false;

  input::Pacer pacer_{realNow()};
  RealNs lastPump_ = 0;
  VirtualNs lastCall_ = 0;  // the latest virtual time the program told us

  ScreenMemory shown_{};
  Colours shownColours_{};
  bool anythingShown_ = false;

  std::string recordPath_;
  std::ofstream recordFile_;
  std::optional<sdl::SessionRecorder> recorder_;
  RealNs lastFlush_ = 0;

  bool frameStats_ = false;
  RealNs started_ = realNow();
  RealNs lastStats_ = started_;
  std::int64_t framesSent_ = 0;
  std::int64_t frameCalls_ = 0;
};

SdlHost::SdlHost(const WindowOptions& options)
    : eventLog_(options.eventLog),
      keepFullscreen_(options.keepFullscreen),
      grabKeyboard_(options.grabKeyboard) {
  const char* stats = std::getenv("CW_FRAME_STATS");
  frameStats_ = stats != nullptr && std::string_view(stats) != "" && std::string_view(stats) != "0";
  try {
    openVideo(options);
    openWindow(options);
    if (!options.recordPath.empty()) startRecording(options.recordPath);
  } catch (...) {
    closeSdl();  // no destructor runs for a host that was never made
    throw;
  }
  closeOnSignals();
  // Gamepads and joysticks are a bonus: without the subsystem the mouse and
  // keys remain.
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (!options.mute) openAudio();
  pacer_ = input::Pacer(realNow());
}

SdlHost::~SdlHost() {
  if (recorder_) {
    recorder_->endedAfter(lastCall_);
    recordFile_.close();
    if (!recordFile_) {
      std::cerr << "crayonwhirligig: the recording " << printable(recordPath_)
                << " is incomplete\n";
    }
  }
  if (frameStats_) reportFrameStats(true);
  closeSdl();
}

void SdlHost::closeSdl() {
  for (auto& [id, pad] : gamepads_) SDL_GameControllerClose(pad.controller);
  gamepads_.clear();
  for (auto& [id, stick] : joysticks_) SDL_JoystickClose(stick.joystick);
  joysticks_.clear();
  voice_.reset();  // its thread hands samples to the device
  audio_.close();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  window_ = nullptr;
  SDL_Quit();
}

void SdlHost::startRecording(const std::string& path) {
  recordPath_ = path;
  recordFile_.open(path, std::ios::binary | std::ios::trunc);
  if (!recordFile_) throw std::runtime_error("cannot write the recording " + path);
  recorder_.emplace(recordFile_);
}

void SdlHost::openVideo(const WindowOptions& options) {
  // A child's drawing program left alone should let the screen saver in,
  // leave the desktop's compositor on, and take the click that focuses it.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_APP_NAME, kWindowTitle);
  // SDL names the window's class after the executable unless told; a dock
  // matches it against the menu entry's StartupWMClass (X11) or its name
  // (Wayland's app id) to put the window under the program's icon.
  setenv("SDL_VIDEO_X11_WMCLASS", CW_WINDOW_CLASS, 0);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", CW_WINDOW_CLASS, 0);
  // A finger is read as a finger (touch events), so the mouse events SDL
  // would make from it, and touch events made from the mouse, would count
  // one action twice.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // The host handles the closing signals itself (closeOnSignals).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Without a working close button the window's close request is ignored;
  // SIGTERM, Ctrl+C and logging out still end the program (SDL_QUIT).
  if (!options.closeButton) SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // SDL lets Alt+Tab out of a grabbed keyboard by minimising the window:
  // exactly the way out the grab is there to close.
  if (options.grabKeyboard) SDL_SetHint(SDL_HINT_ALLOW_ALT_TAB_WHILE_GRABBED, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    // TRANSLATORS: as "cannot open the window: %s" (no width limit);
    // --script stays as it is.
    cannotOpen(N_("cannot open the window: %s (is there a desktop? --script runs without one)"),
               SDL_GetError());
  }
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy") && !options.allowHeadlessVideo) {
    // TRANSLATORS: as "cannot open the window: %s" (no width limit); %s is
    // SDL's name of the driver (offscreen), the options stay as they are.
    cannotOpen(N_("cannot open the window: SDL found no display, only its \"%s\" video driver, "
                  "which shows nothing (--script runs without a window; --allow-headless-video "
                  "runs anyway)"),
               driver);
  }
  // X11 can show the window's pixels itself (shared memory, only the
  // changed rectangles). Left alone, SDL draws them through OpenGL instead,
  // which on a machine without a graphics driver means redrawing the whole
  // window in software for every flash of the star.
  if (driver == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

void SdlHost::openWindow(const WindowOptions& options) {
  SDL_Rect desktop{0, 0, 1 << 14, 1 << 14};
  SDL_GetDisplayUsableBounds(0, &desktop);
  const sdl::WindowSize size = sdl::startingWindowSize(options.scale, desktop.w, desktop.h);
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (options.fullscreen || options.keepFullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w,
                             size.h, flags);
  if (window_ == nullptr) cannotOpen(kCannotOpen, SDL_GetError());
  SDL_SetWindowMinimumSize(window_, kScreenWidth, kScreenWidth * 3 / 4);
  grabKeyboardInFullscreen();
  SDL_StartTextInput();
  draw(std::nullopt);
}

void SdlHost::openAudio() {
  const auto silent = [](const std::string& why) {
    std::cerr << "crayonwhirligig: no sound device (" << why << "); running silently\n";
  };
  std::string why;
  if (!audio_.open(why)) return silent(why);
  beep_ = beepSamples(audio_.sampleRate());
}

// ---- input ----------------------------------------------------------------

void SdlHost::beforeInput(VirtualNs now) {
  lastCall_ = now;
  if (realNow() - lastPump_ >= kPumpInterval) pumpEvents();
  if (closed_) {
    if (recorder_) recorder_->closedAt(now);
    throw WindowClosed{};
  }
}

RawStick SdlHost::readJoystick(VirtualNs now) {
  beforeInput(now);
  arrows_.advance(SDL_GetTicks(), stick_);
  advanceDigitalSticks();
  fingers_.tick(SDL_GetTicks());
  applyFingers(fingers_.stickRead());
  const RawStick reading = stick_.reading();
  stickFirst_.stickRead(reading);
  if (recorder_) recorder_->stickRead(now, reading);
  return reading;
}

bool SdlHost::buttonDown(Button button, VirtualNs now) {
  beforeInput(now);
  fingers_.tick(SDL_GetTicks());
  applyFingers(fingers_.buttonRead(button));
  auto& latch = latches_[indexOf(button)];
  const bool down = button == Button::Bottom
                        ? stickFirst_.readBottom([&] { return latch.read(SDL_GetTicks()); })
                        : latch.read(SDL_GetTicks());
  if (recorder_) recorder_->buttonRead(now, button, down);
  return down;
}

std::string SdlHost::pollKey(VirtualNs now) { return takeKey(now, false); }

std::string SdlHost::pollDigitKey(VirtualNs now) { return takeKey(now, true); }

std::string SdlHost::takeKey(VirtualNs now, bool asDigit) {
  beforeInput(now);
  arrows_.keysPolled(SDL_GetTicks());
  if (keys_.empty()) return {};
  std::string key = sdl::handedKey(keys_.front(), asDigit);
  keys_.pop_front();
  if (recorder_) recorder_->keyRead(now, key);
  return key;
}

bool SdlHost::reopen() {
  if (closedBySignal_) return false;
  closed_ = false;
  return true;
}

void SdlHost::pumpEvents() {
  lastPump_ = realNow();
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) handle(event);
  if (fullscreenLost_ && keepFullscreen_) returnToFullscreen();
  const std::uint32_t ms = SDL_GetTicks();
  arrows_.advance(ms, stick_);
  advanceDigitalSticks();
  fingers_.tick(ms);
  if (closingSignalSeen) closed_ = closedBySignal_ = true;
}

void SdlHost::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT: closed_ = true; break;  // the window's close box
    case SDL_WINDOWEVENT: handleWindowEvent(event.window); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: handleKey(event.key); break;
    case SDL_TEXTINPUT:
      for (std::string& key : sdl::textInputKeys(event.text.text)) {
        queueKey(std::move(key), pressedDigit_);
        pressedDigit_ = 0;  // one character of the key's text is the key
      }
      break;
    case SDL_MOUSEMOTION:
      // A finger's moves come as touch events; SDL's own mouse copies of
      // them are marked.
      if (event.motion.which != SDL_TOUCH_MOUSEID) handleMouseAt(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (event.button.which != SDL_TOUCH_MOUSEID) handleMouseButton(event.button);
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: handleFinger(event.tfinger); break;
    case SDL_CONTROLLERDEVICEADDED: handleGamepadAdded(event.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: handleGamepadRemoved(event.cdevice.which); break;
    case SDL_CONTROLLERAXISMOTION: handleGamepadAxis(event.caxis); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: handleGamepadButton(event.cbutton); break;
    case SDL_JOYDEVICEADDED: handleJoystickAdded(event.jdevice.which); break;
    case SDL_JOYDEVICEREMOVED: handleJoystickRemoved(event.jdevice.which); break;
    case SDL_JOYAXISMOTION: handleJoystickAxis(event.jaxis); break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: handleJoystickButton(event.jbutton); break;
    case SDL_JOYHATMOTION: handleJoystickHat(event.jhat); break;
    default: break;
  }
}

void SdlHost::handleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      draw(std::nullopt);
      noticeFullscreen();
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // Full screen kept: a window manager's own key may have taken it away.
      if (keepFullscreen_) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
      noticeFullscreen();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      // The window surface still holds the picture; send it again.
      SDL_UpdateWindowSurface(window_);
      break;
    default: break;
  }
}

void SdlHost::handleKey(const SDL_KeyboardEvent& event) {
  // The parent's way out when the close button is a child's no-op: three
  // keys no child presses by chance, ending the program as a close does.
  const bool ctrlAlt = (event.keysym.mod & KMOD_CTRL) != 0 && (event.keysym.mod & KMOD_ALT) != 0;
  if (event.type == SDL_KEYDOWN && event.keysym.sym == SDLK_q && ctrlAlt) {
    closed_ = true;
    return;
  }
  if (event.type == SDL_KEYDOWN) pressedDigit_ = sdl::numberRowDigit(event.keysym);
  const sdl::KeyName name = sdl::keyNameOf(event.keysym);
  const sdl::KeyAction action = sdl::keyPressAction(name, event.repeat != 0);
  if (const auto arrow = arrowOf(name)) return handleArrow(*arrow, event, action);
  if (event.type == SDL_KEYUP) {
    if (const auto button = sdl::buttonOfKey(name)) setButton(*button, Source::Keyboard, false);
    return;
  }
  switch (action.kind) {
    case sdl::KeyAction::Kind::Key: queueKey(action.key); break;
    case sdl::KeyAction::Kind::Button: setButton(action.button, Source::Keyboard, true); break;
    case sdl::KeyAction::Kind::ToggleFullscreen:
      if (!keepFullscreen_) toggleFullscreen();
      break;
    case sdl::KeyAction::Kind::Nothing: break;
  }
}

void SdlHost::queueKey(std::string key, char digit) {
  if (keys_.size() < kMaxWaitingKeys) keys_.push_back({std::move(key), digit});
}

// Where an arrow's presses go, the star's key or the keyboard stick, is
// the shared input model's rule.
void SdlHost::handleArrow(input::Arrow arrow, const SDL_KeyboardEvent& event,
                          const sdl::KeyAction& action) {
  if (event.type == SDL_KEYUP) return arrows_.release(arrow, event.timestamp, stick_);
  if (arrows_.press(arrow, event.timestamp, stick_)) queueKey(action.key);  // and its repeats
}

void SdlHost::handleMouseAt(int x, int y) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  const sdl::PixelRect picture = sdl::letterbox(w, h);
  stick_.moved(input::kMouse, sdl::windowToScreen(x, y, picture));
  // The star is the pointer over the picture; over the bars the desktop's
  // own pointer shows where the mouse is.
  const bool showCursor = !sdl::insidePicture(x, y, picture);
  if (showCursor != cursorShown_) {
    SDL_ShowCursor(showCursor ? SDL_ENABLE : SDL_DISABLE);
    cursorShown_ = showCursor;
  }
}

void SdlHost::handleMouseButton(const SDL_MouseButtonEvent& event) {
  handleMouseAt(event.x, event.y);
  const bool down = event.type == SDL_MOUSEBUTTONDOWN;
  if (event.button == SDL_BUTTON_LEFT) setButton(Button::Bottom, Source::Mouse, down);
  if (event.button == SDL_BUTTON_RIGHT) setButton(Button::Top, Source::Mouse, down);
}

void SdlHost::setButton(Button button, Source source, bool down, std::uint32_t ms) {
  auto& sources = buttonSources_[indexOf(button)];
  auto anyOf = [&] {
    return std::any_of(sources.begin(), sources.end(), [](bool d) { return d; });
  };
  const bool wasDown = anyOf();
  sources[static_cast<std::size_t>(source)] = down;
  const bool anyDown = anyOf();
  if (button == Button::Bottom && anyDown != wasDown)
    stickFirst_.bottomChanged(anyDown, stick_.reading());
  latches_[indexOf(button)].set(anyDown, ms);
}

void SdlHost::handleGamepadAdded(int deviceIndex) {
  SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
  if (controller == nullptr) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
  if (gamepads_.count(id) != 0) {
    SDL_GameControllerClose(controller);  // already open: SDL counts opens
    return;
  }
  gamepads_.emplace(id, Gamepad(controller, id));
}

void SdlHost::handleGamepadRemoved(SDL_JoystickID id) {
  const auto found = gamepads_.find(id);
  if (found == gamepads_.end()) return;
  SDL_GameControllerClose(found->second.controller);
  gamepads_.erase(found);
  setGamepadButtons();  // a gamepad pulled out lets its buttons go
  stick_.unplugged(input::gamepadDevice(id));
  stick_.unplugged(input::digitalDevice(id));
}

void SdlHost::handleGamepadAxis(const SDL_ControllerAxisEvent& event) {
  const auto found = gamepads_.find(event.which);
  if (found == gamepads_.end()) return;
  Gamepad& pad = found->second;
  if (event.axis == SDL_CONTROLLER_AXIS_LEFTX) {
    pad.x = event.value;
  } else if (event.axis == SDL_CONTROLLER_AXIS_LEFTY) {
    pad.y = event.value;
  } else {
    return;
  }
  stick_.moved(input::gamepadDevice(event.which),
               {sdl::axisToScreen(pad.x, kScreenWidth), sdl::axisToScreen(pad.y, kScreenHeight)});
}

void SdlHost::handleGamepadButton(const SDL_ControllerButtonEvent& event) {
  const auto found = gamepads_.find(event.which);
  if (found == gamepads_.end()) return;
  if (event.button >= SDL_CONTROLLER_BUTTON_MAX) return;
  Gamepad& pad = found->second;
  pad.pressed[event.button] = event.type == SDL_CONTROLLERBUTTONDOWN;
  if (isDpad(event.button)) {
    pad.dpad.set(
        input::DigitalStick::Part::Pad,
        {pad.pressed[SDL_CONTROLLER_BUTTON_DPAD_LEFT],
         pad.pressed[SDL_CONTROLLER_BUTTON_DPAD_RIGHT], pad.pressed[SDL_CONTROLLER_BUTTON_DPAD_UP],
         pad.pressed[SDL_CONTROLLER_BUTTON_DPAD_DOWN]},
        virtualMs(), stick_);
    return;
  }
  setGamepadButtons();
}

void SdlHost::setGamepadButtons() {
  std::array<bool, 2> held{};
  for (const auto& [id, pad] : gamepads_) {
    for (std::size_t b = 0; b < pad.pressed.size(); ++b) {
      const auto button = buttonOfGamepad(static_cast<int>(b));
      if (pad.pressed[b] && button) held[indexOf(*button)] = true;
    }
  }
  setButton(Button::Bottom, Source::Gamepad, held[0]);
  setButton(Button::Top, Source::Gamepad, held[1]);
}

void SdlHost::handleJoystickAdded(int deviceIndex) {
  // A gamepad comes as a joystick too; it is read through its mapping.
  if (SDL_IsGameController(deviceIndex)) return;
  SDL_Joystick* joystick = SDL_JoystickOpen(deviceIndex);
  if (joystick == nullptr) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
  if (joysticks_.count(id) != 0) {
    SDL_JoystickClose(joystick);  // already open: SDL counts opens
    return;
  }
  Joystick& added = joysticks_.emplace(id, Joystick(joystick, id)).first->second;
  knownKindOf(joystick, added.axes);
}

void SdlHost::handleJoystickRemoved(SDL_JoystickID id) {
  const auto found = joysticks_.find(id);
  if (found == joysticks_.end()) return;
  SDL_JoystickClose(found->second.joystick);
  joysticks_.erase(found);
  setJoystickButtons();
  stick_.unplugged(input::joystickDevice(id));
  stick_.unplugged(input::digitalDevice(id));
}

void SdlHost::handleJoystickAxis(const SDL_JoyAxisEvent& event) {
  const auto found = joysticks_.find(event.which);
  if (found == joysticks_.end()) return;  // a gamepad's own axes, or one we do not hold
  Joystick& stick = found->second;
  if (event.axis == 0) {
    stick.x = event.value;
  } else if (event.axis == 1) {
    stick.y = event.value;
  } else {
    return;
  }
  stick.axes.reported(event.value);
  if (stick.axes.digital()) {
    stick.digital.set(input::DigitalStick::Part::Axes, input::directionsOfAxes(stick.x, stick.y),
                      virtualMs(), stick_);
    return;
  }
  stick.digital.set(input::DigitalStick::Part::Axes, {}, virtualMs(), stick_);
  stick_.moved(input::joystickDevice(event.which),
               {sdl::axisToJoystick(stick.x), sdl::axisToJoystick(stick.y)});
}

void SdlHost::handleJoystickHat(const SDL_JoyHatEvent& event) {
  const auto found = joysticks_.find(event.which);
  if (found == joysticks_.end() || event.hat != 0) return;
  found->second.digital.set(input::DigitalStick::Part::Hat, directionsOfHat(event.value),
                            virtualMs(), stick_);
}

void SdlHost::handleJoystickButton(const SDL_JoyButtonEvent& event) {
  const auto found = joysticks_.find(event.which);
  if (found == joysticks_.end() || event.button >= found->second.pressed.size()) return;
  found->second.pressed[event.button] = event.state == SDL_PRESSED;
  setJoystickButtons();
}

// The first button is the bottom (fire) button, the second the top one,
// and the rest alternate so, as no one knows which of them a child reaches.
void SdlHost::setJoystickButtons() {
  std::array<bool, 2> held{};
  for (const auto& [id, stick] : joysticks_) {
    for (std::size_t b = 0; b < stick.pressed.size(); ++b) {
      if (stick.pressed[b]) held[b % 2] = true;
    }
  }
  setButton(Button::Bottom, Source::Joystick, held[0]);
  setButton(Button::Top, Source::Joystick, held[1]);
}

// D-pads, hats and digital sticks are timed by the virtual clock, as the
// program's own moves are: on a machine too slow to keep up the star goes
// as far a frame as on a fast one, and a test's hold lasts what it says.
void SdlHost::advanceDigitalSticks() {
  const std::uint32_t ms = virtualMs();
  for (auto& [id, pad] : gamepads_) pad.dpad.advance(ms, stick_);
  for (auto& [id, stick] : joysticks_) stick.digital.advance(ms, stick_);
}

void SdlHost::handleFinger(const SDL_TouchFingerEvent& event) {
  // Touch made from the mouse, and touchpads, whose fingers are not over
  // the picture, are the mouse's business.
  if (event.touchId == SDL_MOUSE_TOUCHID) return;
  const SDL_TouchDeviceType type = SDL_GetTouchDeviceType(event.touchId);
  if (type == SDL_TOUCH_DEVICE_INDIRECT_ABSOLUTE || type == SDL_TOUCH_DEVICE_INDIRECT_RELATIVE) {
    return;
  }
  const input::FingerId finger{event.touchId, event.fingerId};
  // x and y are fractions of the window; the mouse's letterbox applies.
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  const int x = static_cast<int>(std::floor(event.x * static_cast<float>(w)));
  const int y = static_cast<int>(std::floor(event.y * static_cast<float>(h)));
  const RawStick at = sdl::windowToScreen(x, y, sdl::letterbox(w, h));
  switch (event.type) {
    case SDL_FINGERDOWN: fingers_.fingerDown(finger, at, event.timestamp); break;
    case SDL_FINGERUP: fingers_.fingerUp(finger, at, event.timestamp); break;
    default: fingers_.fingerMoved(finger, at, event.timestamp); break;
  }
}

// The fingers' place and buttons as the program's read hands them out.
void SdlHost::applyFingers(const input::FingerRead& read) {
  if (read.stick) stick_.moved(input::kTouch, *read.stick);
  for (const input::TimedChange& c : read.buttons) {
    setButton(c.change.button, Source::Touch, c.change.down, c.ms);
  }
}

void SdlHost::toggleFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  if (full && fullscreenLost_) {
    askFullscreenAgain();  // the window manager took it: F11 gives it back
  } else {
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  grabKeyboardInFullscreen();
}

// A window manager that ends full screen on its own (its _NET_WM_STATE
// request, a key of its own, a taskbar) leaves SDL believing the window is
// still full screen; only its size tells.
void SdlHost::noticeFullscreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  fullscreenLost_ = full && smallerThanItsDisplay();
  if (!fullscreenLost_) fullscreenAskedMs_.reset();
  grabKeyboardInFullscreen();
}

void SdlHost::returnToFullscreen() {
  const std::uint32_t now = SDL_GetTicks();
  if (fullscreenAskedMs_ && now - *fullscreenAskedMs_ < kFullscreenAgainMs) return;
  fullscreenAskedMs_ = now;
  askFullscreenAgain();
}

// Asking for the full screen SDL thinks the window has does nothing: out
// first, then in, which asks the window manager again.
void SdlHost::askFullscreenAgain() {
  SDL_SetWindowFullscreen(window_, 0);
  SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool SdlHost::smallerThanItsDisplay() const {
  SDL_Rect bounds{};
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return false;
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return w < bounds.w || h < bounds.h;
}

// SDL holds the grab only while the window has the focus, and lets it go
// when the focus leaves (a grown-up's Ctrl+Alt+F1, a message box).
void SdlHost::grabKeyboardInFullscreen() {
  if (!grabKeyboard_) return;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowKeyboardGrab(window_, full && !fullscreenLost_ ? SDL_TRUE : SDL_FALSE);
}

// ---- sound and log ----------------------------------------------------------

void SdlHost::beep(VirtualNs) {
  if (audio_.isOpen()) audio_.playBeep(beep_);
}

// Muted, or without a sound device, nothing is said. A language no voice
// speaks stays silent (and is told once) rather than be read in another's.
void SdlHost::say(VirtualNs now, const std::string& language, const std::string& words) {
  if (!audio_.isOpen()) return;
  if (!voice_) voice_ = std::make_unique<sdl::Voice>(audio_);
  if (!voice_->available() || !voice_->speaks(language)) {
    if (languagesWithoutVoice_.insert(language).second) {
      std::cerr << "crayonwhirligig: no voice speaks \"" << language
                << "\"; its words are not said\n";
      logEvent(now, "no voice " + language);
    }
    return;
  }
  voice_->say(language, words);
}

void SdlHost::logEvent(VirtualNs now, const std::string& event) {
  if (eventLog_ == nullptr) return;
  // One event a line, escaped as the script host writes them.
  *eventLog_ << now / 1'000'000 << ' ' << printable(event) << '\n' << std::flush;
}

void SdlHost::showInTitle(const std::string& words) {
  SDL_SetWindowTitle(window_, (std::string(kWindowTitle) + ": " + words).c_str());
}

// ---- display and pacing -----------------------------------------------------

void SdlHost::frame(const ScreenMemory& screen, const Colours& colours, VirtualNs now) {
  if (closed_) return;  // the program is only keeping the drawing: no waiting
  lastCall_ = std::max(lastCall_, now);
  ++frameCalls_;
  sleepUntilDue(now);
  show(screen, colours);
  pumpEvents();
  const RealNs real = realNow();
  if (recorder_ && real - lastFlush_ >= kSecond) {
    recorder_->flush();
    lastFlush_ = real;
  }
  if (frameStats_ && real - lastStats_ >= kSecond) reportFrameStats(false);
}

void SdlHost::sleepUntilDue(VirtualNs frameAt) {
  // Nap in short pieces, reading events between them, so that the window
  // follows a resize or a close while the program waits out a beep.
  while (true) {
    const RealNs wait = pacer_.sleepBefore(frameAt, realNow());
    if (wait <= 0 || closed_) return;
    std::this_thread::sleep_for(std::chrono::nanoseconds(std::min(wait, kLongestNap)));
    if (wait > kLongestNap) pumpEvents();
  }
}

void SdlHost::show(const ScreenMemory& screen, const Colours& colours) {
  std::optional<input::ScreenRect> area;
  const bool sameColours =
      colours.background == shownColours_.background && colours.palette == shownColours_.palette;
  if (!anythingShown_ || !sameColours) {
    area = input::ScreenRect{};
  } else {
    area = input::changedArea(shown_, screen);
    if (!area) return;  // the same picture as last time: nothing is sent
  }
  shown_ = screen;
  shownColours_ = colours;
  anythingShown_ = true;
  ++framesSent_;
  draw(area);
}

// Draws `area` of the screen last shown into the window (all of it, bars
// included, when `area` is empty) and sends it to the display. Runs of one
// colour along a row are filled as one rectangle.
void SdlHost::draw(std::optional<input::ScreenRect> area) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  const sdl::PixelRect picture = sdl::letterbox(surface->w, surface->h);
  const bool whole = !area;
  if (whole) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    area = input::ScreenRect{};
  }
  std::array<Uint32, 4> mapped{};
  for (int v = 0; v < 4; ++v) {
    const Rgb rgb = rgbOf(v, shownColours_);
    mapped[static_cast<std::size_t>(v)] = SDL_MapRGB(surface->format, rgb.r, rgb.g, rgb.b);
  }
  const auto left = [&](int x) { return sdl::cellEdge(picture.x, picture.w, x, kScreenWidth); };
  const auto top = [&](int y) { return sdl::cellEdge(picture.y, picture.h, y, kScreenHeight); };
  for (int y = area->y0; y < area->y1; ++y) {
    for (int x = area->x0; x < area->x1;) {
      const int value = pixelAt(shown_, x, y);
      int end = x + 1;
      while (end < area->x1 && pixelAt(shown_, end, y) == value) ++end;
      SDL_Rect run{left(x), top(y), left(end) - left(x), top(y + 1) - top(y)};
      SDL_FillRect(surface, &run, mapped[static_cast<std::size_t>(value)]);
      x = end;
    }
  }
  if (whole) {
    SDL_UpdateWindowSurface(window_);
    return;
  }
  const SDL_Rect changed{left(area->x0), top(area->y0), left(area->x1) - left(area->x0),
                         top(area->y1) - top(area->y0)};
  SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
}

void SdlHost::reportFrameStats(bool atExit) {
  const RealNs real = realNow();
  lastStats_ = real;
  std::cerr << "frame stats: " << (atExit ? "at exit " : "") << (real - started_) / 1'000'000
            << " ms, " << framesSent_ << " frames sent, " << frameCalls_ << " frame calls\n"
            << std::flush;
}

}  // namespace

WindowError::WindowError(const char* text, std::vector<std::string> filledIn)
    : std::runtime_error(fillIn(text, filledIn)), english(text), names(std::move(filledIn)) {}

std::unique_ptr<Host> makeWindowHost(const WindowOptions& options) {
  return std::make_unique<SdlHost>(options);
}

}  // namespace cw
