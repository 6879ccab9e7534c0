// The web host's pure parts: what a browser key press gives the program,
// which screen pixel a page position is on, a gamepad axis on the mouse's
// range, and the canvas's pixels in the adapter's colours. The page itself
// is checked in headless Chromium by tests/web.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/web/web_input.hpp"
#include "platform/web/web_page.hpp"

namespace cw::web {
namespace {

using namespace std::string_literals;
using sdl::KeyAction;

TEST(WebKeys, BrowserKeysAsTheWindowHostsKeys) {
  struct Case {
    const char* domKey;
    bool repeat, shortcut;
    KeyAction action;
    bool handled;
  };
  const KeyAction nothing{};
  const auto key = [](std::string k) { return KeyAction{KeyAction::Kind::Key, std::move(k), {}}; };
  const auto button = [](Button b) { return KeyAction{KeyAction::Kind::Button, {}, b}; };
  const Case cases[] = {
      {"a", false, false, key("a"), true},
      {"A", true, false, key("A"), true},  // a held letter repeats
      {" ", false, false, key(" "), true},
      {"~", false, false, key("~"), true},
      {"Enter", false, false, key("\r"), true},
      {"Backspace", false, false, key("\b"), true},  // never the browser's "back"
      {"Escape", false, false, key("\x1b"), true},
      {"ArrowLeft", false, false, key("\0K"s), true},
      {"ArrowDown", true, false, key("\0P"s), true},
      {"F1", false, false, key("\0;"s), true},
      {"Delete", false, false, key("\0S"s), true},
      {"PageDown", false, false, button(Button::Bottom), true},
      {"PageUp", false, false, button(Button::Top), true},
      {"PageUp", true, false, nothing, true},  // auto-repeat presses nothing again
      {"F11", false, false, {KeyAction::Kind::ToggleFullscreen, {}, {}}, true},
      // Ctrl+R, Ctrl+C and the like stay the browser's.
      {"r", false, true, nothing, false},
      {"Enter", false, true, nothing, false},
      // The font's letters beyond ASCII as their code page bytes; a
      // character it lacks types nothing, but is the program's key still.
      {"é", false, false, key("\x82"), true},
      {"ß", false, false, key("\xe1"), true},
      {"Ñ", false, false, key("\xa5"), true},
      {"€", false, false, nothing, true},
      {"À", false, false, nothing, true},
      // Dead keys, modifiers and keys the old machine lacked.
      {"Dead", false, false, nothing, false},
      {"Shift", false, false, nothing, false},
      {"Tab", false, false, nothing, false},
      {"F12", false, false, nothing, false},
      {"", false, false, nothing, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.domKey);
    const WebKeyPress press = keyPress(c.domKey, "", c.repeat, c.shortcut);
    EXPECT_EQ(press.action, c.action);
    EXPECT_EQ(press.handled, c.handled);
  }
}

// A key of the number row carries its digit, whatever it types: a French
// keyboard's 1 types "&" and its 2 "é"; the keypad's keys type their digits.
TEST(WebKeys, TheNumberRowCarriesItsDigit) {
  const struct {
    const char* domKey;
    const char* domCode;
    std::string typed;
    char digit;
  } cases[] = {
      {"&", "Digit1", "&", '1'}, {"é", "Digit2", "\x82", '2'}, {"à", "Digit0", "\x85", '0'},
      {"1", "Digit1", "1", '1'}, {"1", "Numpad1", "1", 0},     {"q", "KeyA", "q", 0},
      {"&", "", "&", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.domCode);
    const WebKeyPress press = keyPress(c.domKey, c.domCode, false, false);
    EXPECT_EQ(press.action.key, c.typed);
    EXPECT_EQ(press.digit, c.digit);
  }
}

TEST(WebKeys, ReleasingAButtonKeyLetsItsButtonGo) {
  EXPECT_EQ(sdl::buttonOfKey(keyNameOf("PageDown")), Button::Bottom);
  EXPECT_EQ(sdl::buttonOfKey(keyNameOf("PageUp")), Button::Top);
  EXPECT_EQ(sdl::buttonOfKey(keyNameOf("a")), std::nullopt);
}

TEST(WebKeys, TheArrowKeysByTheirDomNames) {
  EXPECT_EQ(arrowOf("ArrowLeft"), input::Arrow::Left);
  EXPECT_EQ(arrowOf("ArrowRight"), input::Arrow::Right);
  EXPECT_EQ(arrowOf("ArrowUp"), input::Arrow::Up);
  EXPECT_EQ(arrowOf("ArrowDown"), input::Arrow::Down);
  for (const char* other : {"Left", "Up", "a", "", "PageDown"})
    EXPECT_FALSE(arrowOf(other)) << other;
}

TEST(WebPointer, PagePositionIsTheScreenPixelUnderIt) {
  // The picture at 100, 50 on the page, 4 CSS pixels a screen pixel across
  // and 4.8 down (1280 x 960).
  const PageRect picture{100, 50, 1280, 960};
  struct Case {
    double x, y;
    RawStick stick;
  };
  const Case cases[] = {
      {100, 50, {0, 0}},
      {103.9, 54.7, {0, 0}},
      {104, 55, {1, 1}},
      {100 + 1279.9, 50 + 959.9, {319, 199}},
      {740, 530, {160, 100}},
      // The bars and beyond read as the nearest edge.
      {0, 0, {0, 0}},
      {-5000, 2000, {0, 199}},
      {1380, 1010, {319, 199}},
      {99.5, 49.5, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    const RawStick s = stickAt(c.x, c.y, picture);
    EXPECT_EQ(s.x, c.stick.x);
    EXPECT_EQ(s.y, c.stick.y);
  }
  // A picture not yet laid out (no size) reads the corner, never divides by 0.
  const RawStick none = stickAt(10, 10, PageRect{0, 0, 0, 0});
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.y, 0);
}

TEST(WebGamepad, AxisOnTheMouseRange) {
  struct Case {
    double axis;
    int cell;
  };
  const Case cases[] = {
      {-1.0, 0},
      {1.0, 319},
      {0.0, 160},
      {-0.5, 80},
      {-7.0, 0},
      {7.0, 319},  // a driver reporting past the ends
      {std::numeric_limits<double>::quiet_NaN(), 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.axis);
    EXPECT_EQ(axisToCell(c.axis, kScreenWidth), c.cell);
  }
  EXPECT_EQ(axisToCell(1.0, kScreenHeight), 199);
}

TEST(WebCanvas, PixelsInTheAdapterColoursRowByRow) {
  ScreenMemory screen{};
  putPixel(screen, 0, 0, 1);
  putPixel(screen, 319, 0, 2);
  putPixel(screen, 5, 1, 3);  // an odd row: the second bank of memory
  putPixel(screen, 0, 199, 3);
  std::vector<std::uint8_t> rgba(kRgbaBytes);
  const auto at = [&](int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * kScreenWidth + x) * 4;
    return std::vector<int>{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  };
  screenToRgba(screen, Colours{1, 0}, rgba);  // blue paper, green-red-brown
  EXPECT_EQ(at(0, 0), (std::vector<int>{0x00, 0xAA, 0x00, 0xFF}));
  EXPECT_EQ(at(319, 0), (std::vector<int>{0xAA, 0x00, 0x00, 0xFF}));
  EXPECT_EQ(at(5, 1), (std::vector<int>{0xAA, 0x55, 0x00, 0xFF}));
  EXPECT_EQ(at(0, 199), (std::vector<int>{0xAA, 0x55, 0x00, 0xFF}));
  EXPECT_EQ(at(1, 0), (std::vector<int>{0x00, 0x00, 0xAA, 0xFF}));
  screenToRgba(screen, Colours{9, 1}, rgba);  // bright paper brightens the palette
  EXPECT_EQ(at(5, 1), (std::vector<int>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(at(1, 0), (std::vector<int>{0x55, 0x55, 0xFF, 0xFF}));
}

}  // namespace
}  // namespace cw::web
