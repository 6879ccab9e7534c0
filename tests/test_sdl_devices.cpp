// The window host's other ways of pointing (the keyboard stick, fingers,
// d-pads and digital sticks; their pure parts are tested in
// test_input.cpp): the host on SDL's dummy video driver with a joystick
// SDL has no gamepad mapping for, a gamepad's d-pad and buttons, fingers
// and keys pushed into its event queue, and finally the whole program
// steered through the window host by a joystick and by a d-pad made in
// software, recorded and replayed by the script host.

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/input/keyboard_stick.hpp"
#include "platform/input/stick_sources.hpp"
#include "platform/input/touch_gestures.hpp"
#include "platform/script/script.hpp"
#include "platform/sdl/sdl_host.hpp"
#include "platform/sdl/virtual_devices.hpp"
#include "shell/program.hpp"
#include "shell/run.hpp"
#include "tests/scenario.hpp"

namespace cw::sdl {
namespace {

using namespace std::string_literals;

// ---- the window host on the dummy driver ------------------------------------

class WindowHostDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    useHeadlessVideoForTests();
    WindowOptions options;
    options.allowHeadlessVideo = true;
    options.mute = true;
    host_ = makeWindowHost(options);
  }
  void TearDown() override { host_.reset(); }

  // A frame always reads the event queue; virtual time 0 makes it not wait.
  void pump() { host_->frame(ScreenMemory{}, Colours{}, 0); }
  RawStick reading() { return host_->readJoystick(0); }
  bool bottom() { return host_->buttonDown(Button::Bottom, 0); }
  bool top() { return host_->buttonDown(Button::Top, 0); }
  std::string key() { return host_->pollKey(0); }
  static void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

  // The virtual clock moves on to `ms` (digital sticks are timed by it)
  // and the stick is read there; events pumped after it are seen then.
  RawStick readingAt(std::int64_t ms) {
    clockMs_ = ms;
    return host_->readJoystick(ms * 1'000'000);
  }
  // The screen pixel that reading points at (the mouse's, a d-pad's).
  RawStick pixelAt(std::int64_t ms) { return input::pixelOfReading(readingAt(ms)); }
  std::int64_t clockMs_ = 0;
  // One pass of the program's pointer loop: the stick, then both buttons.
  struct Pass {
    std::pair<int, int> at;  // the pixel the reading points at
    bool bottom = false, top = false;
  };
  Pass pass() {
    const RawStick at = input::pixelOfReading(reading());
    const bool b = bottom();
    return {{at.x, at.y}, b, top()};
  }

  std::unique_ptr<Host> host_;
};

// A reading as a pair, so that a failure prints both coordinates.
std::pair<int, int> xy(RawStick r) { return {r.x, r.y}; }

TEST_F(WindowHostDevices, AJoystickPluggedInCalibratesPressesAndLetsGoWhenPulledOut) {
  touchForTests(FingerAction::Down, 1, 1, 0.5F, 0.5F);  // the star in the middle
  touchForTests(FingerAction::Up, 1, 1, 0.5F, 0.5F);
  pump();
  ASSERT_EQ(pass().at.first, kScreenWidth / 2);
  ASSERT_TRUE(pass().bottom);  // that tap, read down and up
  ASSERT_FALSE(pass().bottom);
  const RawStick before = reading();
  {
    VirtualJoystick stick;
    pump();
    EXPECT_EQ(xy(reading()), std::pair(before.x, before.y))
        << "plugged in at rest, it takes nothing";
    stick.setAxes(-32768, -32768);  // the upper left corner
    pump();
    EXPECT_EQ(xy(reading()), std::pair(0, 0));
    stick.setButton(0, true);
    pump();
    EXPECT_TRUE(bottom()) << "the first button is the bottom one";
    EXPECT_FALSE(top());
    stick.setButton(0, false);
    pump();
    EXPECT_FALSE(bottom());
    stick.setAxes(32767, 32767);  // the lower right corner: 1000 units away
    pump();
    EXPECT_EQ(xy(reading()), std::pair(1000, 1000));
    stick.setAxes(VirtualJoystick::axisFor(250), VirtualJoystick::axisFor(600));
    pump();
    EXPECT_EQ(xy(reading()), std::pair(250, 600));
    stick.setButton(1, true);
    pump();
    EXPECT_TRUE(top()) << "the second button is the top one";
    stick.setButton(0, true);
    pump();
    EXPECT_TRUE(bottom());
    stick.unplug();  // both buttons still held
    pump();
    EXPECT_FALSE(bottom());
    EXPECT_FALSE(top());
    EXPECT_EQ(xy(reading()), std::pair(before.x, before.y)) << "the finger's place steers again";
  }
  VirtualJoystick oneButton(1);  // hot-plugged into the running host
  pump();
  oneButton.setAxes(32767, -32768);
  oneButton.setButton(0, true);
  pump();
  EXPECT_EQ(xy(reading()), std::pair(1000, 0));
  EXPECT_TRUE(bottom());
  pressKeyForTests(SDLK_PAGEUP, true);  // its top button
  pump();
  EXPECT_TRUE(top());
  pressKeyForTests(SDLK_PAGEUP, false);
  oneButton.unplug();
}

