#include "platform/web/web_host.hpp"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/errors.hpp"
#include "platform/input/arrow_keys.hpp"
#include "platform/input/button_latch.hpp"
#include "platform/input/finger_strokes.hpp"
#include "platform/input/pacing.hpp"
#include "platform/input/stick_first.hpp"
#include "platform/input/stick_sources.hpp"
#include "platform/outside_text.hpp"
#include "platform/palette.hpp"
#include "platform/script/script_host.hpp"
#include "platform/web/web_input.hpp"
#include "platform/web/web_page.hpp"

// ---- the page's side: a few lines of JavaScript ----------------------------
// cwPage (index.html) owns the canvas, the sound and the controls; these
// hand it the host's work. (JavaScript, which the C++ formatter would mangle.)
// clang-format off

// Sleeps `ms` milliseconds, giving the page back to the browser meanwhile.
// The page may end the sleep early (Module.cwWakeSleeper) when the tab is
// being hidden or closed, so that the drawing is kept at once.
EM_JS(void, cw_js_sleep, (double ms), {
  Asyncify.handleSleep(function(wakeUp) {
    var woken = false;
    var timer = 0;
    var wake = function() {
      if (woken) return;
      woken = true;
      clearTimeout(timer);
      Module.cwWakeSleeper = null;
      wakeUp();
    };
    timer = setTimeout(wake, ms);
    Module.cwWakeSleeper = wake;
  });
});

// Sleeps while the tab is hidden, using nothing; the page wakes it when
// the tab is shown again or the page is being closed.
EM_JS(void, cw_js_wait_while_hidden, (), {
  Asyncify.handleSleep(function(wakeUp) { cwPage.whileHidden(wakeUp); });
});

// Writes the data disk (MEMFS at /data) through to IndexedDB and waits
// for it: 0 when done, else the disk error to report, 61 (disk full) when
// the browser's quota for the site is the cause. The page bounds the wait
// (cwPage.watchDataDisk); a page being closed keeps its saves in local
// storage instead.
EM_JS(int, cw_js_sync_data_disk, (), {
  return Asyncify.handleSleep(function(wakeUp) {
    FS.syncfs(false, function(err) {
      if (!err) return wakeUp(0);
      console.warn("crayonwhirligig: the browser did not keep the data disk:", err);
      var text = String(err && (err.name || err.message || err)).toLowerCase();
      wakeUp(text.indexOf("quota") >= 0 ? 61 : 57);
    });
  });
});

// The canvas's pixels (320 x 200 RGBA at `rgba`) changed in the rectangle
// x0..x1, y0..y1 (ends exclusive).
EM_JS(void, cw_js_present, (const std::uint8_t* rgba, int x0, int y0, int x1, int y1), {
  cwPage.present(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4), x0, y0, x1, y1);
});

EM_JS(void, cw_js_picture_rect, (double* out), {
  var r = cwPage.pictureRect();
  HEAPF64[(out >> 3) + 0] = r.x;
  HEAPF64[(out >> 3) + 1] = r.y;
  HEAPF64[(out >> 3) + 2] = r.w;
  HEAPF64[(out >> 3) + 3] = r.h;
});

// The program waits for typed keys (or no longer does): the page's own
// keyboard comes up (or goes).
EM_JS(void, cw_js_typing, (int on), { cwPage.typing(on != 0); });
EM_JS(void, cw_js_beep, (), { cwPage.beep(); });
EM_JS(void, cw_js_say, (const char* language, const char* words), {
  cwPage.say(UTF8ToString(language), UTF8ToString(words));
});
EM_JS(void, cw_js_toggle_fullscreen, (), { cwPage.toggleFullscreen(); });
EM_JS(void, cw_js_event, (const char* line), { cwPage.event(UTF8ToString(line)); });
// clang-format on

