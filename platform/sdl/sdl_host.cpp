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
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include <stdlib.h>  // setenv

#include "platform/input/arrow_keys.hpp"
#include "platform/input/button_latch.hpp"
#include "platform/input/finger_strokes.hpp"
#include "platform/input/frame_diff.hpp"
#include "platform/input/keyboard_stick.hpp"
#include "platform/input/pacing.hpp"
#include "platform/input/stick_first.hpp"
#include "platform/input/stick_sources.hpp"
#include "platform/palette.hpp"
#include "platform/sdl/key_map.hpp"
#include "platform/sdl/key_names.hpp"
#include "platform/sdl/session_recorder.hpp"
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

[[noreturn]] void cannotOpen(const std::string& why) {
  throw std::runtime_error("cannot open the window: " + why);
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
  SDL_GameController* controller = nullptr;
  int x = 0, y = 0;  // left stick, SDL's axis units
  std::array<bool, 2> held{};
};

// A joystick SDL has no gamepad mapping for: a flight stick, an arcade
// stick, an old analogue one on a USB adapter.
struct Joystick {
  SDL_Joystick* joystick = nullptr;
  int x = 0, y = 0;  // first two axes, SDL's axis units
  std::array<bool, 2> held{};
};

class SdlHost final : public Host {
 public:
  explicit SdlHost(const WindowOptions& options);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  RawStick readJoystick(VirtualNs now) override;
  bool buttonDown(Button button, VirtualNs now) override;
  std::string pollKey(VirtualNs now) override;
  void beep(VirtualNs now) override;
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
  void queueKey(std::string key);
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
  void handleFinger(const SDL_TouchFingerEvent& event);
  void applyFingers(const input::FingerRead& read);
  void setButton(Button button, Source source, bool down, std::uint32_t ms = SDL_GetTicks());
  void setGamepadButtons();
  void setJoystickButtons();
  void toggleFullscreen();

  void sleepUntilDue(VirtualNs frameAt);
  void show(const ScreenMemory& screen, const Colours& colours);
  void draw(std::optional<input::ScreenRect> area);
  void reportFrameStats(bool atExit);

  SDL_Window* window_ = nullptr;
  std::ostream* eventLog_ = nullptr;
  bool keepFullscreen_ = false;
  SDL_AudioDeviceID audio_ = 0;
  std::vector<std::int16_t> beep_;