TEST_F(WindowHostDevices, AFingerSteersTapsAndHoldsAndTwoFingersFlip) {
  const std::pair quarter(kScreenWidth / 4, kScreenHeight * 3 / 4);
  // A tap: the star goes under the finger, and the pass after it clicks.
  touchForTests(FingerAction::Down, 1, 7, 0.25F, 0.75F);
  touchForTests(FingerAction::Up, 1, 7, 0.25F, 0.75F);
  pump();
  Pass p = pass();
  EXPECT_EQ(p.at, quarter);
  EXPECT_FALSE(p.bottom) << "not before the program has the place";
  p = pass();
  EXPECT_EQ(p.at, quarter);
  EXPECT_TRUE(p.bottom);
  EXPECT_FALSE(p.top);
  EXPECT_FALSE(pass().bottom) << "a click, seen once";

  // The mouse events SDL makes from a touch are not a second press.
  mouseFromTouchForTests(0, 0, true);
  pump();
  p = pass();
  EXPECT_EQ(p.at, quarter);
  EXPECT_FALSE(p.bottom);
  mouseFromTouchForTests(0, 0, false);

  // Two fingers at once: the top button, and no pick under the first.
  touchForTests(FingerAction::Down, 1, 8, 0.5F, 0.5F);
  touchForTests(FingerAction::Down, 1, 9, 0.6F, 0.5F);
  touchForTests(FingerAction::Up, 1, 9, 0.6F, 0.5F);
  touchForTests(FingerAction::Up, 1, 8, 0.5F, 0.5F);
  pump();
  p = pass();
  EXPECT_TRUE(p.top) << "at once: it acts at no place";
  EXPECT_FALSE(p.bottom);
  p = pass();
  EXPECT_FALSE(p.top);
  EXPECT_FALSE(p.bottom);

  // A finger held down is the button held, and the star follows it.
  touchForTests(FingerAction::Down, 1, 10, 0.0F, 0.0F);
  pump();
  EXPECT_EQ(pass().at, std::pair(0, 0));
  sleepMs(static_cast<int>(input::TouchGestures::kSecondFingerMs) + 50);
  EXPECT_TRUE(pass().bottom);
  touchForTests(FingerAction::Move, 1, 10, 0.999F, 0.999F);
  pump();
  p = pass();
  EXPECT_EQ(p.at, std::pair(kScreenWidth - 1, kScreenHeight - 1));
  EXPECT_TRUE(p.bottom) << "dragged, still held";
  touchForTests(FingerAction::Up, 1, 10, 0.999F, 0.999F);
  pump();
  EXPECT_FALSE(pass().bottom);
}

