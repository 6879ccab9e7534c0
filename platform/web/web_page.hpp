#pragma once
// What the web host and the page share: where the disks are in the
// browser's file system, and the screen as the canvas's RGBA pixels.
// Pure, no emscripten: the colours are tested natively.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/host.hpp"
#include "platform/input/frame_diff.hpp"
#include "platform/palette.hpp"
#include "platform/screen_memory.hpp"

namespace cw::web {

// The program disk and the add-on diskette are packed into the site's .data
// file at these folders; the data disk is kept in IndexedDB.
inline constexpr const char* kProgramDiskFolder = "/program";
inline constexpr const char* kAddOnDiskFolder = "/addon";
inline constexpr const char* kDataDiskFolder = "/data";

constexpr std::size_t kRgbaBytes = std::size_t{kScreenWidth} * kScreenHeight * 4;

// The screen in the adapter's colours, four bytes a pixel, row by row: what
// the canvas's ImageData takes. `out` holds kRgbaBytes; only the pixels of
// `area` (the part that changed since the last frame) are written.
inline void screenToRgba(const ScreenMemory& screen, const Colours& colours,
                         std::span<std::uint8_t> out, const input::ScreenRect& area = {}) {
  std::array<Rgb, 4> rgb{};
  for (int v = 0; v < 4; ++v) rgb[static_cast<std::size_t>(v)] = rgbOf(v, colours);
  for (int y = area.y0; y < area.y1; ++y) {
    std::size_t at = (static_cast<std::size_t>(y) * kScreenWidth + area.x0) * 4;
    for (int x = area.x0; x < area.x1; ++x) {
      const Rgb& c = rgb[static_cast<std::size_t>(pixelAt(screen, x, y))];
      out[at++] = c.r;
      out[at++] = c.g;
      out[at++] = c.b;
      out[at++] = 0xFF;
    }
  }
}

// The screen and colours the canvas shows now, for the download control.
void noteShown(const ScreenMemory& screen, const Colours& colours);

}  // namespace cw::web