namespace cw {

namespace {

using input::RealNs;

// Between two yields to the browser, at most this long, even when the
// program runs behind: the page must keep painting and taking input.
constexpr RealNs kLongestBusy = 30'000'000;
constexpr std::size_t kMaxWaitingKeys = 32;
// The program waits for typed keys when it polled them this recently and
// has not read the stick for as long (the star is off: a title, the text
// tool, the file menu, a prompt or a question).
constexpr std::uint32_t kTypingHeardMs = 250;
// How far the program may run ahead of real time while nothing changes on
// the screen and no input comes, before it sleeps.
constexpr RealNs kIdleLead = 40'000'000;

bool pageClosing = false;
bool pageHidden = false;
bool keepAsked = false;  // the tab was hidden: the drawing is to be kept

RealNs realNow() { return static_cast<RealNs>(emscripten_get_now() * 1e6); }
std::uint32_t realMs() { return static_cast<std::uint32_t>(emscripten_get_now()); }

std::size_t indexOf(Button b) { return b == Button::Bottom ? 0 : 1; }

// The devices that can hold a joystick button down; the page's own large
// top-button control is one of them.
enum class Source : std::size_t { Mouse, Touch, Keyboard, Gamepad, Control, Count };

class WebHost;
WebHost* liveHost = nullptr;  // the one the page's controls reach

class WebHost final : public Host {
 public:
  explicit WebHost(ScriptHost* replay);
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  RawStick readJoystick(VirtualNs now) override;
  bool buttonDown(Button button, VirtualNs now) override;
  std::string pollKey(VirtualNs now) override;
  std::string pollDigitKey(VirtualNs now) override;
  void beep(VirtualNs now) override;
  void say(VirtualNs now, const std::string& language, const std::string& words) override;
  void frame(const ScreenMemory& screen, const Colours& colours, VirtualNs now) override;
  void logEvent(VirtualNs now, const std::string& event) override;

  bool keepDrawingAsked() override;

  void setButton(Button button, Source source, bool down, std::uint32_t ms = realMs());
  // A key of the page's own keyboard, by its DOM name ("a", "Enter").
  void typeKey(const char* domKey);
  // Whatever a hidden tab held down is let go of.
  void releaseEverything();

 private:
  std::string takeKey(VirtualNs now, bool asDigit);
  void listen();
  void beforeInput();
  void keepMakingOf();
  void sleepMs(double ms);
  void pollGamepads();
  void show(const ScreenMemory& screen, const Colours& colours);
  bool changes(const ScreenMemory& screen, const Colours& colours) const;
  static EM_BOOL onGamepadConnected(int, const EmscriptenGamepadEvent*, void* self);

  static EM_BOOL onKeyDown(int, const EmscriptenKeyboardEvent* e, void* self);
  static EM_BOOL onKeyUp(int, const EmscriptenKeyboardEvent* e, void* self);
  static EM_BOOL onMouseMove(int, const EmscriptenMouseEvent* e, void* self);
  static EM_BOOL onMouseButton(int type, const EmscriptenMouseEvent* e, void* self);
  static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* self);
  RawStick pixelOfPage(double clientX, double clientY);
  void stickFromPage(input::StickDevice device, double clientX, double clientY);
  void applyFingers(const input::FingerRead& read);
  void tellTyping();

  ScriptHost* replay_;
  input::StickSources stick_;
  input::FingerStrokes fingers_;
  input::ArrowKeys arrows_;
  std::uint32_t lastKeyPollMs_ = 0;
  std::uint32_t lastStickReadMs_ = 0;
  bool typingTold_ = false;
  bool inputHeard_ = false;      // an input event came since the last sleep
  bool makingOfToKeep_ = false;  // written since the data disk was last kept
  std::array<input::ButtonLatch, 2> latches_{};
  input::StickFirst stickFirst_;
  std::array<std::array<bool, static_cast<std::size_t>(Source::Count)>, 2> buttonSources_{};
  std::deque<sdl::WaitingKey> keys_;
  std::vector<bool> gamepadsSeen_;
  bool gamepadsConnected_ = false;  // asking the browser for gamepads costs; none, no asking

  input::Pacer pacer_{realNow()};
  RealNs lastYield_ = realNow();