// Events can arrive between the program's stick read and its button read
// (a frame falls while the star is drawn): a tap at a new place must not be
// seen as a press at the old one, where freehand would join it to the last
// stroke.
TEST_F(WindowHostDevices, ATapThatArrivesAfterTheStickReadWaitsForTheNextOne) {
  touchForTests(FingerAction::Down, 1, 1, 0.25F, 0.75F);
  touchForTests(FingerAction::Up, 1, 1, 0.25F, 0.75F);
  pump();
  ASSERT_EQ(pass().at, std::pair(kScreenWidth / 4, kScreenHeight * 3 / 4));
  ASSERT_TRUE(pass().bottom);
  ASSERT_FALSE(pass().bottom);

  reading();
  touchForTests(FingerAction::Down, 1, 2, 0.75F, 0.25F);
  touchForTests(FingerAction::Up, 1, 2, 0.75F, 0.25F);
  pump();
  EXPECT_FALSE(bottom()) << "seen before the program knows where";
  EXPECT_FALSE(top());
  const Pass there = pass();
  EXPECT_EQ(there.at, std::pair(kScreenWidth * 3 / 4, kScreenHeight / 4));
  EXPECT_FALSE(there.bottom);
  EXPECT_TRUE(pass().bottom);
  EXPECT_FALSE(pass().bottom) << "one click";
}

TEST_F(WindowHostDevices, ArrowsMoveTheKeyboardStickUntilTheProgramReadsKeys) {
  pump();
  const RawStick start = reading();
  // The program reads no keys yet (the title, calibration): a held arrow
  // moves the reading and is not queued as a key.
  pressKeyForTests(SDLK_RIGHT, true);
  pump();
  sleepMs(300);
  pressKeyForTests(SDLK_RIGHT, true, true);  // auto-repeat
  pressKeyForTests(SDLK_DOWN, true);
  pump();
  sleepMs(300);
  pressKeyForTests(SDLK_RIGHT, false);
  pressKeyForTests(SDLK_DOWN, false);
  pump();
  const RawStick moved = reading();
  EXPECT_GT(moved.x, start.x);
  EXPECT_GT(moved.y, start.y);
  sleepMs(50);
  EXPECT_EQ(xy(reading()), std::pair(moved.x, moved.y)) << "let go, it stays";
  EXPECT_EQ(key(), "") << "the arrows went to the stick only";

  // Now the program reads keys (a screen with the star): the arrow and its
  // repeats are its one-pixel steps, and the stick stays.
  pressKeyForTests(SDLK_LEFT, true);
  pressKeyForTests(SDLK_LEFT, true, true);
  pump();
  sleepMs(200);
  pressKeyForTests(SDLK_LEFT, false);
  pump();
  EXPECT_EQ(key(), "\0K"s);
  EXPECT_EQ(key(), "\0K"s);
  EXPECT_EQ(key(), "");
  EXPECT_EQ(xy(reading()), std::pair(moved.x, moved.y));
}

// A device that steers by held directions: dx, dy each -1, 0 or 1.
struct HeldDirections {
  const char* name;
  std::function<void(int dx, int dy)> hold;
};

int axisEnd(int d) { return d < 0 ? -32768 : d > 0 ? 32767 : 0; }

