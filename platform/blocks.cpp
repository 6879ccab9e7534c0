#include "platform/blocks.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/errors.hpp"

namespace cw {
namespace {

constexpr std::size_t kHeaderBytes = 4;

int readWord(std::span<const std::uint8_t> block, std::size_t offset) {
  return block[offset] | (block[offset + 1] << 8);
}

void writeWord(std::span<std::uint8_t> block, std::size_t offset, int value) {
  block[offset] = static_cast<std::uint8_t>(value);
  block[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::size_t rowBytes(int width) { return static_cast<std::size_t>((width + 3) / 4); }

// The bits of a row's last byte that hold pixels of a block `width` wide.
std::uint8_t lastByteMask(int width) {
  return static_cast<std::uint8_t>(0xFF << (6 - 2 * ((width - 1) % 4)));
}

[[noreturn]] void illegalCall(const std::string& what) {
  throw FatalError{errc::kIllegalCall, what};
}

std::string corners(int x1, int y1, int x2, int y2) {
  return "(" + std::to_string(x1) + "," + std::to_string(y1) + ")-(" + std::to_string(x2) + "," +
         std::to_string(y2) + ")";
}

// The pixel data bytes a block's header promises that its buffer really holds.
std::size_t dataBytes(std::span<const std::uint8_t> block) {
  if (block.size() < kHeaderBytes) return 0;
  const std::size_t promised = blockBytes(blockWidth(block), blockHeight(block));
  return std::min(promised, block.size()) - kHeaderBytes;
}

// Copies `count` bytes' worth of row bits that start `shift` bits into `src`
// (shift 2, 4 or 6), packed from the top of `dst`. `available` bytes of the
// screen row are readable from `src`; bits beyond them come in as 0.
void captureShifted(const std::uint8_t* src, std::uint8_t* dst, std::size_t count,
                    std::size_t available, int shift) {
  std::size_t i = 0;
  for (; i + 8 < available && i + 8 <= count; i += 8) {
    storeBigEndian(dst + i, (loadBigEndian(src + i) << shift) | (src[i + 8] >> (8 - shift)));
  }
  for (; i < count; ++i) {
    const int next = i + 1 < available ? src[i + 1] : 0;
    dst[i] = static_cast<std::uint8_t>((src[i] << shift) | (next >> (8 - shift)));
  }
}

struct XorAction {
  static std::uint8_t apply(std::uint8_t d, std::uint8_t s) { return d ^ s; }
};
struct CopyAction {
  static std::uint8_t apply(std::uint8_t, std::uint8_t s) { return s; }
};
struct CopyInvertedAction {
  static std::uint8_t apply(std::uint8_t, std::uint8_t s) { return static_cast<std::uint8_t>(~s); }
};
struct OrAction {
  static std::uint8_t apply(std::uint8_t d, std::uint8_t s) { return d | s; }
};
struct AndAction {
  static std::uint8_t apply(std::uint8_t d, std::uint8_t s) { return d & s; }
};

// Combines only the screen bits under `mask`.
template <typename Action>
void blend(std::uint8_t& d, std::uint8_t s, std::uint8_t mask) {
  d = static_cast<std::uint8_t>(d ^ ((Action::apply(d, s) ^ d) & mask));
}

// Where one paste writes: the screen bytes of each row it touches and the
// masks of the pixels it owns in the first and last of them.
struct PastePlace {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::size_t firstByte = 0;
  std::size_t screenBytes = 0;  // touched in each row
  std::size_t blockRowBytes = 0;
  int shift = 0;  // bits from a screen byte's top to the block's first pixel
  std::uint8_t headMask = 0;
  std::uint8_t tailMask = 0;
};

PastePlace placeFor(int x, int y, int width, int height) {
  PastePlace p;
  p.x = x;
  p.y = y;
  p.width = width;
  p.height = height;
  p.firstByte = static_cast<std::size_t>(x / 4);
  p.screenBytes = static_cast<std::size_t>((x + width - 1) / 4) - p.firstByte + 1;
  p.blockRowBytes = rowBytes(width);
  p.shift = 2 * (x % 4);
  p.headMask = static_cast<std::uint8_t>(0xFF >> p.shift);
  p.tailMask = static_cast<std::uint8_t>(0xFF << (6 - 2 * ((x + width - 1) % 4)));
  return p;
}

// A block row that starts on a byte boundary: byte for byte, whole bytes in
// a loop the compiler can vectorise.
template <typename Action>
void pasteAlignedRow(std::uint8_t* dst, const std::uint8_t* src, const PastePlace& p) {
  const std::size_t last = p.screenBytes - 1;
  for (std::size_t i = 0; i < last; ++i) dst[i] = Action::apply(dst[i], src[i]);
  blend<Action>(dst[last], src[last], p.tailMask);
}

// A block row that starts inside a byte: each screen byte takes the end of
// one block byte and the start of the next.
template <typename Action>
void pasteShiftedRow(std::uint8_t* dst, const std::uint8_t* src, const PastePlace& p) {
  const int shift = p.shift;
  const std::size_t last = p.screenBytes - 1;
  auto sourceAt = [&](std::size_t i) {  // the block bits that land on screen byte i
    const int high = i > 0 ? src[i - 1] << (8 - shift) : 0;
    const int low = i < p.blockRowBytes ? src[i] >> shift : 0;
    return static_cast<std::uint8_t>(high | low);
  };
  if (last == 0) {
    blend<Action>(dst[0], sourceAt(0), p.headMask & p.tailMask);
    return;
  }
  blend<Action>(dst[0], sourceAt(0), p.headMask);
  for (std::size_t i = 1; i < last; ++i) {
    dst[i] = Action::apply(
        dst[i], static_cast<std::uint8_t>((src[i - 1] << (8 - shift)) | (src[i] >> shift)));
  }
  blend<Action>(dst[last], sourceAt(last), p.tailMask);
}

template <typename Action>
void pasteRows(ScreenMemory& screen, std::span<const std::uint8_t> block, const PastePlace& p) {
  const std::uint8_t* rows = block.data() + kHeaderBytes;
  for (int r = 0; r < p.height; ++r) {
    std::uint8_t* dst = screen.data() + rowOffset(p.y + r) + p.firstByte;
    const std::uint8_t* src = rows + static_cast<std::size_t>(r) * p.blockRowBytes;
    if (p.shift == 0) {
      pasteAlignedRow<Action>(dst, src, p);
    } else {
      pasteShiftedRow<Action>(dst, src, p);
    }
  }
}

}  // namespace

int blockWidth(std::span<const std::uint8_t> block) {
  return block.size() < kHeaderBytes ? 0 : readWord(block, 0) / 2;
}

int blockHeight(std::span<const std::uint8_t> block) {
  return block.size() < kHeaderBytes ? 0 : readWord(block, 2);
}

void captureBlock(Machine& m, int x1, int y1, int x2, int y2, std::span<std::uint8_t> buffer) {
  const int left = std::min(x1, x2);
  const int right = std::max(x1, x2);
  const int top = std::min(y1, y2);
  const int bottom = std::max(y1, y2);
  if (!onScreen(left, top) || !onScreen(right, bottom)) {
    illegalCall("capture of " + corners(x1, y1, x2, y2) + ", not on the screen");
  }
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  const std::size_t needed = blockBytes(width, height);
  if (needed > buffer.size()) {
    illegalCall("capture of " + corners(x1, y1, x2, y2) + " needs " + std::to_string(needed) +
                " bytes, the buffer holds " + std::to_string(buffer.size()));
  }
  writeWord(buffer, 0, 2 * width);
  writeWord(buffer, 2, height);
  const std::size_t count = rowBytes(width);
  const auto firstByte = static_cast<std::size_t>(left / 4);
  const int shift = 2 * (left % 4);
  for (int r = 0; r < height; ++r) {
    const std::uint8_t* src = m.screen.data() + rowOffset(top + r) + firstByte;
    std::uint8_t* dst = buffer.data() + kHeaderBytes + static_cast<std::size_t>(r) * count;
    if (shift == 0) {
      std::memcpy(dst, src, count);
    } else {
      captureShifted(src, dst, count, kBytesPerRow - firstByte, shift);
    }
    dst[count - 1] &= lastByteMask(width);
  }
  charge(m, static_cast<VirtualNs>(width) * height * cost::kBlockPixel);
}

void pasteBlock(Machine& m, int x, int y, std::span<const std::uint8_t> block, PasteAction action) {
  if (block.size() < kHeaderBytes) illegalCall("paste of a block without a header");
  const int width = blockWidth(block);
  const int height = blockHeight(block);
  if (blockBytes(width, height) > block.size()) {
    illegalCall("paste of a " + std::to_string(width) + " x " + std::to_string(height) +
                " block from a buffer of " + std::to_string(block.size()) + " bytes");
  }
  if (x < 0 || y < 0 || std::int64_t{x} + width > kScreenWidth ||
      std::int64_t{y} + height > kScreenHeight) {
    illegalCall("paste of a " + std::to_string(width) + " x " + std::to_string(height) +
                " block at (" + std::to_string(x) + "," + std::to_string(y) +
                "), not on the screen");
  }
  if (width == 0 || height == 0) return;
  const PastePlace place = placeFor(x, y, width, height);
  switch (action) {
    case PasteAction::Xor: pasteRows<XorAction>(m.screen, block, place); break;
    case PasteAction::Copy: pasteRows<CopyAction>(m.screen, block, place); break;
    case PasteAction::CopyInverted: pasteRows<CopyInvertedAction>(m.screen, block, place); break;
    case PasteAction::Or: pasteRows<OrAction>(m.screen, block, place); break;
    case PasteAction::And: pasteRows<AndAction>(m.screen, block, place); break;
  }
  charge(m, static_cast<VirtualNs>(width) * height * cost::kBlockPixel);
}

void invertBlockPixels(std::span<std::uint8_t> block) {
  if (block.size() < kHeaderBytes) return;
  for (std::uint8_t& byte : block.subspan(kHeaderBytes, dataBytes(block))) {
    byte = static_cast<std::uint8_t>(~byte);
  }
}

void recolourBlock(std::span<std::uint8_t> block, int colour) {
  if (block.size() < kHeaderBytes) return;
  const std::uint8_t mask = colourByte(colour);
  for (std::uint8_t& byte : block.subspan(kHeaderBytes, dataBytes(block))) byte &= mask;
}

void copyBlockPixels(std::span<const std::uint8_t> from, std::span<std::uint8_t> to) {
  if (to.size() < kHeaderBytes) return;
  const std::size_t count = std::min(dataBytes(from), to.size() - kHeaderBytes);
  std::memcpy(to.data() + kHeaderBytes, from.data() + kHeaderBytes, count);
}

}  // namespace cw