  ScreenMemory shown_{};
  Colours shownColours_{};
  bool anythingShown_ = false;
  std::vector<std::uint8_t> rgba_ = std::vector<std::uint8_t>(web::kRgbaBytes);
};

WebHost::WebHost(ScriptHost* replay) : replay_(replay) {
  liveHost = this;
  if (!replay_) listen();
}

WebHost::~WebHost() {
  liveHost = nullptr;
  if (replay_) return;
  // The next run of the program makes a host of its own.
  emscripten_html5_remove_all_event_listeners();
}

void WebHost::listen() {
  constexpr const char* kStage = "#stage";
  const auto window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(window, this, true, onKeyDown);
  emscripten_set_keyup_callback(window, this, true, onKeyUp);
  emscripten_set_mousemove_callback(kStage, this, false, onMouseMove);
  emscripten_set_mousedown_callback(kStage, this, false, onMouseButton);
  // A press begun over the picture ends wherever the mouse is let go.
  emscripten_set_mouseup_callback(window, this, false, onMouseButton);
  emscripten_set_touchstart_callback(kStage, this, false, onTouch);
  emscripten_set_touchmove_callback(kStage, this, false, onTouch);
  emscripten_set_touchend_callback(kStage, this, false, onTouch);
  emscripten_set_touchcancel_callback(kStage, this, false, onTouch);
  emscripten_set_gamepadconnected_callback(this, false, onGamepadConnected);
}

EM_BOOL WebHost::onGamepadConnected(int, const EmscriptenGamepadEvent*, void* self) {
  static_cast<WebHost*>(self)->gamepadsConnected_ = true;
  return false;
}

// ---- input ------------------------------------------------------------------

// A hidden tab waits here, once its drawing is kept, until it is shown
// again: the child comes back to the same screen, tool and pad.
void WebHost::beforeInput() {
  keepMakingOf();
  if (!replay_) {
    while (pageHidden && !keepAsked && !pageClosing) {
      cw_js_wait_while_hidden();
      lastYield_ = realNow();
    }
  }
  if (pageClosing) throw WindowClosed{};
}

bool WebHost::keepDrawingAsked() {
  if (replay_ != nullptr || pageClosing || !keepAsked) return false;
  keepAsked = false;
  return true;
}

void WebHost::typeKey(const char* domKey) {
  inputHeard_ = true;
  const web::WebKeyPress press = web::keyPress(domKey, "", false, false);
  if (press.action.kind == sdl::KeyAction::Kind::Key && keys_.size() < kMaxWaitingKeys) {
    keys_.push_back({press.action.key});
  }
}

void WebHost::tellTyping() {
  const std::uint32_t now = realMs();
  const bool typing = lastKeyPollMs_ != 0 && now - lastKeyPollMs_ <= kTypingHeardMs &&
                      now - lastStickReadMs_ > kTypingHeardMs;
  if (typing == typingTold_) return;
  typingTold_ = typing;
  cw_js_typing(typing ? 1 : 0);
}

void WebHost::releaseEverything() {
  for (auto& sources : buttonSources_) sources.fill(false);
  for (auto& latch : latches_) latch.set(false, realMs());
  arrows_.releaseAll(realMs(), stick_);
  fingers_ = {};
}

RawStick WebHost::readJoystick(VirtualNs now) {
  beforeInput();
  if (replay_) return replay_->readJoystick(now);
  lastStickReadMs_ = realMs();
  arrows_.advance(lastStickReadMs_, stick_);
  fingers_.tick(lastStickReadMs_);
  applyFingers(fingers_.stickRead());
  const RawStick reading = stick_.reading();
  stickFirst_.stickRead(reading);
  return reading;
}

bool WebHost::buttonDown(Button button, VirtualNs now) {
  beforeInput();
  if (replay_) return replay_->buttonDown(button, now);
  fingers_.tick(realMs());
  applyFingers(fingers_.buttonRead(button));
  auto& latch = latches_[indexOf(button)];
  if (button == Button::Top) return latch.read(realMs());
  return stickFirst_.readBottom([&] { return latch.read(realMs()); });
}

std::string WebHost::pollKey(VirtualNs now) { return takeKey(now, false); }

std::string WebHost::pollDigitKey(VirtualNs now) { return takeKey(now, true); }

std::string WebHost::takeKey(VirtualNs now, bool asDigit) {
  beforeInput();
  if (replay_) return asDigit ? replay_->pollDigitKey(now) : replay_->pollKey(now);
  lastKeyPollMs_ = realMs();
  arrows_.keysPolled(lastKeyPollMs_);
  if (keys_.empty()) return {};
  std::string key = sdl::handedKey(keys_.front(), asDigit);
  keys_.pop_front();
  return key;
}

void WebHost::setButton(Button button, Source source, bool down, std::uint32_t ms) {
  inputHeard_ = true;
  auto& sources = buttonSources_[indexOf(button)];
  auto anyOf = [&] {
    return std::any_of(sources.begin(), sources.end(), [](bool d) { return d; });
  };
  const bool was = anyOf();
  sources[static_cast<std::size_t>(source)] = down;
  const bool any = anyOf();
  if (button == Button::Bottom && any != was) stickFirst_.bottomChanged(any, stick_.reading());
  latches_[indexOf(button)].set(any, ms);
}

EM_BOOL WebHost::onKeyDown(int, const EmscriptenKeyboardEvent* e, void* self) {
  auto& host = *static_cast<WebHost*>(self);
  host.inputHeard_ = true;
  // AltGr, which types @ or { on many keyboards, comes as Ctrl and Alt
  // together on some systems: a character it types is typed.
  const bool altGr = e->ctrlKey && e->altKey && !e->metaKey && web::isOneCharacter(e->key);
  const bool shortcut = (e->ctrlKey || e->altKey || e->metaKey) && !altGr;
  const web::WebKeyPress press = web::keyPress(e->key, e->code, e->repeat, shortcut);
  if (const auto arrow = web::arrowOf(e->key); arrow && !shortcut) {
    if (host.arrows_.press(*arrow, realMs(), host.stick_) && host.keys_.size() < kMaxWaitingKeys) {
      host.keys_.push_back({press.action.key});
    }
    return true;
  }
  switch (press.action.kind) {
    case sdl::KeyAction::Kind::Key:
      if (host.keys_.size() < kMaxWaitingKeys)
        host.keys_.push_back({press.action.key, press.digit});
      break;
    case sdl::KeyAction::Kind::Button:
      host.setButton(press.action.button, Source::Keyboard, true);
      break;
    case sdl::KeyAction::Kind::ToggleFullscreen: cw_js_toggle_fullscreen(); break;
    case sdl::KeyAction::Kind::Nothing: break;
  }
  return press.handled;
}

EM_BOOL WebHost::onKeyUp(int, const EmscriptenKeyboardEvent* e, void* self) {
  auto& host = *static_cast<WebHost*>(self);
  host.inputHeard_ = true;
  if (const auto arrow = web::arrowOf(e->key)) {
    host.arrows_.release(*arrow, realMs(), host.stick_);
    return true;
  }
  const auto button = sdl::buttonOfKey(web::keyNameOf(e->key));
  if (!button) return false;
  host.setButton(*button, Source::Keyboard, false);
  return true;
}

RawStick WebHost::pixelOfPage(double clientX, double clientY) {
  std::array<double, 4> r{};
  cw_js_picture_rect(r.data());
  return web::stickAt(clientX, clientY, {r[0], r[1], r[2], r[3]});
}

void WebHost::stickFromPage(input::StickDevice device, double clientX, double clientY) {
  inputHeard_ = true;
  stick_.moved(device, pixelOfPage(clientX, clientY));
}

EM_BOOL WebHost::onMouseMove(int, const EmscriptenMouseEvent* e, void* self) {
  static_cast<WebHost*>(self)->stickFromPage(input::kMouse, static_cast<double>(e->clientX),
                                             static_cast<double>(e->clientY));
  return false;
}

EM_BOOL WebHost::onMouseButton(int type, const EmscriptenMouseEvent* e, void* self) {
  auto& host = *static_cast<WebHost*>(self);
  host.inputHeard_ = true;
  const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
  if (down) {
    host.stickFromPage(input::kMouse, static_cast<double>(e->clientX),
                       static_cast<double>(e->clientY));
  }
  // DOM buttons: 0 the left (main) button, 2 the right one.
  if (e->button == 0) host.setButton(Button::Bottom, Source::Mouse, down);
  if (e->button == 2) host.setButton(Button::Top, Source::Mouse, down);
  return down;  // no text selection or focus change from a press on the picture
}

// Fingers on the picture as in the window: the first one steers, and its
// stroke is handed to the program from where it went down once it is
// plainly alone (a second finger soon after makes it a two-finger tap, the
// top button).
EM_BOOL WebHost::onTouch(int type, const EmscriptenTouchEvent* e, void* self) {
  auto& host = *static_cast<WebHost*>(self);
  host.inputHeard_ = true;
  const std::uint32_t ms = realMs();
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    const input::FingerId finger{0, t.identifier};
    const RawStick at =
        host.pixelOfPage(static_cast<double>(t.clientX), static_cast<double>(t.clientY));
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      host.fingers_.fingerDown(finger, at, ms);
    } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
      host.fingers_.fingerMoved(finger, at, ms);
    } else {
      host.fingers_.fingerUp(finger, at, ms);
    }
  }
  return true;  // no scrolling, zooming or made-up mouse clicks
}