TEST_F(WindowHostDevices, DpadsHatsAndDigitalSticksSteerSlowlyThenFasterAndTapOnePixel) {
  VirtualGamepad pad;
  VirtualJoystick flightStick(2, JoystickKind::FlightStick);  // analogue axes and a hat
  VirtualJoystick arcade(2, JoystickKind::ArcadeStick);       // digital, as SDL tells
  VirtualJoystick unnamed(2, JoystickKind::Unknown);          // digital, as its readings tell
  pump();
  const HeldDirections devices[] = {
      {"a gamepad's d-pad", [&](int dx, int dy) { pad.setDpad(dx, dy); }},
      {"a joystick's hat", [&](int dx, int dy) { flightStick.setHat(dx, dy); }},
      {"an arcade stick", [&](int dx, int dy) { arcade.setAxes(axisEnd(dx), axisEnd(dy)); }},
      {"a stick that reports only its ends",
       [&](int dx, int dy) { unnamed.setAxes(axisEnd(dx), axisEnd(dy)); }},
  };
  for (const HeldDirections& device : devices) {
    SCOPED_TRACE(device.name);
    const auto hold = [&](int dx, int dy) {
      device.hold(dx, dy);
      pump();  // seen at the clock's time now
    };
    // Held up and left, it reaches the corner and stays there.
    hold(-1, -1);
    EXPECT_EQ(xy(pixelAt(clockMs_ + 5000)), std::pair(0, 0));
    hold(0, 0);
    ASSERT_EQ(xy(pixelAt(clockMs_ + 1000)), std::pair(0, 0));

    // Taps, each seen pressed and let go at one moment: a pixel each.
    for (const auto& [dx, dy] : {std::pair{1, 0}, {0, 1}, {1, 1}}) {
      hold(dx, dy);
      hold(0, 0);
    }
    EXPECT_EQ(xy(pixelAt(clockMs_ + 100)), std::pair(2, 2));

    // Held right: the far edge after two to four seconds, by small steps.
    hold(1, 0);
    const std::int64_t pressedAt = clockMs_;
    int x = pixelAt(clockMs_).x;
    while (x < kScreenWidth - 1 && clockMs_ < pressedAt + 10'000) {
      const int before = x;
      const RawStick now = pixelAt(clockMs_ + 10);
      x = now.x;
      ASSERT_LE(x - before, 2) << "a jump at " << clockMs_ - pressedAt << " ms";
      ASSERT_EQ(now.y, 2);
    }
    const std::int64_t crossedMs = clockMs_ - pressedAt;
    EXPECT_GE(crossedMs, 2000);
    EXPECT_LE(crossedMs, 4000);
    hold(0, 0);

    // A diagonal: down and left together, by the same amount each way.
    hold(-1, 1);
    const RawStick diagonal = pixelAt(clockMs_ + 1000);
    hold(0, 0);
    const int along = static_cast<int>(input::KeyboardStick::distanceAfter(1000));
    EXPECT_EQ(xy(diagonal), std::pair(kScreenWidth - 1 - along, 2 + along));
  }
}

TEST_F(WindowHostDevices, AStickWithMiddleReadingsStaysAPositionAndTheLastDeviceMovedSteers) {
  VirtualJoystick unnamed(2, JoystickKind::Unknown);
  VirtualGamepad pad;
  pump();
  // Pushed from rest through the middle of its range: an analogue stick,
  // read as a position from then on, at its ends too.
  unnamed.setAxes(VirtualJoystick::axisFor(250), VirtualJoystick::axisFor(600));
  pump();
  EXPECT_EQ(xy(readingAt(0)), std::pair(250, 600));
  unnamed.setAxes(32767, -32768);
  pump();
  EXPECT_EQ(xy(readingAt(0)), std::pair(1000, 0));

  // The d-pad takes over where the star is (in the mouse's range), the
  // mouse takes it back mid-hold, and the held d-pad goes on from there.
  pad.setDpad(-1, 1);
  pump();
  EXPECT_EQ(xy(pixelAt(0)), std::pair(kScreenWidth - 1, 0));
  EXPECT_EQ(xy(pixelAt(500)), std::pair(kScreenWidth - 1 - 15, 15));
  moveMouseForTests(0, 0);
  pump();
  EXPECT_EQ(xy(pixelAt(500)), std::pair(0, 0));
  const RawStick later = pixelAt(600);
  EXPECT_EQ(later.x, 0) << "held against the left edge";
  EXPECT_GT(later.y, 0);
  EXPECT_LT(later.y, 20) << "from the mouse's place, not the d-pad's";
  pad.setDpad(0, 0);
  pump();
  unnamed.setAxes(0, 0);  // the joystick let go to its centre takes the star
  pump();
  EXPECT_EQ(xy(readingAt(1000)), std::pair(500, 500));
}

