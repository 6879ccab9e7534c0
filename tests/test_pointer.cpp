#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "platform/blocks.hpp"
#include "platform/graphics.hpp"
#include "platform/input/stick_sources.hpp"
#include "shell/pointer.hpp"
#include "shell/program.hpp"
#include "tests/shell_fixture.hpp"

namespace cw {
namespace {

using shelltest::starPixel;

// The stick, the keys and the buttons as a test sets them.
struct DeskHost : NullHost {
  RawStick stick{};
  std::deque<std::string> keys;
  bool bottom = false, top = false;
  RawStick readJoystick(VirtualNs) override { return stick; }
  bool buttonDown(Button b, VirtualNs) override { return b == Button::Bottom ? bottom : top; }
  std::string pollKey(VirtualNs) override {
    if (keys.empty()) return {};
    std::string k = keys.front();
    keys.pop_front();
    return k;
  }
};

const std::string kRight{'\0', 'M'}, kLeft{'\0', 'K'}, kUp{'\0', 'H'}, kDown{'\0', 'P'};

struct PointerTest : ::testing::Test {
  DeskHost host;
  Machine m{host};
  Program p{m};

  PointerTest() {
    const std::vector<std::uint8_t> star = shelltest::testStar();
    std::copy(star.begin(), star.end(), p.starImage.begin());
    calibrate(0, 0, 1000, 1000);
  }
  void calibrate(int left, int top, int right, int bottom) {
    p.joyLeft = left;
    p.joyTop = top;
    p.joyRight = right;
    p.joyBottom = bottom;
  }
  void pollAt(int rawX, int rawY) {
    host.stick = {rawX, rawY};
    pollPointer(p);
  }
  // The screen holds exactly the star with its corner at (x, y).
  void expectOnlyStarAt(int x, int y) {
    for (int sy = 0; sy < kScreenHeight; ++sy) {
      for (int sx = 0; sx < kScreenWidth; ++sx) {
        const bool inStar = sx >= x && sx < x + 13 && sy >= y && sy < y + 13;
        const int want = inStar && starPixel(sx - x, sy - y) ? 3 : 0;
        ASSERT_EQ(pixelAt(m.screen, sx, sy), want) << "at " << sx << ", " << sy;
      }
    }
  }
  int setPixels() const {
    int n = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) n += pixelAt(m.screen, x, y) != 0 ? 1 : 0;
    }
    return n;
  }
};

struct Reading {
  int low, high, raw;
  int expected;  // pointer on that axis after the clamp
};

// Single precision, quotient first: 13/22 x 330 is 194.99998 in float, so
// the pointer is 184 where exact or double arithmetic would give 185; on y,
// 9/35 x 210 is 54.000004 in float and 53.999999 in double.
TEST_F(PointerTest, StickReadingIsScaledInSinglePrecisionThenClamped) {
  const Reading xs[] = {
      {0, 1000, 500, 155}, {37, 291, 164, 155},   // halfway, from any origin
      {0, 22, 13, 184},                           // float, not exact
      {0, 1000, 0, -6},    {0, 1000, 1000, 313},  // the corners give -10 and 320
      {0, 1000, -400, -6}, {0, 1000, 5000, 313},  // beyond the calibration
      {100, 120, 101, 6},  {0, 1000, 49, 6},      // 16.5 and 16.17 round down
  };
  for (const Reading& r : xs) {
    calibrate(r.low, 0, r.high, 1000);
    pollAt(r.raw, 500);
    EXPECT_EQ(p.pointerX, r.expected) << r.low << ".." << r.high << " at " << r.raw;
  }
  const Reading ys[] = {
      {0, 1000, 500, 95}, {0, 35, 9, 44}, {0, 1000, 0, -6}, {0, 1000, 1000, 193}, {0, 1000, -9, -6},
  };
  for (const Reading& r : ys) {
    calibrate(0, r.low, 1000, r.high);
    pollAt(500, r.raw);
    EXPECT_EQ(p.pointerY, r.expected) << r.low << ".." << r.high << " at " << r.raw;
  }
}