// The fingers' place and buttons as the program's read hands them out.
void WebHost::applyFingers(const input::FingerRead& read) {
  if (read.stick) stick_.moved(input::kTouch, *read.stick);
  for (const input::TimedChange& c : read.buttons) {
    setButton(c.change.button, Source::Touch, c.change.down, c.ms);
  }
}

void WebHost::pollGamepads() {
  if (!gamepadsConnected_) return;
  if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
  const int count = emscripten_get_num_gamepads();
  gamepadsSeen_.resize(static_cast<std::size_t>(std::max(count, 0)), false);
  std::array<bool, 2> held{};
  for (int i = 0; i < count; ++i) {
    EmscriptenGamepadEvent pad{};
    const bool there =
        emscripten_get_gamepad_status(i, &pad) == EMSCRIPTEN_RESULT_SUCCESS && pad.connected;
    const auto slot = static_cast<std::size_t>(i);
    if (!there) {
      if (gamepadsSeen_[slot]) stick_.unplugged(input::gamepadDevice(i));
      gamepadsSeen_[slot] = false;
      continue;
    }
    gamepadsSeen_[slot] = true;
    if (pad.numAxes >= 2) {
      stick_.moved(input::gamepadDevice(i), {web::axisToCell(pad.axis[0], kScreenWidth),
                                             web::axisToCell(pad.axis[1], kScreenHeight)});
    }
    // The standard mapping: 0 the lower face button (picks), 1 the right
    // one (flips), as the mouse's two.
    if (pad.numButtons >= 2) {
      held[0] = held[0] || pad.digitalButton[0];
      held[1] = held[1] || pad.digitalButton[1];
    }
  }
  setButton(Button::Bottom, Source::Gamepad, held[0]);
  setButton(Button::Top, Source::Gamepad, held[1]);
}