TEST_F(WindowHostDevices, EveryFaceButtonAndShoulderActsButStartAndBackDoNothing) {
  VirtualGamepad pad;
  pump();
  struct Case {
    int button;
    const char* name;
    bool bottom, top;
  };
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_A, "south", true, false},
      {SDL_CONTROLLER_BUTTON_B, "east", false, true},
      {SDL_CONTROLLER_BUTTON_X, "west", true, false},
      {SDL_CONTROLLER_BUTTON_Y, "north", false, true},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "left shoulder", false, true},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "right shoulder", false, true},
      {SDL_CONTROLLER_BUTTON_START, "start", false, false},
      {SDL_CONTROLLER_BUTTON_BACK, "back", false, false},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, "left stick pressed", false, false},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, "the d-pad", false, false},
  };
  for (const Case& c : cases) {
    pad.setButton(c.button, true);
    pump();
    EXPECT_EQ(bottom(), c.bottom) << c.name;
    EXPECT_EQ(top(), c.top) << c.name;
    pad.setButton(c.button, false);
    pump();
    EXPECT_FALSE(bottom()) << c.name << " let go";
    EXPECT_FALSE(top()) << c.name << " let go";
  }
  // Two buttons of one kind: the button is up only when both are.
  pad.setButton(SDL_CONTROLLER_BUTTON_A, true);
  pad.setButton(SDL_CONTROLLER_BUTTON_X, true);
  pump();
  pad.setButton(SDL_CONTROLLER_BUTTON_A, false);
  pump();
  EXPECT_TRUE(bottom());
  EXPECT_TRUE(bottom());
  pad.setButton(SDL_CONTROLLER_BUTTON_X, false);
  pump();
  EXPECT_FALSE(bottom());

  // A joystick's buttons past the first two alternate the same way.
  VirtualJoystick arcade(6, JoystickKind::ArcadeStick);
  pump();
  for (int b = 0; b < 6; ++b) {
    arcade.setButton(b, true);
    pump();
    EXPECT_EQ(bottom(), b % 2 == 0) << "button " << b;
    EXPECT_EQ(top(), b % 2 == 1) << "button " << b;
    arcade.setButton(b, false);
    pump();
    EXPECT_FALSE(bottom());
    EXPECT_FALSE(top());
  }
}

// ---- the whole program through the window host --------------------------------

// The window host with a test's hands on its devices: at each frame the
// driver looks at the screen and moves them; the frame is then shown
// without waiting, so the run goes as fast as the machine allows.
class DrivenWindow : public Host {
 public:
  DrivenWindow(Host& window, std::function<void(const ScreenMemory&)> driver)
      : window_(window), driver_(std::move(driver)) {}

  RawStick readJoystick(VirtualNs now) override { return window_.readJoystick(now); }
  bool buttonDown(Button button, VirtualNs now) override { return window_.buttonDown(button, now); }
  std::string pollKey(VirtualNs now) override { return window_.pollKey(now); }
  void beep(VirtualNs now) override { window_.beep(now); }
  void frame(const ScreenMemory& screen, const Colours& colours, VirtualNs) override {
    driver_(screen);
    window_.frame(screen, colours, 0);
  }
  void logEvent(VirtualNs now, const std::string& event) override { window_.logEvent(now, event); }

 private:
  Host& window_;
  std::function<void(const ScreenMemory&)> driver_;
};

int litBytes(const ScreenMemory& s) {
  int lit = 0;
  for (const std::uint8_t b : s) lit += b != 0 ? 1 : 0;
  return lit;
}

// The calibration screen: a frame with the corner to point at filled.
bool calibrating(const ScreenMemory& s, bool upperLeft) {
  const bool frame = pixelAt(s, 40, 8) == 3 && pixelAt(s, 72, 40) == 3 && pixelAt(s, 56, 24) == 0;
  const int marked = upperLeft ? pixelAt(s, 44, 12) : pixelAt(s, 68, 36);
  const int other = upperLeft ? pixelAt(s, 68, 36) : pixelAt(s, 44, 12);
  return frame && marked == 3 && other == 0;
}

// What the test does, one step after another: each waits until its screen
// is up and the previous step has had its `settle` frames to be read.
struct DriveStep {
  const char* what;
  std::function<bool(const ScreenMemory&)> ready;
  std::function<void()> act;
  int settle = 40;  // a beep or two, or the flip
};

void quitWindow() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
}

// A window host on the dummy driver, recording the session.
struct RecordedWindow {
  RecordedWindow() {
    useHeadlessVideoForTests();
    WindowOptions options;
    options.allowHeadlessVideo = true;
    options.mute = true;
    options.recordPath = script().string();
    window = makeWindowHost(options);
  }
  std::filesystem::path script() const { return work / "session.script"; }