  input::StickSources stick_;
  std::array<input::ButtonLatch, 2> latches_{};
  input::StickFirst stickFirst_;
  std::array<std::array<bool, static_cast<std::size_t>(Source::Count)>, 2> buttonSources_{};
  std::map<SDL_JoystickID, Gamepad> gamepads_;
  std::map<SDL_JoystickID, Joystick> joysticks_;
  input::FingerStrokes fingers_;
  input::ArrowKeys arrows_;
  std::deque<std::string> keys_;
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
    : eventLog_(options.eventLog), keepFullscreen_(options.keepFullscreen) {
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
      std::cerr << "crayonwhirligig: the recording " << recordPath_ << " is incomplete\n";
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
  if (audio_ != 0) SDL_CloseAudioDevice(audio_);
  audio_ = 0;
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
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    cannotOpen(std::string(SDL_GetError()) + " (is there a desktop? --script runs without one)");
  }
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if ((driver == "offscreen" || driver == "dummy") && !options.allowHeadlessVideo) {
    cannotOpen("SDL found no display, only its \"" + driver +
               "\" video driver, which shows nothing (--script runs without a window; "
               "--allow-headless-video runs anyway)");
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
  if (window_ == nullptr) cannotOpen(SDL_GetError());
  SDL_SetWindowMinimumSize(window_, kScreenWidth, kScreenWidth * 3 / 4);
  SDL_StartTextInput();
  draw(std::nullopt);
}

void SdlHost::openAudio() {
  const auto silent = [](const std::string& why) {
    std::cerr << "crayonwhirligig: no sound device (" << why << "); running silently\n";
  };
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return silent(SDL_GetError());
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  SDL_AudioSpec have{};
  audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (audio_ == 0) return silent(SDL_GetError());
  beep_ = beepSamples(have.freq);
  SDL_PauseAudioDevice(audio_, 0);  // plays silence until a beep is queued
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

std::string SdlHost::pollKey(VirtualNs now) {
  beforeInput(now);
  arrows_.keysPolled(SDL_GetTicks());
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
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
  const std::uint32_t ms = SDL_GetTicks();
  arrows_.advance(ms, stick_);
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
      for (std::string& key : sdl::textInputKeys(event.text.text)) queueKey(std::move(key));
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
    default: break;
  }
}

void SdlHost::handleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED: draw(std::nullopt); break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      // Full screen kept: a window manager's own key may have taken it away.
      if (keepFullscreen_) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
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

void SdlHost::queueKey(std::string key) {
  if (keys_.size() < kMaxWaitingKeys) keys_.push_back(std::move(key));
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
  gamepads_[id].controller = controller;
}

void SdlHost::handleGamepadRemoved(SDL_JoystickID id) {
  const auto found = gamepads_.find(id);
  if (found == gamepads_.end()) return;
  SDL_GameControllerClose(found->second.controller);
  gamepads_.erase(found);
  setGamepadButtons();  // a gamepad pulled out lets its buttons go
  stick_.unplugged(input::gamepadDevice(id));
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
  const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
  // The lower face button picks, the right one flips, as the mouse's two.
  if (event.button == SDL_CONTROLLER_BUTTON_A) found->second.held[0] = down;
  if (event.button == SDL_CONTROLLER_BUTTON_B) found->second.held[1] = down;
  setGamepadButtons();
}

void SdlHost::setGamepadButtons() {
  for (const Button button : {Button::Bottom, Button::Top}) {
    bool held = false;
    for (const auto& [id, pad] : gamepads_) held = held || pad.held[indexOf(button)];
    setButton(button, Source::Gamepad, held);
  }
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
  joysticks_[id].joystick = joystick;
}

void SdlHost::handleJoystickRemoved(SDL_JoystickID id) {
  const auto found = joysticks_.find(id);
  if (found == joysticks_.end()) return;
  SDL_JoystickClose(found->second.joystick);
  joysticks_.erase(found);
  setJoystickButtons();
  stick_.unplugged(input::joystickDevice(id));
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
  stick_.moved(input::joystickDevice(event.which),
               {sdl::axisToJoystick(stick.x), sdl::axisToJoystick(stick.y)});
}

void SdlHost::handleJoystickButton(const SDL_JoyButtonEvent& event) {
  const auto found = joysticks_.find(event.which);
  if (found == joysticks_.end() || event.button > 1) return;
  // The first button is the bottom (fire) button, the second the top one.
  found->second.held[event.button] = event.state == SDL_PRESSED;
  setJoystickButtons();
}

void SdlHost::setJoystickButtons() {
  for (const Button button : {Button::Bottom, Button::Top}) {
    bool held = false;
    for (const auto& [id, stick] : joysticks_) held = held || stick.held[indexOf(button)];
    setButton(button, Source::Joystick, held);
  }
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
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// ---- sound and log ----------------------------------------------------------

void SdlHost::beep(VirtualNs) {
  if (audio_ == 0) return;
  const auto bytes = static_cast<Uint32>(beep_.size() * sizeof(std::int16_t));
  // The program waits out each beep, so the queue is short; should it ever
  // fall behind, drop beeps rather than let the sound lag the picture.
  if (SDL_GetQueuedAudioSize(audio_) > 2 * bytes) return;
  SDL_QueueAudio(audio_, beep_.data(), bytes);
}

void SdlHost::logEvent(VirtualNs now, const std::string& event) {
  if (eventLog_ == nullptr) return;
  // One event a line, as the script host writes them.
  std::string line = event;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  *eventLog_ << now / 1'000'000 << ' ' << line << '\n' << std::flush;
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

std::unique_ptr<Host> makeWindowHost(const WindowOptions& options) {
  return std::make_unique<SdlHost>(options);
}

}  // namespace cw