// The mouse, a finger, a gamepad or the keyboard stick, pointed at the two
// corners for the calibration: the star's hot spot is then on the very
// pixel pointed at, everywhere on the screen.
TEST_F(PointerTest, APointedPixelPutsTheHotSpotOnItOnceCalibratedAtTheCorners) {
  using input::readingOfPixel;
  const RawStick upperLeft = readingOfPixel(RawStick{0, 0});
  const RawStick lowerRight = readingOfPixel(RawStick{kScreenWidth - 1, kScreenHeight - 1});
  calibrate(upperLeft.x, upperLeft.y, lowerRight.x, lowerRight.y);
  std::vector<std::string> off;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const RawStick r = readingOfPixel(RawStick{x, y});
      pollAt(r.x, r.y);
      if (p.pointerX + 6 != x || p.pointerY + 6 != y) {
        off.push_back(std::to_string(x) + "," + std::to_string(y) + " gives " +
                      std::to_string(p.pointerX + 6) + "," + std::to_string(p.pointerY + 6));
      }
    }
  }
  EXPECT_TRUE(off.empty()) << off.size() << " pixels off, first "
                           << (off.empty() ? "" : off.front());
  EXPECT_EQ(input::pixelOfReading(readingOfPixel(RawStick{20, 20})).x, 20) << "and back";
}

TEST_F(PointerTest, StarNearAnEdgeShowsOnlyItsHotSpot) {
  struct Case {
    int x, y;
    bool whole;
  };
  const Case cases[] = {{306, 50, true},   {307, 50, false},  {0, 50, true},  {-1, 50, false},
                        {100, 186, true},  {100, 187, false}, {100, 0, true}, {100, -6, false},
                        {313, 193, false}, {-6, -6, false}};
  for (const Case& c : cases) {
    clearScreen(m);
    p.pointerX = c.x;
    p.pointerY = c.y;
    togglePointer(p);
    if (c.whole) {
      expectOnlyStarAt(c.x, c.y);
    } else {
      EXPECT_EQ(setPixels(), 1) << c.x << ", " << c.y;
      EXPECT_EQ(getPixel(m, c.x + 6, c.y + 6), 3) << c.x << ", " << c.y;
    }
    togglePointer(p);
    EXPECT_EQ(setPixels(), 0) << "a second toggle takes it off at " << c.x << ", " << c.y;
  }
}

TEST_F(PointerTest, HotSpotOnlyFlipInvertsWhatIsThere) {
  fillBox(m, 310, 40, 319, 60, 1);
  p.pointerX = 307;
  p.pointerY = 44;
  togglePointer(p);
  EXPECT_EQ(getPixel(m, 313, 50), 2);
  EXPECT_EQ(getPixel(m, 312, 50), 1);
}

TEST_F(PointerTest, PollMovesTheStarAndLeavesItDrawnOnce) {
  toggleLastPointer(p);  // the star at 0, 0, as start-up leaves it
  pollAt(300, 200);
  EXPECT_EQ(p.pointerX, 89);
  EXPECT_EQ(p.pointerY, 32);
  EXPECT_EQ(p.lastPointerX, 89);
  EXPECT_EQ(p.lastPointerY, 32);
  expectOnlyStarAt(89, 32);
  pollAt(300, 200);  // not moved: flashed off and on again
  expectOnlyStarAt(89, 32);
}

TEST_F(PointerTest, ButtonsAreReadAsLevelsOnEveryPoll) {
  host.bottom = true;
  pollAt(500, 500);
  EXPECT_TRUE(p.bottomButton);
  EXPECT_FALSE(p.topButton);
  pollAt(500, 500);
  EXPECT_TRUE(p.bottomButton) << "a held button is reported on every poll";
  host.bottom = false;
  host.top = true;
  pollAt(500, 500);
  EXPECT_FALSE(p.bottomButton);
  EXPECT_TRUE(p.topButton);
}

TEST_F(PointerTest, ArrowKeysTakeOverFromTheStickUntilAnOrdinaryKey) {
  toggleLastPointer(p);  // the star at 0, 0, as start-up leaves it
  pollAt(500, 500);
  ASSERT_EQ(p.pointerX, 155);
  host.keys = {kRight};
  pollAt(500, 500);
  EXPECT_TRUE(p.keyboardMode);
  EXPECT_EQ(p.pointerX, 156) << "one pixel right of the stick's position";
  pollAt(900, 100);  // the stick is not read in keyboard mode
  EXPECT_EQ(p.pointerX, 156);
  EXPECT_EQ(p.pointerY, 95);
  host.keys = {kDown, kLeft, kLeft, kUp, kUp};
  for (int i = 0; i < 5; ++i) pollAt(900, 100);
  EXPECT_EQ(p.pointerX, 154);
  EXPECT_EQ(p.pointerY, 94);
  host.keys = {std::string{'\0', ';'}};  // another extended key: nothing
  pollAt(900, 100);
  EXPECT_EQ(p.pointerX, 154);
  EXPECT_TRUE(p.keyboardMode);
  host.keys = {"a"};
  pollAt(900, 100);
  EXPECT_FALSE(p.keyboardMode);
  EXPECT_EQ(p.pointerX, 154) << "the letter's own poll still leaves the pointer";
  pollAt(900, 100);
  EXPECT_EQ(p.pointerX, 287) << "from the next poll the stick has the pointer again";
  EXPECT_EQ(p.pointerY, 11);
  expectOnlyStarAt(287, 11);
}