  TempDir work;
  std::unique_ptr<Host> window;
};

struct DriveResult {
  int code = -1;
  std::size_t stepsDone = 0;
  ScreenMemory last{};
  TempDir data;
};

// Runs the whole program in `window`, taking `steps` one after another.
DriveResult driveProgram(Host& window, const std::vector<DriveStep>& steps) {
  constexpr int kGiveUpFrames = 60 * 60;
  DriveResult result;
  int sinceLast = 0, frames = 0, settle = 0;
  DrivenWindow driven(window, [&](const ScreenMemory& screen) {
    if (++frames == kGiveUpFrames) quitWindow();
    if (++sinceLast < settle || result.stepsDone >= steps.size()) return;
    if (!steps[result.stepsDone].ready(screen)) return;
    steps[result.stepsDone].act();
    settle = steps[result.stepsDone].settle;
    ++result.stepsDone;
    sinceLast = 0;
  });
  Machine machine(driven,
                  DiskDrive(CW_BUILT_PROGRAM_DISK, result.data.path(), CW_BUILT_ADDON_DISK));
  result.code = runProgram(machine, [&](const Program& p) { result.last = p.machine.screen; });
  return result;
}

std::string stuckBefore(const DriveResult& r, const std::vector<DriveStep>& steps) {
  return std::string("stuck before: ") + steps[std::min(r.stepsDone, steps.size() - 1)].what;
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The recording replays to the same screen and the same drawing.
void expectReplayAlike(const std::filesystem::path& script, const DriveResult& run) {
  const ScenarioResult replay = runScenario(fileText(script));
  EXPECT_EQ(replay.exitCode, 0);
  EXPECT_TRUE(replay.screen == run.last) << "the replay ends on another screen";
  EXPECT_EQ(fileText(run.data / "AUTOSAVE"), fileText(replay.dataDisk / "AUTOSAVE"));
}

const auto anyScreen = [](const ScreenMemory&) { return true; };
const auto menuUp = [](const ScreenMemory& s) { return litBytes(s) > 2000; };

TEST(WindowHostProgram, CalibratesWithAJoystickFlipsWithItsSecondButtonAndDrawsALine) {
  RecordedWindow recorded;
  VirtualJoystick stick;

  // A quick press, read by many polls but over before the flip to the pad
  // is (which is not waited for: a top press still held flips back).
  constexpr int kPressFrames = 6;
  const auto any = anyScreen;
  const auto padUp = [](const ScreenMemory& s) { return litBytes(s) < 100; };
  const auto moveTo = [&](int rawX, int rawY) {
    return [&stick, rawX, rawY] {
      stick.setAxes(VirtualJoystick::axisFor(rawX), VirtualJoystick::axisFor(rawY));
    };
  };
  const auto button = [&](int b, bool down) {
    return [&stick, b, down] { stick.setButton(b, down); };
  };
  // Calibrated on 0..1000, the pointer is floor(raw / 1000 * 330) - 10
  // across and floor(raw / 1000 * 210) - 10 down; the hot spot is 6 more.
  const std::vector<DriveStep> steps = {
      {"the upper left corner", [](const ScreenMemory& s) { return calibrating(s, true); },
       moveTo(0, 0)},
      {"its press", any, button(0, true), kPressFrames},
      {"its release", any, button(0, false)},
      {"the lower right corner", [](const ScreenMemory& s) { return calibrating(s, false); },
       moveTo(1000, 1000)},
      {"its press", any, button(0, true), kPressFrames},
      {"its release", any, button(0, false)},
      {"over the line tool's cell (pointer 119, 35)", menuUp, moveTo(392, 216)},
      {"pick it", any, button(0, true), kPressFrames},
      {"let go", any, button(0, false)},
      {"flip to the pad with the second button", any, button(1, true), kPressFrames},
      {"let go", any, button(1, false)},
      {"to the line's start (hot spot 60, 80)", padUp, moveTo(195, 402)},
      {"its press", any, button(0, true), kPressFrames},
      {"its release", any, button(0, false)},
      {"to the line's end (hot spot 200, 150)", any, moveTo(620, 735)},
      {"its press", any, button(0, true), kPressFrames},
      {"its release", any, button(0, false)},
      {"close the window", any, quitWindow},
  };
  const DriveResult run = driveProgram(*recorded.window, steps);
  stick.unplug();
  recorded.window.reset();  // ends the recording
  ASSERT_EQ(run.code, 0);
  ASSERT_EQ(run.stepsDone, steps.size()) << stuckBefore(run, steps);

  // The pad shows the line from (60, 80) to (200, 150), in colour 3.
  for (const auto& [x, y] : {std::pair{100, 100}, {130, 115}, {170, 135}}) {
    EXPECT_EQ(pixelAt(run.last, x, y), 3) << x << "," << y;
  }
  EXPECT_EQ(pixelAt(run.last, 130, 80), 0);
  EXPECT_EQ(pixelAt(run.last, 60, 150), 0);
  EXPECT_FALSE(fileText(run.data / "AUTOSAVE").empty());
  expectReplayAlike(recorded.script(), run);
}

// A child with a d-pad alone: held towards each corner in turn (about
// three seconds to cross, in the program's own time), the west button to
// pick; on the menu the d-pad moves the star, and the shoulder flips to
// the pad. The recording of it all replays alike.
TEST(WindowHostProgram, CalibratesWithAGamepadsDpadAloneAndSteersTheMenu) {
  RecordedWindow recorded;
  VirtualGamepad pad;
  constexpr int kPressFrames = 6;
  constexpr int kCrossFrames = 60 * 4;  // four seconds held: the corner for sure
  const auto hold = [&](int dx, int dy) { return [&pad, dx, dy] { pad.setDpad(dx, dy); }; };
  const auto button = [&](int b, bool down) { return [&pad, b, down] { pad.setButton(b, down); }; };
  const int west = SDL_CONTROLLER_BUTTON_X, shoulder = SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
  const std::vector<DriveStep> steps = {
      {"hold up and left", [](const ScreenMemory& s) { return calibrating(s, true); }, hold(-1, -1),
       kCrossFrames},
      {"let go", anyScreen, hold(0, 0), 2},
      {"press in the corner", anyScreen, button(west, true), kPressFrames},
      {"its release", anyScreen, button(west, false)},
      {"hold down and right", [](const ScreenMemory& s) { return calibrating(s, false); },
       hold(1, 1), kCrossFrames},
      {"let go", anyScreen, hold(0, 0), 2},
      {"press in the corner", anyScreen, button(west, true), kPressFrames},
      {"its release", anyScreen, button(west, false)},
      {"on the menu, hold up and left for a second", menuUp, hold(-1, -1), 60},
      {"let go", anyScreen, hold(0, 0)},
      {"flip to the pad with a shoulder", anyScreen, button(shoulder, true), kPressFrames},
      {"let go", anyScreen, button(shoulder, false)},
      {"close the window", [](const ScreenMemory& s) { return litBytes(s) < 100; }, quitWindow},
  };
  const DriveResult run = driveProgram(*recorded.window, steps);
  pad.unplug();
  recorded.window.reset();
  ASSERT_EQ(run.code, 0);
  ASSERT_EQ(run.stepsDone, steps.size()) << stuckBefore(run, steps);
  // The readings the program saw: the lower right corner (the upper left
  // one is where a script starts), then a diagonal back.
  const std::string script = fileText(recorded.script());
  const RawStick corner = input::readingOfPixel(RawStick{kScreenWidth - 1, kScreenHeight - 1});
  EXPECT_NE(
      script.find("stick " + std::to_string(corner.x) + " " + std::to_string(corner.y) + "\n"),
      std::string::npos)
      << script;
  RawStick last;
  std::istringstream(script.substr(script.rfind("stick ") + 6)) >> last.x >> last.y;
  const auto [lastX, lastY] = input::pixelOfReading(last);
  EXPECT_LT(lastX, 319 - 20);
  EXPECT_EQ(319 - lastX, 199 - lastY) << "as far up as left";
  expectReplayAlike(recorded.script(), run);
}

}  // namespace
}  // namespace cw::sdl