// ---- sound and log ------------------------------------------------------------

void WebHost::beep(VirtualNs) { cw_js_beep(); }

void WebHost::say(VirtualNs, const std::string& language, const std::string& words) {
  cw_js_say(language.c_str(), words.c_str());
}

void WebHost::logEvent(VirtualNs now, const std::string& event) {
  if (replay_) replay_->logEvent(now, event);
  const std::string line = std::to_string(now / 1'000'000) + ' ' + printable(event);
  cw_js_event(line.c_str());
  // A picture saved on the data disk is in the page's memory only until
  // the browser has it: the program goes on once it is kept, or hears
  // that the disk failed, as from a full diskette.
  if (event.starts_with("save " + std::string(web::kDataDiskFolder) + "/")) {
    if (const int code = cw_js_sync_data_disk()) throw DiskError{code, event.substr(5)};
    makingOfToKeep_ = true;
  }
}

// The making-of is written beside a picture just after the picture's save
// has been kept: the next look at the input keeps it too. A browser that
// will not take it loses only the making-of; the picture is kept.
void WebHost::keepMakingOf() {
  if (!makingOfToKeep_ || pageClosing) return;
  makingOfToKeep_ = false;
  cw_js_sync_data_disk();
}

// ---- display and pacing -----------------------------------------------------

