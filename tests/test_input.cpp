// The input model both interactive hosts share (platform/input/): the
// button latch, the choice of stick, pacing, the changed area of a frame,
// the keyboard stick, d-pads and digital sticks, and fingers as the two
// buttons. Pure state, tested
// without a window or a browser.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/input/arrow_keys.hpp"
#include "platform/input/button_latch.hpp"
#include "platform/input/digital_stick.hpp"
#include "platform/input/finger_strokes.hpp"
#include "platform/input/frame_diff.hpp"
#include "platform/input/keyboard_stick.hpp"
#include "platform/input/pacing.hpp"
#include "platform/input/stick_first.hpp"
#include "platform/input/stick_sources.hpp"
#include "platform/input/touch_gestures.hpp"

namespace cw::input {
namespace {

// ---- the button latch -------------------------------------------------------

TEST(ButtonLatch, EachChangeIsSeenByAReadAndHeldButtonsStayHeld) {
  // Each case: the events between reads ('d' down, 'u' up), one group per
  // read, and what the reads see.
  struct Case {
    const char* name;
    std::vector<std::string> eventsBeforeRead;
    std::string seen;  // one '1' (down) or '0' (up) per read
  };
  const Case cases[] = {
      {"a click between two reads", {"du", "", ""}, "100"},
      {"two clicks between two reads are one", {"dudu", "", ""}, "100"},
      {"a press held over reads", {"d", "", "", "u", ""}, "11100"},
      {"a quick release of a held button", {"d", "", "ud", "", ""}, "11011"},
      {"a second press right after a click is a second press", {"du", "d", "", "u"}, "1010"},
      {"nothing", {"", ""}, "00"},
      {"a press and a release a read apart", {"d", "u", ""}, "100"},
  };
  for (const Case& c : cases) {
    ButtonLatch latch;
    std::string seen;
    for (const std::string& events : c.eventsBeforeRead) {
      for (char e : events) latch.set(e == 'd');
      seen += latch.read() ? '1' : '0';
    }
    EXPECT_EQ(seen, c.seen) << c.name;
  }
}

TEST(ButtonLatch, AClickNoReadSawForAQuarterSecondIsDropped) {
  ButtonLatch stale;
  stale.set(true, 1000);
  stale.set(false, 1050);
  EXPECT_FALSE(stale.read(1000 + kStaleClickMs + 1)) << "made where nothing read the buttons";

  ButtonLatch fresh;
  fresh.set(true, 1000);
  fresh.set(false, 1005);
  EXPECT_TRUE(fresh.read(1000 + kStaleClickMs)) << "a quick click is still seen once";
  EXPECT_FALSE(fresh.read(1000 + kStaleClickMs));

  ButtonLatch held;
  held.set(true, 1000);
  EXPECT_TRUE(held.read(5000)) << "a button still held is seen however late";
}

// ---- the stick before the buttons ---------------------------------------------

TEST(StickFirst, APressThatCameWithAnUnreadMoveWaitsForTheNextStickRead) {
  // Each case: what happens, in order: 's' the program reads the stick, 'm'
  // the stick moves, 'd'/'u' the bottom button goes down/up, 'r' the
  // program reads the bottom button.
  struct Case {
    const char* name;
    std::string steps;
    std::string seen;  // one '1' (down) or '0' (up) per 'r'
  };
  const Case cases[] = {
      {"a tap at a new place after the stick read", "smdursrr", "010"},
      {"a press held at a new place", "smdrsrr", "011"},
      {"a press where the stick was", "sdrur", "10"},
      {"a move read before the press", "smsdrur", "10"},
      {"a release, which acts at no place", "sdrmursr", "100"},
      {"a screen that reads only the buttons: one read later", "smdurrr", "010"},
      {"before the program ever read the stick", "mdrur", "10"},
  };
  for (const Case& c : cases) {
    ButtonLatch latch;
    StickFirst first;
    RawStick stick{100, 100};
    std::string seen;
    for (const char step : c.steps) {
      switch (step) {
        case 's': first.stickRead(stick); break;
        case 'm': stick.x += 40; break;
        case 'd':
        case 'u':
          first.bottomChanged(step == 'd', stick);
          latch.set(step == 'd');
          break;
        case 'r': seen += first.readBottom([&] { return latch.read(); }) ? '1' : '0'; break;
        default: break;
      }
    }
    EXPECT_EQ(seen, c.seen) << c.name;
  }
}

// ---- which device gives the reading -------------------------------------------

TEST(StickSources, TheDeviceThatMovedLastGivesTheReading) {
  StickSources s;
  const StickDevice pad = gamepadDevice(7);
  s.moved(kMouse, {10, 20});
  EXPECT_EQ(s.pixel().x, 10);
  s.moved(pad, {162, 101});  // a stick at rest trembling near the middle
  EXPECT_EQ(s.pixel().x, 10);
  s.moved(pad, {300, 100});  // pushed: the gamepad takes over
  EXPECT_EQ(s.pixel().x, 300);
  s.moved(pad, {298, 101});
  EXPECT_EQ(s.pixel().x, 298);
  s.moved(kMouse, {50, 60});
  EXPECT_EQ(s.pixel().x, 50);
  s.moved(pad, {300, 103});  // trembling where it was let go
  EXPECT_EQ(s.pixel().x, 50);
  s.moved(pad, {300, 190});
  EXPECT_EQ(s.pixel().y, 190);
  s.moved(pad, {160, 100});  // pulled out: a host centres its stick first ...
  s.unplugged(pad);
  EXPECT_EQ(s.pixel().x, 50) << "... and the mouse steers again, from where it was";
  s.moved(gamepadDevice(8), {161, 99});  // another one plugged in, at rest
  EXPECT_EQ(s.pixel().x, 50);
}

TEST(StickSources, JoysticksTouchAndTheKeyboardStickTakeTurns) {
  StickSources s;
  const StickDevice stick = joystickDevice(3);
  const StickDevice pad = gamepadDevice(4);
  s.moved(stick, {508, 493});  // plugged in, trembling about its centre
  EXPECT_EQ(s.pixel().x, kScreenWidth / 2);
  s.moved(stick, {0, 1000});
  EXPECT_EQ(s.reading().x, 0) << "moved: on its own 0..1000 range";
  EXPECT_EQ(s.reading().y, 1000);
  s.moved(pad, {170, 100});  // a gamepad pushed takes over from it
  EXPECT_TRUE(s.steering(pad));
  s.moved(stick, {10, 995});  // the joystick trembling where it was let go
  EXPECT_TRUE(s.steering(pad));
  s.moved(pad, {160, 100});  // the gamepad pulled out: the joystick again
  s.unplugged(pad);
  EXPECT_TRUE(s.steering(stick));
  EXPECT_EQ(s.reading().x, 10);
  s.moved(kTouch, {33, 44});  // a finger, however little it moves
  EXPECT_EQ(s.pixel().x, 33);
  s.moved(kKeyboardStick, {34, 44});
  EXPECT_EQ(s.pixel().x, 34);
  s.moved(kKeyboardStick, {34, 44});  // an arrow held at the edge: no move
  s.moved(kMouse, {1, 2});
  s.moved(kKeyboardStick, {34, 44});
  EXPECT_TRUE(s.steering(kMouse)) << "a reading that did not change takes nothing";
  s.unplugged(stick);  // not steering: nothing changes
  EXPECT_EQ(s.pixel().x, 1);
}

// ---- pacing -----------------------------------------------------------------

TEST(Pacer, SleepsWhileTheClockIsAheadAndDoesNotRaceToCatchUp) {
  constexpr RealNs ms = 1'000'000;
  Pacer pacer(1000 * ms);  // virtual 0 is real 1000 ms
  EXPECT_EQ(pacer.sleepBefore(16 * ms, 1001 * ms), 15 * ms);
  EXPECT_EQ(pacer.sleepBefore(32 * ms, 1040 * ms), 0);  // a little late: no sleep, no shift
  EXPECT_EQ(pacer.sleepBefore(48 * ms, 1047 * ms), 1 * ms);
  // Half a second late (a suspended machine): the clocks are lined up again,
  // so the next frames are paced normally instead of rushed.
  EXPECT_EQ(pacer.sleepBefore(64 * ms, 1564 * ms), 0);
  EXPECT_EQ(pacer.sleepBefore(80 * ms, 1564 * ms), 16 * ms);
}

// ---- the changed area of a frame --------------------------------------------

TEST(FrameDiff, ChangedAreaCoversEveryChangedPixelInWholeBytes) {
  ScreenMemory before{}, after{};
  EXPECT_EQ(changedArea(before, after), std::nullopt);
  after[8000] = 0xFF;  // a gap byte between the banks is not on the screen
  after[16383] = 0xFF;
  EXPECT_EQ(changedArea(before, after), std::nullopt);
  putPixel(after, 5, 7, 3);  // an odd row
  EXPECT_EQ(changedArea(before, after), (ScreenRect{4, 7, 8, 8}));
  putPixel(after, 318, 2, 1);  // an even row above it
  EXPECT_EQ(changedArea(before, after), (ScreenRect{4, 2, 320, 8}));
  putPixel(after, 0, 199, 2);
  EXPECT_EQ(changedArea(before, after), (ScreenRect{0, 2, 320, 200}));
}

// ---- the keyboard stick -----------------------------------------------------

TEST(KeyboardStick, ATapMovesAPixelOrTwoAndTheFarCornerIsSecondsAway) {
  EXPECT_GT(KeyboardStick::distanceAfter(100), 1.0);
  EXPECT_LT(KeyboardStick::distanceAfter(100), 3.0);
  EXPECT_LT(KeyboardStick::distanceAfter(2000), kScreenWidth - 1) << "not too fast to aim";
  EXPECT_GT(KeyboardStick::distanceAfter(3500), kScreenWidth - 1) << "not a long wait";
  EXPECT_GT(KeyboardStick::distanceAfter(3000), kScreenHeight - 1);

  // From the middle, Left and Up together for 3.5 s reach the upper left
  // corner and stay there; Right and Down then the lower right one.
  KeyboardStick k;
  k.press(Arrow::Left, 1000);
  k.press(Arrow::Up, 1000);
  k.advance(4500);
  EXPECT_EQ(k.reading().x, 0);
  EXPECT_EQ(k.reading().y, 0);
  k.release(Arrow::Left, 9000);
  k.release(Arrow::Up, 9000);
  k.press(Arrow::Right, 10000);
  k.press(Arrow::Down, 10000);
  k.advance(10100);
  EXPECT_GT(k.reading().x, 0) << "no lag for the time held against the edge";
  k.advance(14000);
  EXPECT_EQ(k.reading().x, kScreenWidth - 1);
  EXPECT_EQ(k.reading().y, kScreenHeight - 1);
}

TEST(KeyboardStick, TheReadingDoesNotDependOnHowOftenItIsLookedAt) {
  KeyboardStick seldom, often;
  for (KeyboardStick* k : {&seldom, &often}) k->press(Arrow::Right, 0);
  for (std::uint32_t ms = 0; ms <= 1500; ms += 7) often.advance(ms);
  often.release(Arrow::Right, 1500);
  seldom.release(Arrow::Right, 1500);
  EXPECT_EQ(often.reading().x, seldom.reading().x);
  EXPECT_EQ(seldom.reading().x,
            kScreenWidth / 2 + static_cast<int>(KeyboardStick::distanceAfter(1500)));
  seldom.advance(5000);
  EXPECT_EQ(seldom.reading().x, often.reading().x) << "let go: it stays";
}

TEST(KeyboardStick, TakesOverWhereTheStarIsAndOppositeArrowsCancel) {
  KeyboardStick k;
  k.placeAt({800, 900});  // a joystick's reading, beyond the mouse's range
  EXPECT_EQ(k.reading().x, kScreenWidth - 1);
  EXPECT_EQ(k.reading().y, kScreenHeight - 1);
  k.placeAt({40, 50});
  k.press(Arrow::Left, 0);
  k.press(Arrow::Right, 0);
  k.press(Arrow::Right, 500);  // auto-repeat of a held key: no new hold
  k.advance(2000);
  EXPECT_EQ(k.reading().x, 40);
  EXPECT_EQ(k.reading().y, 50);
  EXPECT_TRUE(k.held());
}

TEST(KeyboardStick, EachTapMovesExactlyOnePixel) {
  KeyboardStick k;
  k.placeAt({40, 50});
  const auto tap = [&](Arrow arrow, std::uint32_t at, std::uint32_t heldMs) {
    k.press(arrow, at);
    k.release(arrow, at + heldMs);
  };
  tap(Arrow::Right, 100, 0);  // press and release seen at once
  EXPECT_EQ(k.reading().x, 41);
  tap(Arrow::Right, 200, 100);  // a child's quick tap
  EXPECT_EQ(k.reading().x, 42);
  tap(Arrow::Left, 400, 30);
  tap(Arrow::Up, 500, 30);
  EXPECT_EQ(k.reading().x, 41);
  EXPECT_EQ(k.reading().y, 49);
  // A hold ends on the pixel it shows: the next tap is one more, not two.
  k.press(Arrow::Down, 1000);
  k.release(Arrow::Down, 1700);
  const int afterHold = k.reading().y;
  EXPECT_EQ(afterHold, 49 + static_cast<int>(KeyboardStick::distanceAfter(700)));
  tap(Arrow::Down, 2000, 60);
  EXPECT_EQ(k.reading().y, afterHold + 1);
  k.placeAt({0, 0});
  tap(Arrow::Left, 3000, 0);
  EXPECT_EQ(k.reading().x, 0) << "against the edge, a tap stays";
}

// ---- d-pads, hats and digital sticks ----------------------------------------

TEST(AxesKind, AStickIsDigitalUntilAReadingBetweenItsEndsAndCentre) {
  struct Case {
    const char* name;
    std::vector<int> readings;
    bool digital;
  };
  const Case cases[] = {
      {"nothing reported yet", {}, true},
      {"ends and centre only", {32767, 0, -32768, 0, 32767}, true},
      {"an adapter's rounded centre and ends", {-129, 32700, 128, -32767}, true},
      {"pushed from rest through the middle", {300, 9000, 32767}, false},
      {"analogue stays so at the ends", {-20000, -32768, 0, 32767, 0}, false},
  };
  for (const Case& c : cases) {
    AxesKind kind;
    for (const int r : c.readings) kind.reported(r);
    EXPECT_EQ(kind.digital(), c.digital) << c.name;
  }
  AxesKind arcade;  // told by the device
  arcade.knownAs(true);
  arcade.reported(12000);
  EXPECT_TRUE(arcade.digital()) << "what the device tells holds";
}

TEST(DigitalStick, TakesOverWhereTheStarIsAndHoldsWhileAnyPartHolds) {
  StickSources sources;
  DigitalStick pad(digitalDevice(5));
  sources.moved(kMouse, {100, 50});
  const auto at = [&] { return std::pair(sources.pixel().x, sources.pixel().y); };

  // The hat and the axes both hold right: letting one go keeps it moving.
  pad.set(DigitalStick::Part::Hat, {.right = true}, 0, sources);
  pad.set(DigitalStick::Part::Axes, {.right = true}, 200, sources);
  pad.set(DigitalStick::Part::Hat, {}, 500, sources);
  pad.advance(1000, sources);
  const int held1s = static_cast<int>(KeyboardStick::distanceAfter(1000));
  EXPECT_EQ(at(), std::pair(100 + held1s, 50)) << "from the mouse's place, one hold";
  pad.set(DigitalStick::Part::Axes, {}, 1000, sources);

  // A diagonal moves both ways by the same amount.
  pad.set(DigitalStick::Part::Pad, {.left = true, .up = true}, 2000, sources);
  pad.advance(2500, sources);
  const int held05s = static_cast<int>(KeyboardStick::distanceAfter(500));
  EXPECT_EQ(at(), std::pair(100 + held1s - held05s, 50 - held05s));

  // The mouse moves while the pad is held: the pad goes on from there.
  sources.moved(kMouse, {10, 190});
  EXPECT_EQ(at(), std::pair(10, 190));
  pad.advance(2600, sources);
  EXPECT_TRUE(sources.steering(digitalDevice(5)));
  EXPECT_LT(sources.pixel().x, 10);
  EXPECT_GE(sources.pixel().x, 5);
  EXPECT_LT(sources.pixel().y, 190);
  pad.set(DigitalStick::Part::Pad, {}, 2600, sources);
  sources.moved(kMouse, {200, 20});
  pad.advance(5000, sources);
  EXPECT_EQ(at(), std::pair(200, 20)) << "let go, it takes nothing";
}

// ---- fingers as buttons -----------------------------------------------------

TEST(TouchGestures, TapsHoldsAndTwoFingerTaps) {
  // Each event: 'd' a finger down, 'u' up, 't' the time passing, with the
  // finger and the time in ms. Changes: B/T and + (down) or - (up).
  struct Event {
    char what;
    int finger;
    std::uint32_t ms;
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
    std::string changes;
  };
  const Case cases[] = {
      {"a tap is a click", {{'d', 1, 0}, {'u', 1, 60}}, "B+B-"},
      {"a held finger is the bottom button held",
       {{'d', 1, 0}, {'t', 0, 99}, {'t', 0, 100}, {'t', 0, 800}, {'u', 1, 900}},
       "B+B-"},
      {"not pressed before the second finger could come", {{'d', 1, 0}, {'t', 0, 99}}, ""},
      {"a two-finger tap is the top button only",
       {{'d', 1, 0}, {'d', 2, 40}, {'u', 2, 120}, {'u', 1, 130}},
       "T+T-"},
      {"a second finger late in a hold does nothing",
       {{'d', 1, 0}, {'t', 0, 150}, {'d', 2, 300}, {'u', 2, 400}, {'u', 1, 800}},
       "B+B-"},
      {"the late finger lifting last makes no tap",
       {{'d', 1, 0}, {'t', 0, 150}, {'d', 2, 300}, {'u', 1, 400}, {'u', 2, 500}},
       "B+B-"},
      {"three fingers together are one top press",
       {{'d', 1, 0}, {'d', 2, 10}, {'d', 3, 20}, {'u', 3, 90}, {'u', 2, 95}, {'u', 1, 99}},
       "T+T-"},
      {"two taps in a row are two clicks",
       {{'d', 1, 0}, {'u', 1, 50}, {'d', 2, 200}, {'u', 2, 230}},
       "B+B-B+B-"},
      {"a lift never seen down is ignored", {{'u', 5, 10}}, ""},
  };
  for (const Case& c : cases) {
    TouchGestures touch;
    std::string changes;
    for (const Event& e : c.events) {
      const FingerId finger{1, e.finger};
      if (e.what == 'd') touch.fingerDown(finger, e.ms);
      if (e.what == 'u') touch.fingerUp(finger, e.ms);
      if (e.what == 't') touch.tick(e.ms);
      for (const ButtonChange& change : touch.takeChanges()) {
        changes += change.button == Button::Bottom ? 'B' : 'T';
        changes += change.down ? '+' : '-';
      }
    }
    EXPECT_EQ(changes, c.changes) << c.name;
  }
}

TEST(TouchGestures, TheFirstFingerSteers) {
  TouchGestures touch;
  const FingerId first{1, 10}, second{1, 11}, otherScreen{2, 10};
  touch.fingerDown(first, 0);
  touch.fingerDown(second, 20);
  EXPECT_TRUE(touch.steers(first));
  EXPECT_FALSE(touch.steers(second));
  EXPECT_FALSE(touch.steers(otherScreen)) << "the same finger number on another touch screen";
  touch.fingerUp(first, 50);
  EXPECT_FALSE(touch.steers(first));
  touch.fingerUp(second, 60);
  touch.fingerDown(second, 100);
  EXPECT_TRUE(touch.steers(second));
}

// A second finger (or a palm) that lands while the first draws, and lifts
// again, leaves the stroke alone: only the steering finger's lift ends it.
TEST(TouchGestures, OnlyTheSteeringFingerLiftingEndsTheStroke) {
  const struct {
    const char* what;
    std::uint32_t secondDown, secondUp;
  } cases[] = {
      {"a second finger lifting first", 300, 400},
      {"a palm laid on at once after the press", 100, 700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TouchGestures touch;
    const FingerId first{1, 1}, second{1, 2};
    touch.fingerDown(first, 0);
    touch.tick(TouchGestures::kSecondFingerMs);
    EXPECT_EQ(touch.takeChanges(), (std::vector<ButtonChange>{{Button::Bottom, true}}));
    touch.fingerDown(second, c.secondDown);
    touch.fingerUp(second, c.secondUp);
    EXPECT_TRUE(touch.takeChanges().empty()) << "the stroke goes on";
    EXPECT_TRUE(touch.steers(first));
    touch.fingerUp(first, 900);
    EXPECT_EQ(touch.takeChanges(), (std::vector<ButtonChange>{{Button::Bottom, false}}));
  }
}

// ---- a finger's strokes as the program sees them ----------------------------

// The program's pointer loop over FingerStrokes, with a host's latches: a
// pass every `everyMs` reads the stick and then both buttons, and draws as
// the freehand tool does, joining each place read to the one before while
// the button stays down. Events: 'd' down, 'm' moved, 'u' up. They reach
// the host in batches at one point of the pass (the program may yield to
// the browser, or pump its events, before any of its reads).
struct FingerEvent {
  char what;
  int finger;
  std::uint32_t ms;
  int x, y;
};
using Place = std::pair<int, int>;
struct Drawn {
  std::vector<std::vector<Place>> strokes;  // the places each stroke joined
  int topClicks = 0;
};

enum class Batch { BeforeStick, BeforeBottom, BeforeTop };

Drawn drawnBy(const std::vector<FingerEvent>& events, std::uint32_t everyMs, std::uint32_t endMs,
              Batch batch = Batch::BeforeStick) {
  FingerStrokes fingers;
  ButtonLatch bottom, top;
  Place place{-1, -1};
  Drawn drawn;
  bool penDown = false, topWas = false;
  const auto apply = [&](const FingerRead& read) {
    if (read.stick) place = {read.stick->x, read.stick->y};
    for (const TimedChange& c : read.buttons) {
      (c.change.button == Button::Bottom ? bottom : top).set(c.change.down, c.ms);
    }
  };
  std::size_t next = 0;
  const auto arrive = [&](std::uint32_t ms, Batch when) {
    if (when != batch) return;
    for (; next < events.size() && events[next].ms <= ms; ++next) {
      const FingerEvent& e = events[next];
      const FingerId finger{1, e.finger};
      const RawStick at{e.x, e.y};
      if (e.what == 'd') fingers.fingerDown(finger, at, e.ms);
      if (e.what == 'm') fingers.fingerMoved(finger, at, e.ms);
      if (e.what == 'u') fingers.fingerUp(finger, at, e.ms);
    }
  };
  for (std::uint32_t ms = 0; ms <= endMs; ms += everyMs) {
    arrive(ms, Batch::BeforeStick);
    fingers.tick(ms);
    apply(fingers.stickRead());
    arrive(ms, Batch::BeforeBottom);
    apply(fingers.buttonRead(Button::Bottom));
    const bool bottomDown = bottom.read(ms);
    arrive(ms, Batch::BeforeTop);
    apply(fingers.buttonRead(Button::Top));
    const bool topDown = top.read(ms);
    if (topDown && !topWas) ++drawn.topClicks;
    topWas = topDown;
    if (bottomDown && !penDown) drawn.strokes.push_back({});
    if (bottomDown && (drawn.strokes.back().empty() || drawn.strokes.back().back() != place)) {
      drawn.strokes.back().push_back(place);
    }
    penDown = bottomDown;
  }
  return drawn;
}

// A straight stroke of one finger from (x, y), `step` pixels right every
// 16 ms (a frame of touch events) for `moves` moves, lifted 8 ms after the
// last one.
std::vector<FingerEvent> strokeOf(int finger, std::uint32_t fromMs, int x, int y, int step,
                                  int moves) {
  std::vector<FingerEvent> events{{'d', finger, fromMs, x, y}};
  for (int i = 1; i <= moves; ++i) {
    events.push_back({'m', finger, fromMs + 16 * static_cast<std::uint32_t>(i), x + step * i, y});
  }
  events.push_back(
      {'u', finger, fromMs + 16 * static_cast<std::uint32_t>(moves) + 8, x + step * moves, y});
  return events;
}

std::vector<Place> placesOf(int x, int y, int step, int moves) {
  std::vector<Place> places;
  for (int i = 0; i <= moves; ++i) places.emplace_back(x + step * i, y);
  return places;
}

TEST(FingerStrokes, AStrokeDrawsFromWhereTheFingerWentDownAtAnySpeed) {
  struct Case {
    const char* name;
    int step;  // pixels a frame of touch events
    int moves;
    std::uint32_t everyMs;  // how often the program passes
  };
  const Case cases[] = {
      {"slow, 100 px/s", 2, 20, 1},
      {"a child's quick stroke, 1250 px/s", 20, 12, 1},
      {"a flick lifted before a second finger could come", 40, 4, 1},
      {"a program that passes once a frame", 20, 12, 16},
      {"a program that passes seldom", 20, 12, 50},
  };
  for (const Case& c : cases) {
    for (const Batch batch : {Batch::BeforeStick, Batch::BeforeBottom, Batch::BeforeTop}) {
      SCOPED_TRACE(static_cast<int>(batch));
      const Drawn drawn = drawnBy(strokeOf(1, 0, 10, 50, c.step, c.moves), c.everyMs, 2000, batch);
      ASSERT_EQ(drawn.strokes.size(), 1U) << c.name;
      EXPECT_EQ(drawn.strokes[0], placesOf(10, 50, c.step, c.moves)) << c.name;
      EXPECT_EQ(drawn.topClicks, 0) << c.name;
    }
  }
}

TEST(FingerStrokes, QuickStrokesInARowStayApartAndATwoFingerTapDrawsNothing) {
  std::vector<FingerEvent> pair = strokeOf(1, 0, 10, 20, 30, 3);
  for (const FingerEvent& e : strokeOf(2, 70, 10, 80, 30, 3)) pair.push_back(e);
  for (const Batch batch : {Batch::BeforeStick, Batch::BeforeBottom, Batch::BeforeTop}) {
    const Drawn two = drawnBy(pair, 1, 1000, batch);
    ASSERT_EQ(two.strokes.size(), 2U);
    EXPECT_EQ(two.strokes[0], placesOf(10, 20, 30, 3));
    EXPECT_EQ(two.strokes[1], placesOf(10, 80, 30, 3)) << "not joined to the first";
  }

  const Drawn tapped = drawnBy({{'d', 1, 0, 100, 100},
                                {'m', 1, 20, 110, 100},
                                {'d', 2, 40, 140, 100},
                                {'m', 1, 60, 115, 100},
                                {'u', 2, 120, 140, 100},
                                {'u', 1, 130, 115, 100}},
                               1, 1000);
  EXPECT_TRUE(tapped.strokes.empty());
  EXPECT_EQ(tapped.topClicks, 1);
}

// A two-finger tap whose first finger slid before it lifted: the top
// button is down for one pass, not held on while the slide is played (the
// next screen would take it for a second press).
TEST(FingerStrokes, ATwoFingerTapIsOnePassOfTheTopButton) {
  FingerStrokes fingers;
  ButtonLatch top;
  fingers.fingerDown({1, 1}, {100, 100}, 0);
  fingers.fingerDown({1, 2}, {130, 100}, 20);
  fingers.fingerMoved({1, 1}, {120, 100}, 40);
  fingers.fingerUp({1, 1}, {125, 100}, 60);
  fingers.fingerUp({1, 2}, {130, 100}, 70);
  std::string passes;
  for (std::uint32_t ms = 80; ms < 90; ++ms) {
    for (const FingerRead& read : {fingers.stickRead(), fingers.buttonRead(Button::Bottom),
                                   fingers.buttonRead(Button::Top)}) {
      for (const TimedChange& c : read.buttons) top.set(c.change.down, c.ms);
    }
    passes += top.read(ms) ? 'T' : '.';
  }
  EXPECT_EQ(passes, "T.........");
}

// The calibration waits for the bottom button without reading the stick.
TEST(FingerStrokes, AScreenThatReadsOnlyTheButtonSeesATapAndThenItsPlace) {
  FingerStrokes fingers;
  ButtonLatch bottom;
  const auto apply = [&](const FingerRead& read) {
    for (const TimedChange& c : read.buttons) bottom.set(c.change.down, c.ms);
    return read.stick;
  };
  fingers.fingerDown({1, 1}, {300, 190}, 1000);
  fingers.fingerMoved({1, 1}, {301, 191}, 1016);
  fingers.fingerUp({1, 1}, {302, 191}, 1030);
  bool seen = false;
  std::optional<RawStick> place;
  for (int read = 0; read < 3 && !seen; ++read) {
    if (const auto at = apply(fingers.buttonRead(Button::Bottom))) place = at;
    seen = bottom.read(1031);
  }
  EXPECT_TRUE(seen);
  if (const auto at = apply(fingers.stickRead())) place = at;
  ASSERT_TRUE(place.has_value());
  EXPECT_EQ(std::pair(place->x, place->y), std::pair(302, 191)) << "where the finger was lifted";

  // The file menu reads only the top button: a two-finger tap there is seen.
  FingerStrokes onFileMenu;
  ButtonLatch topLatch;
  onFileMenu.fingerDown({1, 3}, {100, 100}, 0);
  onFileMenu.fingerDown({1, 4}, {130, 100}, 30);
  onFileMenu.fingerUp({1, 4}, {130, 100}, 90);
  onFileMenu.fingerUp({1, 3}, {100, 100}, 95);
  bool topSeen = false;
  for (int read = 0; read < 3 && !topSeen; ++read) {
    for (const TimedChange& c : onFileMenu.buttonRead(Button::Top).buttons) {
      topLatch.set(c.change.down, c.ms);
    }
    topSeen = topLatch.read(100);
  }
  EXPECT_TRUE(topSeen);

  // A tap on a screen that reads nothing (the title) is stale by the time
  // the next one looks, as a click of the mouse there would be.
  FingerStrokes later;
  ButtonLatch latch;
  later.fingerDown({1, 2}, {10, 10}, 0);
  later.fingerUp({1, 2}, {10, 10}, 50);
  bool any = false;
  for (int read = 0; read < 3; ++read) {
    for (const TimedChange& c : later.buttonRead(Button::Bottom).buttons) {
      latch.set(c.change.down, c.ms);
    }
    any = any || latch.read(2000);
  }
  EXPECT_FALSE(any);
}

// ---- the arrow keys ----------------------------------------------------------

TEST(ArrowKeys, StepTheStarWhileTheProgramReadsKeysElseMoveTheStick) {
  struct Case {
    const char* what;
    bool polled;         // the program polled the keys just before the press
    bool pollWhileHeld;  // and while the arrow is held
    bool toProgram;      // the press is the program's key
    bool stickMoved;     // the reading moved right
  };
  const Case cases[] = {
      {"calibration: no keys read", false, false, false, true},
      {"the menu reads keys", true, true, true, false},
      {"held from the calibration into the menu", false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StickSources stick;
    ArrowKeys arrows;
    stick.moved(kMouse, {100, 100});
    if (c.polled) arrows.keysPolled(1000);
    EXPECT_EQ(arrows.press(Arrow::Right, 1100, stick), c.toProgram);
    if (c.pollWhileHeld) arrows.keysPolled(1500);
    EXPECT_EQ(arrows.press(Arrow::Right, 1600, stick), c.toProgram);  // the repeat
    arrows.advance(2100, stick);
    arrows.release(Arrow::Right, 2100, stick);
    const RawStick letGo = stick.pixel();
    EXPECT_EQ(letGo.x > 100, c.stickMoved);
    EXPECT_EQ(letGo.y, 100);
    arrows.advance(4000, stick);  // let go: it stays
    EXPECT_EQ(stick.pixel().x, letGo.x);
  }
}

// Arrows held on the title or calibration screens after the mouse moved
// go on from where the mouse left the star, not from where the arrows
// last left it; while the arrows still steer, they go on from their own.
TEST(ArrowKeys, HeldArrowsGoOnFromWhereTheMouseLeftTheStar) {
  const int tap = static_cast<int>(KeyboardStick::distanceAfter(1000));
  StickSources stick;
  ArrowKeys arrows;
  arrows.press(Arrow::Right, 0, stick);
  arrows.release(Arrow::Right, 1000, stick);
  EXPECT_EQ(stick.pixel().x, kScreenWidth / 2 + tap);
  arrows.press(Arrow::Down, 2000, stick);  // the arrows steer still: from their own place
  arrows.release(Arrow::Down, 3000, stick);
  EXPECT_EQ(stick.pixel().x, kScreenWidth / 2 + tap);
  EXPECT_EQ(stick.pixel().y, kScreenHeight / 2 + tap);
  stick.moved(kMouse, {20, 30});
  arrows.press(Arrow::Right, 4000, stick);
  arrows.release(Arrow::Right, 5000, stick);
  EXPECT_EQ(stick.pixel().x, 20 + tap);
  EXPECT_EQ(stick.pixel().y, 30);
}

TEST(ArrowKeys, APollLongAgoIsNoLongerReadingKeys) {
  ArrowKeys arrows;
  arrows.keysPolled(1000);
  EXPECT_TRUE(arrows.programReadsKeys(1000 + ArrowKeys::kKeysHeardMs));
  EXPECT_FALSE(arrows.programReadsKeys(1001 + ArrowKeys::kKeysHeardMs));
}

}  // namespace
}  // namespace cw::input