TEST_F(PointerTest, ArrowKeysAreClampedLikeTheStick) {
  pollAt(1000, 1000);
  host.keys = {kRight, kDown};
  pollAt(1000, 1000);
  pollAt(1000, 1000);
  EXPECT_EQ(p.pointerX, 313);
  EXPECT_EQ(p.pointerY, 193);
}

TEST_F(PointerTest, EscapeRestoresThePadOnlyWhenThePadIsShownAndTheStickSteers) {
  // The pad as it was entered: one box. Since then a line was drawn.
  fillBox(m, 200, 150, 210, 160, 2);
  captureBlock(m, 0, 0, 319, 199, p.padImage);
  drawLine(m, 0, 0, 100, 0, 1);
  // The stick far up and left: the star shows only its hot spot at 0, 0.
  p.lastPointerX = p.lastPointerY = -6;
  const auto escapeAt = [&] {
    host.keys = {"\x1b"};
    pollAt(-100, -100);
  };

  escapeAt();
  EXPECT_EQ(getPixel(m, 50, 0), 1) << "on the menu escape does nothing";

  p.padActive = true;
  p.keyboardMode = true;
  escapeAt();
  EXPECT_FALSE(p.keyboardMode);
  EXPECT_EQ(getPixel(m, 50, 0), 1) << "in keyboard mode escape only ends keyboard mode";

  escapeAt();
  EXPECT_EQ(getPixel(m, 50, 0), 0) << "the line drawn since entering is gone";
  EXPECT_EQ(getPixel(m, 205, 155), 2);
  EXPECT_EQ(getPixel(m, 0, 0), 3) << "the star is drawn again, once";
  EXPECT_EQ(p.pointerX, -6);
}

TEST_F(PointerTest, ChosenPictureFollowsThePointerInPlaceOfTheStar) {
  const std::vector<std::uint8_t> picture =
      shelltest::makeBlock(41, 33, [](int x, int y) { return (x + y) % 3; });
  std::copy(picture.begin(), picture.end(), p.workBlock.begin());
  p.pictureChosen = true;
  p.pictureOnPad = true;
  pollAt(500, 500);  // from 0, 0: the image is taken off there and drawn at 155, 95
  pasteBlock(m, 0, 0, p.workBlock, PasteAction::Xor);
  const ScreenMemory at155 = m.screen;
  pollAt(500, 500);
  EXPECT_EQ(m.screen, at155) << "not moved: nothing is drawn";
  pollAt(1000, 1000);  // clamped to 313, 193, the image kept whole at 279, 167
  for (int y = 0; y < 33; ++y) {
    for (int x = 0; x < 41; ++x) {
      ASSERT_EQ(getPixel(m, 279 + x, 167 + y), shelltest::blockPixel(picture, x, y));
      ASSERT_EQ(getPixel(m, 155 + x, 95 + y), 0);
    }
  }
}

TEST_F(PointerTest, SizingAPictureDrawsNoPointer) {
  p.sizingPicture = true;
  pollAt(500, 500);
  pollAt(700, 300);
  EXPECT_EQ(setPixels(), 0);
  EXPECT_EQ(p.lastPointerX, 221);
}

// The display samples the screen memory at frame boundaries wherever the
// program is: between the poll's two toggles it catches the star off.
struct FrameWatcher : DeskHost {
  const ScreenMemory* screen = nullptr;
  int on = 0, off = 0;
  void frame(const ScreenMemory& s, const Colours&, VirtualNs) override {
    (pixelAt(s, 161, 101) == 3 ? on : off) += 1;
  }
};

TEST(PointerFlash, SomeFramesCatchTheStarOffMostShowIt) {
  FrameWatcher host;
  Machine m(host);
  Program p(m);
  const std::vector<std::uint8_t> star = shelltest::testStar();
  std::copy(star.begin(), star.end(), p.starImage.begin());
  p.joyRight = p.joyBottom = 1000;
  host.stick = {500, 500};
  pollPointer(p);
  host.on = host.off = 0;
  for (int i = 0; i < 2000; ++i) pollPointer(p);
  EXPECT_GT(host.off, 0);
  EXPECT_GT(host.on, host.off);
}

}  // namespace
}  // namespace cw