void WebHost::sleepMs(double ms) {
  inputHeard_ = false;
  cw_js_sleep(ms);
  lastYield_ = realNow();
}

void WebHost::frame(const ScreenMemory& screen, const Colours& colours, VirtualNs now) {
  if (pageClosing) return;  // the program is only keeping the drawing: no waiting
  if (replay_) {
    // A replay runs flat out, as the script host does, but lets the page
    // paint now and then.
    show(screen, colours);
    if (realNow() - lastYield_ >= kLongestBusy) sleepMs(0);
    return;
  }
  const RealNs wait = pacer_.sleepBefore(now, realNow());
  // Nothing new to show and nothing heard since the last sleep: the program
  // runs on a little ahead and then sleeps once for several frames, which
  // costs the machine far less than waking up for every frame.
  if (!changes(screen, colours) && !inputHeard_ && wait > 0 && wait < kIdleLead) return;
  if (wait > 0) {
    sleepMs(static_cast<double>(wait) / 1e6);
  } else if (realNow() - lastYield_ >= kLongestBusy) {
    sleepMs(0);
  }
  show(screen, colours);  // after the sleep: on the canvas when it is due
  pollGamepads();
  tellTyping();
}

bool WebHost::changes(const ScreenMemory& screen, const Colours& colours) const {
  const bool sameColours =
      colours.background == shownColours_.background && colours.palette == shownColours_.palette;
  return !anythingShown_ || !sameColours || input::changedArea(shown_, screen).has_value();
}

void WebHost::show(const ScreenMemory& screen, const Colours& colours) {
  const bool sameColours =
      colours.background == shownColours_.background && colours.palette == shownColours_.palette;
  input::ScreenRect area{};
  if (anythingShown_ && sameColours) {
    const auto changed = input::changedArea(shown_, screen);
    if (!changed) return;  // the same picture as last time: nothing is sent
    area = *changed;
  }
  shown_ = screen;
  shownColours_ = colours;
  anythingShown_ = true;
  web::screenToRgba(screen, colours, rgba_, area);
  web::noteShown(screen, colours);
  cw_js_present(rgba_.data(), area.x0, area.y0, area.x1, area.y1);
}

}  // namespace

std::unique_ptr<Host> makeWebHost(ScriptHost* replay) { return std::make_unique<WebHost>(replay); }

bool webPageClosing() { return pageClosing; }

}  // namespace cw

// ---- what the page calls ----------------------------------------------------

extern "C" {

// The page is being closed (or discarded): the program ends as a closed
// window does, keeping the drawing as AUTOSAVE.
EMSCRIPTEN_KEEPALIVE void cw_web_close() { cw::pageClosing = true; }
// The page is back from the browser's cache after a close: the program may
// start again.
EMSCRIPTEN_KEEPALIVE void cw_web_reopen() { cw::pageClosing = false; }

// The tab is hidden (another tab, another app, the screen locked): the
// drawing is kept at once and the program waits, using nothing, until the
// tab is shown again.
EMSCRIPTEN_KEEPALIVE void cw_web_hidden() {
  cw::pageHidden = true;
  cw::keepAsked = true;
  if (cw::liveHost != nullptr) cw::liveHost->releaseEverything();
}
EMSCRIPTEN_KEEPALIVE void cw_web_shown() { cw::pageHidden = false; }

// A key of the page's own keyboard (for a tablet with none), by the DOM's
// name of the key it stands for.
EMSCRIPTEN_KEEPALIVE void cw_web_type(const char* domKey) {
  if (cw::liveHost != nullptr && domKey != nullptr) cw::liveHost->typeKey(domKey);
}

// The page's large top-button control (for fingers: a tablet has no right
// button).
EMSCRIPTEN_KEEPALIVE void cw_web_top_button(int down) {
  if (cw::liveHost != nullptr) {
    cw::liveHost->setButton(cw::Button::Top, cw::Source::Control, down != 0);
  }
}
}
