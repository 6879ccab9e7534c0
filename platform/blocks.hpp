#pragma once
// Block images: rectangles captured from the screen into a buffer of the
// program and pasted back anywhere with one of five combining actions.
//
//   offset 0   2 bytes   width in bits (2 x pixels), little-endian
//   offset 2   2 bytes   height in rows, little-endian
//   offset 4   rows      top row first, each ceil(width / 4) bytes, packed
//                        like the screen (leftmost pixel in bits 7-6); the
//                        unused low bits of a row's last byte are 0 when
//                        captured and ignored when pasted
//
// A buffer's capacity is its size: captureBlock refuses a block that does
// not fit, and pasteBlock a block that would leave the screen; both are the
// illegal-call failure (FatalError 5).

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/machine.hpp"

namespace cw {

enum class PasteAction { Xor, Copy, CopyInverted, Or, And };

constexpr std::size_t kFullScreenBlockBytes = 16004;
constexpr std::size_t kSmallBlockBytes = 62;   // the star, a stamp
constexpr std::size_t kWorkBlockBytes = 1202;  // a highlighted box, a picture image

constexpr std::size_t blockBytes(int width, int height) {
  return 4 + static_cast<std::size_t>(height) * static_cast<std::size_t>((width + 3) / 4);
}
int blockWidth(std::span<const std::uint8_t> block);  // in pixels
int blockHeight(std::span<const std::uint8_t> block);

void captureBlock(Machine& m, int x1, int y1, int x2, int y2, std::span<std::uint8_t> buffer);
void pasteBlock(Machine& m, int x, int y, std::span<const std::uint8_t> block, PasteAction action);

// The whole screen in colour 0, as captureBlock of a cleared screen holds
// it, made without reading the screen, so it costs nothing: start-up's
// blank pad, which must not hold the title screen back.
void blankScreenBlock(std::span<std::uint8_t> buffer);

// Every pixel p becomes 3 - p; the header is kept.
void invertBlockPixels(std::span<std::uint8_t> block);
// Every pixel p becomes p AND colour.
void recolourBlock(std::span<std::uint8_t> block, int colour);
// The pixel data of `from` over that of `to`, a block of the same size.
void copyBlockPixels(std::span<const std::uint8_t> from, std::span<std::uint8_t> to);

}  // namespace cw
