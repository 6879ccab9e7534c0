// The window host's other ways of pointing (the keyboard stick, fingers;
// their pure parts are tested in test_input.cpp): the host on SDL's dummy
// video driver with a joystick SDL has no gamepad mapping for, fingers and
// keys pushed into its event queue, and finally the whole program steered
// through the window host by a joystick made in software, recorded and
// replayed by the script host.

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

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

TEST(WindowHostProgram, CalibratesWithAJoystickFlipsWithItsSecondButtonAndDrawsALine) {
  useHeadlessVideoForTests();
  TempDir work;
  WindowOptions options;
  options.allowHeadlessVideo = true;
  options.mute = true;
  options.recordPath = (work / "session.script").string();
  std::unique_ptr<Host> window = makeWindowHost(options);
  VirtualJoystick stick;

  // A quick press, read by many polls but over before the flip to the pad
  // is (which is not waited for: a top press still held flips back).
  constexpr int kPressFrames = 6;
  const auto any = [](const ScreenMemory&) { return true; };
  const auto menuUp = [](const ScreenMemory& s) { return litBytes(s) > 2000; };
  const auto padUp = [](const ScreenMemory& s) { return litBytes(s) < 100; };
  const auto moveTo = [&](int rawX, int rawY) {
    return [&stick, rawX, rawY] {
      stick.setAxes(VirtualJoystick::axisFor(rawX), VirtualJoystick::axisFor(rawY));
    };
  };
  const auto button = [&](int b, bool down) {
    return [&stick, b, down] { stick.setButton(b, down); };
  };
  const auto quit = [] {
    SDL_Event event{};
    event.type = SDL_QUIT;
    SDL_PushEvent(&event);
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
      {"close the window", any, quit},
  };
  constexpr int kGiveUpFrames = 60 * 60;
  std::size_t next = 0;
  int sinceLast = 0, frames = 0, settle = 0;
  DrivenWindow driven(*window, [&](const ScreenMemory& screen) {
    if (++frames == kGiveUpFrames) quit();
    if (++sinceLast < settle || next >= steps.size()) return;
    if (!steps[next].ready(screen)) return;
    steps[next].act();
    settle = steps[next].settle;
    ++next;
    sinceLast = 0;
  });

  TempDir data;
  Machine machine(driven, DiskDrive(CW_BUILT_PROGRAM_DISK, data.path(), CW_BUILT_ADDON_DISK));
  ScreenMemory last{};
  const int code = runProgram(machine, [&](const Program& p) { last = p.machine.screen; });
  stick.unplug();
  window.reset();  // ends the recording
  ASSERT_EQ(code, 0);
  ASSERT_EQ(next, steps.size()) << "stuck before: " << steps[std::min(next, steps.size() - 1)].what;

  // The pad shows the line from (60, 80) to (200, 150), in colour 3.
  for (const auto& [x, y] : {std::pair{100, 100}, {130, 115}, {170, 135}}) {
    EXPECT_EQ(pixelAt(last, x, y), 3) << x << "," << y;
  }
  EXPECT_EQ(pixelAt(last, 130, 80), 0);
  EXPECT_EQ(pixelAt(last, 60, 150), 0);

  // The recording replays to the same screen and the same drawing.
  std::ifstream recorded(work / "session.script");
  std::stringstream text;
  text << recorded.rdbuf();
  const ScenarioResult replay = runScenario(text.str());
  EXPECT_EQ(replay.exitCode, 0);
  EXPECT_TRUE(replay.screen == last) << "the replay ends on another screen";
  std::ifstream a(data / "AUTOSAVE", std::ios::binary),
      b(replay.dataDisk / "AUTOSAVE", std::ios::binary);
  std::stringstream kept, replayed;
  kept << a.rdbuf();
  replayed << b.rdbuf();
  EXPECT_FALSE(kept.str().empty());
  EXPECT_EQ(kept.str(), replayed.str());
}

}  // namespace
}  // namespace cw::sdl
