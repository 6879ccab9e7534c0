#include "platform/blocks.hpp"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <type_traits>

#include "platform/errors.hpp"

// The combining actions take 32-byte vectors by value; they are inlined
// into this file's loops, so no call ever passes one and no ABI is crossed.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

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

// The actions work bit by bit, so they apply alike to a byte or to a word of
// eight bytes in either byte order.
struct XorAction {
  template <typename T>
  __attribute__((always_inline)) static T apply(T d, T s) {
    return static_cast<T>(d ^ s);
  }
};
struct CopyAction {
  template <typename T>
  __attribute__((always_inline)) static T apply(T, T s) {
    return s;
  }
};
struct CopyInvertedAction {
  template <typename T>
  __attribute__((always_inline)) static T apply(T, T s) {
    return static_cast<T>(~s);
  }
};
struct OrAction {
  template <typename T>
  __attribute__((always_inline)) static T apply(T d, T s) {
    return static_cast<T>(d | s);
  }
};
struct AndAction {
  template <typename T>
  __attribute__((always_inline)) static T apply(T d, T s) {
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

// Whole rows go through the vector unit (GCC and Clang's vector extension:
// plain bit operations, element by element), in the widest registers the
// processor has: on x86-64 the row loops are made twice, for AVX2 and for
// the baseline, and the loader picks one when the program starts. (GCC only:
// Clang makes no clones of templates; its builds, the fuzzers', use the
// baseline.)
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__)
#define CW_WIDEST_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define CW_WIDEST_VECTORS
#endif

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Bytes32 = std::uint8_t __attribute__((vector_size(32)));

template <typename Action, typename Vector>
__attribute__((always_inline)) inline void combineVector(std::uint8_t* dst,
                                                         const std::uint8_t* src) {
  Vector d, s;
  std::memcpy(&d, dst, sizeof d);
  std::memcpy(&s, src, sizeof s);
  d = Action::apply(d, s);
  std::memcpy(dst, &d, sizeof d);
}

// One row of the screen's 80 bytes.
template <typename Action>
__attribute__((always_inline)) inline void combineRow(std::uint8_t* dst, const std::uint8_t* src) {
  static_assert(kBytesPerRow == 80);
  combineVector<Action, Bytes32>(dst, src);
  combineVector<Action, Bytes32>(dst + 32, src + 32);
  combineVector<Action, Bytes16>(dst + 64, src + 64);
}

// Vectors, and for short runs one 64-bit word with the first byte at the
// top (as the shifted rows need it: bit operations do not mind the order).
template <typename Vector>
__attribute__((always_inline)) inline Vector loadVector(const std::uint8_t* from) {
  if constexpr (std::is_same_v<Vector, std::uint64_t>) {
    return loadBigEndian(from);
  } else {
    Vector v;
    std::memcpy(&v, from, sizeof v);
    return v;
  }
}

template <typename Vector>
__attribute__((always_inline)) inline void storeVector(std::uint8_t* to, Vector v) {
  if constexpr (std::is_same_v<Vector, std::uint64_t>) {
    storeBigEndian(to, v);
  } else {
    std::memcpy(to, &v, sizeof v);
  }
}

// Combines screen bytes dst[0..n), n at least 8, with the block bits that
// `source(j, Vector)` gives for bytes j.., a vector at a time. A run that is
// no whole number of vectors ends with one that reaches back over bytes
// already combined: it is worked out from the screen bytes as they were
// before the run began (an exclusive-or done twice would undo itself), so
// it writes those bytes again unchanged, and its screen bytes are read
// before the run stores anything (reading bytes just stored, partly, stalls
// the processor).
template <typename Action, typename Source>
__attribute__((always_inline)) inline void combineRun(std::uint8_t* dst, std::size_t n,
                                                      Source source) {
  auto combined = [&](auto vector, std::size_t j) __attribute__((always_inline)) {
    using Vector = decltype(vector);
    return static_cast<Vector>(Action::apply(loadVector<Vector>(dst + j), source(j, vector)));
  };
  if (n >= 16) {
    const std::size_t tailAt = n - 16;
    const Bytes16 tail = combined(Bytes16{}, tailAt);
    std::size_t j = 0;
    for (; j + 32 <= n; j += 32) storeVector(dst + j, combined(Bytes32{}, j));
    for (; j + 16 <= n; j += 16) storeVector(dst + j, combined(Bytes16{}, j));
    if (j < n) storeVector(dst + tailAt, tail);
  } else {
    const std::uint64_t head = combined(std::uint64_t{}, 0);
    const std::uint64_t tail = combined(std::uint64_t{}, n - 8);
    storeVector(dst, head);
    storeVector(dst + n - 8, tail);
  }
}

// Whole bytes.
template <typename Action>
__attribute__((always_inline)) inline void combineBytes(std::uint8_t* dst, const std::uint8_t* src,
                                                        std::size_t count) {
  if (count < 8) {
    for (std::size_t i = 0; i < count; ++i) dst[i] = Action::apply(dst[i], src[i]);
    return;
  }
  combineRun<Action>(
      dst, count, [src](std::size_t j, auto vector) __attribute__((always_inline)) {
        return loadVector<decltype(vector)>(src + j);
      });
}

// A block row that starts on a byte boundary: byte for byte.
template <typename Action>
__attribute__((always_inline)) inline void pasteAlignedRow(std::uint8_t* dst,
                                                           const std::uint8_t* src,
                                                           const PastePlace& p) {
  const std::size_t whole = p.tailMask == 0xFF ? p.screenBytes : p.screenBytes - 1;
  combineBytes<Action>(dst, src, whole);
  if (whole < p.screenBytes) blend<Action>(dst[whole], src[whole], p.tailMask);
}

// Full-width rows (the menu, the pad, a whole-screen capture). The screen's
// rows of one parity lie one after another, so the rows go in two runs:
// those in the first row's bank, then the others.
template <typename Action, bool kToScreen, typename BlockByte>
CW_WIDEST_VECTORS void fullRows(std::uint8_t* screen, BlockByte* rows, int y, int height) {
  for (int first = 0; first < 2 && first < height; ++first) {
    std::uint8_t* onScreen = screen + rowOffset(y + first);
    BlockByte* inBlock = rows + static_cast<std::size_t>(first) * kBytesPerRow;
    for (int r = first; r < height; r += 2) {
      if constexpr (kToScreen) {
        combineRow<Action>(onScreen, inBlock);
      } else {
        combineRow<Action>(inBlock, onScreen);
      }
      onScreen += kBytesPerRow;
      inBlock += 2 * kBytesPerRow;
    }
  }
}

// The block bits that land on screen bytes i.. of a row pasted `kShift`
// bits into a byte: each takes the end of block byte i - 1 and the start of
// block byte i (`src` points at block byte i).
template <int kShift, typename Vector>
__attribute__((always_inline)) inline Vector shiftedForScreen(const std::uint8_t* src) {
  if constexpr (std::is_same_v<Vector, std::uint64_t>) {
    return (loadBigEndian(src - 1) << (8 - kShift)) | (src[7] >> kShift);
  } else {
    const auto before = loadVector<Vector>(src - 1);
    const auto at = loadVector<Vector>(src);
    return static_cast<Vector>((before << (8 - kShift)) | (at >> kShift));
  }
}

// A block row that starts inside a byte: each screen byte takes the end of
// one block byte and the start of the next.
template <typename Action, int kShift>
__attribute__((always_inline)) inline void pasteShiftedRow(std::uint8_t* dst,
                                                           const std::uint8_t* src,
                                                           const PastePlace& p) {
  const std::size_t last = p.screenBytes - 1;
  auto sourceAt = [&](std::size_t i) {  // the block bits that land on screen byte i
    const int high = i > 0 ? src[i - 1] << (8 - kShift) : 0;
    const int low = i < p.blockRowBytes ? src[i] >> kShift : 0;
    return static_cast<std::uint8_t>(high | low);
  };
  if (last == 0) {
    blend<Action>(dst[0], sourceAt(0), p.headMask & p.tailMask);
    return;
  }
  blend<Action>(dst[0], sourceAt(0), p.headMask);
  // Inner bytes a vector at a time: screen bytes i..i+n-1 take block bytes
  // i-1..i+n-1, all inside the row since i + n - 1 < last <= blockRowBytes.
  const std::size_t inner = last - 1;
  if (inner >= 8) {
    combineRun<Action>(
        dst + 1, inner, [src](std::size_t j, auto vector) __attribute__((always_inline)) {
          return shiftedForScreen<kShift, decltype(vector)>(src + 1 + j);
        });
  } else {
    for (std::size_t i = 1; i < last; ++i) {
      dst[i] = Action::apply(
          dst[i], static_cast<std::uint8_t>((src[i - 1] << (8 - kShift)) | (src[i] >> kShift)));
    }
  }
  blend<Action>(dst[last], sourceAt(last), p.tailMask);
}

template <typename Action, int kShift>
CW_WIDEST_VECTORS void pasteShiftedRows(std::uint8_t* screen, const std::uint8_t* rows,
                                        const PastePlace& place) {
  const PastePlace p = place;  // a copy the row stores cannot alias
  for (int r = 0; r < p.height; ++r) {
    pasteShiftedRow<Action, kShift>(screen + rowOffset(p.y + r) + p.firstByte,
                                    rows + static_cast<std::size_t>(r) * p.blockRowBytes, p);
  }
}

template <typename Action>
CW_WIDEST_VECTORS void pasteAlignedRows(std::uint8_t* screen, const std::uint8_t* rows,
                                        const PastePlace& place) {
  const PastePlace p = place;  // a copy the row stores cannot alias
  for (int r = 0; r < p.height; ++r) {
    pasteAlignedRow<Action>(screen + rowOffset(p.y + r) + p.firstByte,
                            rows + static_cast<std::size_t>(r) * p.blockRowBytes, p);
  }
}

template <typename Action>
void pasteRows(ScreenMemory& screen, std::span<const std::uint8_t> block, const PastePlace& p) {
  const std::uint8_t* rows = block.data() + kHeaderBytes;
  std::uint8_t* out = screen.data();
  if (p.width == kScreenWidth) {
    fullRows<Action, true>(out, rows, p.y, p.height);
    return;
  }
  switch (p.shift) {
    case 0: pasteAlignedRows<Action>(out, rows, p); break;
    case 2: pasteShiftedRows<Action, 2>(out, rows, p); break;
    case 4: pasteShiftedRows<Action, 4>(out, rows, p); break;
    default: pasteShiftedRows<Action, 6>(out, rows, p); break;
  }
}

// The screen bits of a row captured `kShift` bits into a byte, for block
// bytes i..: the end of screen byte i and the start of byte i + 1 (`src`
// points at screen byte i).
template <int kShift, typename Vector>
__attribute__((always_inline)) inline void captureShiftedVector(std::uint8_t* dst,
                                                                const std::uint8_t* src) {
  Vector at, after;
  std::memcpy(&at, src, sizeof at);
  std::memcpy(&after, src + 1, sizeof after);
  const auto packed = static_cast<Vector>((at << kShift) | (after >> (8 - kShift)));
  std::memcpy(dst, &packed, sizeof packed);
}

// Copies `count` bytes' worth of row bits that start kShift bits into
// `src`, packed from the top of `dst`. `available` bytes of the screen row
// are readable from `src`; bits beyond them come in as 0.
template <int kShift>
__attribute__((always_inline)) inline void captureShiftedRow(const std::uint8_t* src,
                                                             std::uint8_t* dst, std::size_t count,
                                                             std::size_t available) {
  // Bytes before `end` have their next screen byte readable.
  const std::size_t end = count < available ? count : available - 1;
  std::size_t i = 0;
  for (; i + 32 <= end; i += 32) captureShiftedVector<kShift, Bytes32>(dst + i, src + i);
  for (; i + 16 <= end; i += 16) captureShiftedVector<kShift, Bytes16>(dst + i, src + i);
  if (i < end && end >= 16) {  // a copy: bytes written twice come out the same
    captureShiftedVector<kShift, Bytes16>(dst + end - 16, src + end - 16);
    i = end;
  }
  for (; i < count; ++i) {
    const int next = i + 1 < available ? src[i + 1] : 0;
    dst[i] = static_cast<std::uint8_t>((src[i] << kShift) | (next >> (8 - kShift)));
  }
}

// Rows of `count` bytes from screen byte `firstByte` of rows top.., each
// row's unused end bits cleared with `lastMask`.
template <int kShift>
CW_WIDEST_VECTORS void captureRows(const std::uint8_t* screen, std::uint8_t* rows, int top,
                                   int height, std::size_t firstByte, std::size_t count,
                                   std::uint8_t lastMask) {
  for (int r = 0; r < height; ++r) {
    const std::uint8_t* src = screen + rowOffset(top + r) + firstByte;
    std::uint8_t* dst = rows + static_cast<std::size_t>(r) * count;
    if constexpr (kShift == 0) {
      std::memcpy(dst, src, count);
    } else {
      // Also for blocks 317 to 319 pixels wide from x = 1 to 3, whose rows
      // are as many bytes as the screen's but start inside its first byte.
      captureShiftedRow<kShift>(src, dst, count, kBytesPerRow - firstByte);
    }
    dst[count - 1] &= lastMask;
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
  if (width == kScreenWidth) {
    fullRows<CopyAction, false>(m.screen.data(), buffer.data() + kHeaderBytes, top, height);
    charge(m, static_cast<VirtualNs>(width) * height * cost::kBlockPixel);
    return;
  }
  const auto firstByte = static_cast<std::size_t>(left / 4);
  const std::uint8_t* screen = m.screen.data();
  std::uint8_t* rows = buffer.data() + kHeaderBytes;
  const std::uint8_t mask = lastByteMask(width);
  switch (left % 4) {
    case 0: captureRows<0>(screen, rows, top, height, firstByte, count, mask); break;
    case 1: captureRows<2>(screen, rows, top, height, firstByte, count, mask); break;
    case 2: captureRows<4>(screen, rows, top, height, firstByte, count, mask); break;
    default: captureRows<6>(screen, rows, top, height, firstByte, count, mask); break;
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
