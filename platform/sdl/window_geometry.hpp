#pragma once
// Where the 320 x 200 screen sits in the window, and which screen pixel a
// window position falls on. Pure arithmetic, no SDL, so that it is tested
// without a window.
//
// The old monitor showed the 320 x 200 picture on a 4:3 tube, so each pixel
// was 1.2 times taller than wide. The window keeps that shape: the picture
// is the largest 4:3 rectangle that fits, centred, black bars around it.
//
// Screen column i covers window columns cellEdge(i) .. cellEdge(i + 1) - 1,
// with cellEdge rounding up; windowToScreen is its exact inverse, so the
// mouse reads the very pixel drawn under it at every window size.

#include <algorithm>
#include <cstdint>

#include "platform/host.hpp"
#include "platform/screen_memory.hpp"

namespace cw::sdl {

struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The 4:3 picture area of a window (or drawable) of w x h pixels.
constexpr PixelRect letterbox(int w, int h) {
  if (w <= 0 || h <= 0) return {};
  if (static_cast<std::int64_t>(w) * 3 > static_cast<std::int64_t>(h) * 4) {
    const int pw = static_cast<int>(static_cast<std::int64_t>(h) * 4 / 3);
    return {(w - pw) / 2, 0, pw, h};
  }
  const int ph = static_cast<int>(static_cast<std::int64_t>(w) * 3 / 4);
  return {0, (h - ph) / 2, w, ph};
}

// First window coordinate of cell i of n cells spread over `length` pixels
// starting at `origin` (i = n gives the end of the last cell).
constexpr int cellEdge(int origin, int length, int i, int n) {
  return origin + static_cast<int>((static_cast<std::int64_t>(i) * length + n - 1) / n);
}

// The cell of n under window coordinate c, clamped to 0..n-1 so that the
// bars and the space outside the window read as the nearest edge.
constexpr int cellAt(int origin, int length, int c, int n) {
  if (length <= 0) return 0;
  const std::int64_t d = c - origin;
  if (d < 0) return 0;
  return static_cast<int>(std::min<std::int64_t>(d * n / length, n - 1));
}

// The mouse as an absolute joystick: the screen pixel under the window
// position (mx, my), 0..319 and 0..199, which the stick sources turn into
// the reading.
constexpr RawStick windowToScreen(int mx, int my, const PixelRect& picture) {
  return {cellAt(picture.x, picture.w, mx, kScreenWidth),
          cellAt(picture.y, picture.h, my, kScreenHeight)};
}

constexpr bool insidePicture(int mx, int my, const PixelRect& picture) {
  return mx >= picture.x && mx < picture.x + picture.w && my >= picture.y &&
         my < picture.y + picture.h;
}

// A gamepad stick axis (-32768..32767) as a screen pixel, as the mouse's.
constexpr int axisToScreen(int axis, int cells) {
  const std::int64_t shifted = std::clamp(axis, -32768, 32767) + 32768;  // 0..65535
  return static_cast<int>(shifted * cells / 65536);
}

// A joystick axis (-32768..32767) as the old analogue joystick's reading:
// linear onto 0..1000 (a stick at rest reads 500).
constexpr int axisToJoystick(int axis) {
  const std::int64_t shifted = std::clamp(axis, -32768, 32767) + 32768;  // 0..65535
  return static_cast<int>(shifted * 1000 / 65535);
}

// The window's starting size: `scale` times the screen's width and a 4:3
// height (scale 4 gives 1280 x 960: 4x across, 4.8x down). Scale 0 picks
// the largest whole scale up to 4 that fits the desktop with room for the
// window's title bar; whole scales keep every pixel the same width.
struct WindowSize {
  int w = 0, h = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

constexpr int kComfortableScale = 4;
constexpr int kDesktopMargin = 64;

constexpr WindowSize startingWindowSize(int scale, int desktopW, int desktopH) {
  if (scale <= 0) {
    scale = kComfortableScale;
    while (scale > 1 &&
           (320 * scale > desktopW - kDesktopMargin || 240 * scale > desktopH - kDesktopMargin)) {
      --scale;
    }
  }
  return {320 * scale, 240 * scale};
}

}  // namespace cw::sdl
