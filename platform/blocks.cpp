#include "platform/blocks.hpp"

#include <algorithm>
#include <cstring>
#include <sstream>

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

// Builds the report with a stream: GCC 12 at -O3 warns falsely (-Wrestrict)
// on chains of std::string additions.
template <typename... Parts>
[[noreturn]] void illegalCall(const Parts&... parts) {
  std::ostringstream what;
  (what << ... << parts);
  throw FatalError{errc::kIllegalCall, what.str()};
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

// The actions work bit by bit, so they apply alike to a byte or to a word of
// eight bytes in either byte order.
struct XorAction {
  template <typename T>
  static T apply(T d, T s) {
    return static_cast<T>(d ^ s);
  }
};
struct CopyAction {
  template <typename T>
  static T apply(T, T s) {
    return s;
  }
};
struct CopyInvertedAction {
  template <typename T>
  static T apply(T, T s) {
    return static_cast<T>(~s);
  }
};
struct OrAction {
  template <typename T>
  static T apply(T d, T s) {
    return static_cast<T>(d | s);
  }
};
struct AndAction {
  template <typename T>
  static T apply(T d, T s) {
    return static_cast<T>(d & s);
  }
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

// Whole bytes, eight at a time.
template <typename Action>
void combineBytes(std::uint8_t* dst, const std::uint8_t* src, std::size_t count) {
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t d, s;
    std::memcpy(&d, dst + i, 8);
    std::memcpy(&s, src + i, 8);
    d = Action::apply(d, s);
    std::memcpy(dst + i, &d, 8);
  }
  for (; i < count; ++i) dst[i] = Action::apply(dst[i], src[i]);
}

// A block row that starts on a byte boundary: byte for byte.
template <typename Action>
void pasteAlignedRow(std::uint8_t* dst, const std::uint8_t* src, const PastePlace& p) {
  const std::size_t whole = p.tailMask == 0xFF ? p.screenBytes : p.screenBytes - 1;
  combineBytes<Action>(dst, src, whole);
  if (whole < p.screenBytes) blend<Action>(dst[whole], src[whole], p.tailMask);
}

// Full-width rows (the menu and the pad): a loop of fixed length, which the
// compiler turns into a few vector operations with no remainder.
template <typename Action>
void pasteFullRows(ScreenMemory& screen, const std::uint8_t* rows, int y, int height) {
  for (int r = 0; r < height; ++r) {
    std::uint8_t* dst = screen.data() + rowOffset(y + r);
    const std::uint8_t* src = rows + static_cast<std::size_t>(r) * kBytesPerRow;
    for (std::size_t i = 0; i < kBytesPerRow; ++i) dst[i] = Action::apply(dst[i], src[i]);
  }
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
  // Inner bytes eight at a time: screen bytes i..i+7 take block bytes i-1..i+7,
  // all inside the row since i + 7 < last <= blockRowBytes.
  std::size_t i = 1;
  for (; i + 8 <= last; i += 8) {
    const std::uint64_t s = (loadBigEndian(src + i - 1) << (8 - shift)) | (src[i + 7] >> shift);
    storeBigEndian(dst + i, Action::apply(loadBigEndian(dst + i), s));
  }
  for (; i < last; ++i) {
    dst[i] = Action::apply(
        dst[i], static_cast<std::uint8_t>((src[i - 1] << (8 - shift)) | (src[i] >> shift)));
  }
  blend<Action>(dst[last], sourceAt(last), p.tailMask);
}

template <typename Action>
void pasteRows(ScreenMemory& screen, std::span<const std::uint8_t> block, const PastePlace& p) {
  const std::uint8_t* rows = block.data() + kHeaderBytes;
  if (p.width == kScreenWidth) {
    pasteFullRows<Action>(screen, rows, p.y, p.height);
    return;
  }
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

void blankScreenBlock(std::span<std::uint8_t> buffer) {
  if (buffer.size() < kFullScreenBlockBytes) {
    illegalCall("a blank screen block needs ", kFullScreenBlockBytes, " bytes, the buffer holds ",
                buffer.size());
  }
  writeWord(buffer, 0, 2 * kScreenWidth);
  writeWord(buffer, 2, kScreenHeight);
  std::fill(buffer.begin() + kHeaderBytes, buffer.begin() + kFullScreenBlockBytes, 0);
}

void captureBlock(Machine& m, int x1, int y1, int x2, int y2, std::span<std::uint8_t> buffer) {
  const int left = std::min(x1, x2);
  const int right = std::max(x1, x2);
  const int top = std::min(y1, y2);
  const int bottom = std::max(y1, y2);
  if (!onScreen(left, top) || !onScreen(right, bottom)) {
    illegalCall("capture of (", x1, ",", y1, ")-(", x2, ",", y2, "), not on the screen");
  }
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  const std::size_t needed = blockBytes(width, height);
  if (needed > buffer.size()) {
    illegalCall("capture of (", x1, ",", y1, ")-(", x2, ",", y2, ") needs ", needed,
                " bytes, the buffer holds ", buffer.size());
  }
  writeWord(buffer, 0, 2 * width);
  writeWord(buffer, 2, height);
  const std::size_t count = rowBytes(width);
  const auto firstByte = static_cast<std::size_t>(left / 4);
  const int shift = 2 * (left % 4);
  for (int r = 0; r < height; ++r) {
    const std::uint8_t* src = m.screen.data() + rowOffset(top + r) + firstByte;
    std::uint8_t* dst = buffer.data() + kHeaderBytes + static_cast<std::size_t>(r) * count;
    if (shift != 0) {
      // Also for blocks 317 to 319 pixels wide from x = 1 to 3, whose rows
      // are as many bytes as the screen's but start inside its first byte.
      captureShifted(src, dst, count, kBytesPerRow - firstByte, shift);
    } else if (count == kBytesPerRow) {
      std::memcpy(dst, src, kBytesPerRow);  // fixed length: inlined, unlike a variable memcpy
    } else {
      std::memcpy(dst, src, count);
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
    illegalCall("paste of a ", width, " x ", height, " block from a buffer of ", block.size(),
                " bytes");
  }
  if (x < 0 || y < 0 || std::int64_t{x} + width > kScreenWidth ||
      std::int64_t{y} + height > kScreenHeight) {
    illegalCall("paste of a ", width, " x ", height, " block at (", x, ",", y,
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
  if (count == 0) return;
  std::memcpy(to.data() + kHeaderBytes, from.data() + kHeaderBytes, count);
}

}  // namespace cw
