#include "platform/blocks.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <sstream>
#include <type_traits>

#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#endif

#include "platform/errors.hpp"

// The combining actions take vectors of up to 64 bytes by value; they are inlined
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
// eight bytes in either byte order. `within` combines only the screen bits
// under a mask and keeps the others; written per action, it reads the
// screen bits once where it can (an exclusive-or, or or and), which lets
// the compiler keep them in a register rather than read them twice.
struct XorAction {
  template <typename T>
  __attribute__((always_inline)) static T apply(T d, T s) {
    return static_cast<T>(d ^ s);
  }
  template <typename T>
  __attribute__((always_inline)) static T within(T d, T s, T mask) {
    return static_cast<T>(d ^ (s & mask));
  }
};
struct CopyAction {
  template <typename T>
  __attribute__((always_inline)) static T apply(T, T s) {
    return s;
  }
  template <typename T>
  __attribute__((always_inline)) static T within(T d, T s, T mask) {
    return static_cast<T>(d ^ ((d ^ s) & mask));
  }
};
struct CopyInvertedAction {
  template <typename T>
  __attribute__((always_inline)) static T apply(T, T s) {
    return static_cast<T>(~s);
  }
  template <typename T>
  __attribute__((always_inline)) static T within(T d, T s, T mask) {
    // The copy's, inverted under the mask: GCC 12 splits an inversion of
    // the block bits into narrower vectors.
    return static_cast<T>(d ^ ((d ^ s) & mask) ^ mask);
  }
};
struct OrAction {
  template <typename T>
  __attribute__((always_inline)) static T apply(T d, T s) {
    return static_cast<T>(d | s);
  }
  template <typename T>
  __attribute__((always_inline)) static T within(T d, T s, T mask) {
    return static_cast<T>(d | (s & mask));
  }
};
struct AndAction {
  template <typename T>
  __attribute__((always_inline)) static T apply(T d, T s) {
    return static_cast<T>(d & s);
  }
  template <typename T>
  __attribute__((always_inline)) static T within(T d, T s, T mask) {
    return static_cast<T>(d & (s | ~mask));
  }
};

// Combines only the screen bits under `mask`.
template <typename Action>
void blend(std::uint8_t& d, std::uint8_t s, std::uint8_t mask) {
  d = Action::within(d, s, mask);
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
// processor has: on x86-64 the row loops are made for AVX-512 (x86-64-v4),
// AVX2 and the baseline, and the loader picks one when the program starts.
// (GCC only: Clang makes no clones of templates; its builds, the fuzzers',
// use the baseline.)
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__) && !defined(__clang__)
#define CW_WIDEST_VECTORS __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#define CW_AVX2_VECTORS __attribute__((target_clones("avx2", "default")))
#define CW_AVX512_VECTORS __attribute__((target("arch=x86-64-v4")))
#define CW_HAS_AVX512_PATH 1
bool hasAvx512() {
  static const bool has = __builtin_cpu_supports("x86-64-v4");
  return has;
}
#else
#define CW_WIDEST_VECTORS
#define CW_AVX2_VECTORS
#define CW_HAS_AVX512_PATH 0
#endif

template <typename Vector>
__attribute__((always_inline)) inline Vector load(const std::uint8_t* from) {
  Vector v;
  std::memcpy(&v, from, sizeof v);
  return v;
}

template <typename Vector>
__attribute__((always_inline)) inline void store(std::uint8_t* to, Vector v) {
  std::memcpy(to, &v, sizeof v);
}

using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Bytes32 = std::uint8_t __attribute__((vector_size(32)));
using Bytes64 = std::uint8_t __attribute__((vector_size(64)));  // only where AVX-512 is

template <typename Action, typename Vector>
__attribute__((always_inline)) inline void combineVector(std::uint8_t* dst,
                                                         const std::uint8_t* src) {
  store(dst, static_cast<Vector>(Action::apply(load<Vector>(dst), load<Vector>(src))));
}

// One row of the screen's 80 bytes, `Wide` (32 or 64 bytes) at a time and
// the rest in 16.
template <typename Action, typename Wide>
__attribute__((always_inline)) inline void combineRow(std::uint8_t* dst, const std::uint8_t* src) {
  static_assert(kBytesPerRow == 80);
  if constexpr (sizeof(Wide) == 64) {
    combineVector<Action, Wide>(dst, src);
  } else {
    combineVector<Action, Wide>(dst, src);
    combineVector<Action, Wide>(dst + 32, src + 32);
  }
  combineVector<Action, Bytes16>(dst + 64, src + 64);
}

// Full-width rows (the menu, the pad, a whole-screen capture). The screen's
// rows of one parity lie one after another, so the rows go in two runs:
// those in the first row's bank, then the others.
template <typename Action, bool kToScreen, typename Wide, typename BlockByte>
__attribute__((always_inline)) inline void fullRowsOf(std::uint8_t* screen, BlockByte* rows, int y,
                                                      int height) {
  for (int first = 0; first < 2 && first < height; ++first) {
    std::uint8_t* onScreen = screen + rowOffset(y + first);
    BlockByte* inBlock = rows + static_cast<std::size_t>(first) * kBytesPerRow;
    for (int r = first; r < height; r += 2) {
      if constexpr (kToScreen) {
        combineRow<Action, Wide>(onScreen, inBlock);
      } else {
        combineRow<Action, Wide>(inBlock, onScreen);
      }
      onScreen += kBytesPerRow;
      inBlock += 2 * kBytesPerRow;
    }
  }
}

template <typename Action, bool kToScreen, typename BlockByte>
CW_AVX2_VECTORS void fullRowsAvx2(std::uint8_t* screen, BlockByte* rows, int y, int height) {
  fullRowsOf<Action, kToScreen, Bytes32>(screen, rows, y, height);
}

#if CW_HAS_AVX512_PATH
template <typename Action, bool kToScreen, typename BlockByte>
CW_AVX512_VECTORS void fullRowsAvx512(std::uint8_t* screen, BlockByte* rows, int y, int height) {
  fullRowsOf<Action, kToScreen, Bytes64>(screen, rows, y, height);
}

#pragma GCC push_options
#pragma GCC target("arch=x86-64-v4")
// GCC 12's own insert of 256 bits names a value it leaves undefined on
// purpose, and then warns of it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

constexpr std::ptrdiff_t kRunRow = kBytesPerRow;

// A full-width paste goes along each bank's run of screen rows in aligned
// 64-byte pieces rather than row by row: a row's 80 bytes would take a
// 64-byte and a 16-byte store, and three rows in four would cross a cache
// line, which costs two stores. Most pieces hold the end of one row and the
// start of the next, whose block bytes lie a row further on (the other
// bank's row lies between them in the block), so they are read in two
// parts. Reads are what the paste waits on, so four rows (five pieces) go
// together, each part read no wider than it is. The run's first and last
// pieces are masked, reading and writing nothing outside the run.
class RunWalk {
 public:
  RunWalk(std::uint8_t* run, const std::uint8_t* block, int rows)
      : start_(reinterpret_cast<std::uintptr_t>(run)),
        block_(reinterpret_cast<std::uintptr_t>(block)),
        length_(static_cast<std::ptrdiff_t>(rows) * kRunRow),
        t_(-static_cast<std::ptrdiff_t>(start_ & 63)) {}

  bool beforeRun() const { return t_ < 0; }
  bool wholePieceLeft() const { return t_ + 64 <= length_; }
  bool fourRowsLeft() const { return t_ + 4 * kRunRow <= length_; }
  bool anyLeft() const { return t_ < length_; }
  bool atRowStart() const { return t_ == rowEnd_ - kRunRow; }

  std::uint8_t* screen() const { return reinterpret_cast<std::uint8_t*>(start_ + t_); }
  // Where lane 0's block byte lies, taking it to be in the same row as the
  // lane the piece starts in.
  const std::uint8_t* block() const {
    return reinterpret_cast<const std::uint8_t*>(block_ + t_ + passed_);
  }
  // The lane the next row starts at (64 or more: none in this piece).
  std::ptrdiff_t nextRowLane() const { return rowEnd_ < length_ ? rowEnd_ - t_ : 64; }
  __mmask64 inRun() const { return lanesFrom(-t_) & ~lanesFrom(length_ - t_); }

  void nextPiece() {
    if (rowEnd_ - t_ <= 64) {
      rowEnd_ += kRunRow;
      passed_ += kRunRow;
    }
    t_ += 64;
  }
  void nextFourRows() {
    t_ += 4 * kRunRow;
    rowEnd_ += 4 * kRunRow;
    passed_ += 4 * kRunRow;
  }

  // The lanes from `from` (0..64) up.
  static __mmask64 lanesFrom(std::ptrdiff_t from) {
    if (from >= 64) return 0;
    return from <= 0 ? ~__mmask64{0} : ~__mmask64{0} << from;
  }

 private:
  std::uintptr_t start_;
  std::uintptr_t block_;
  std::ptrdiff_t length_;
  std::ptrdiff_t t_;                 // the run byte at lane 0 (below 0 in a piece before the run)
  std::ptrdiff_t rowEnd_ = kRunRow;  // the run byte after lane 0's row
  std::uintptr_t passed_ = 0;        // block bytes of the other bank's rows passed
};

template <typename Action>
__attribute__((always_inline)) inline void combineAt(std::uint8_t* screen, __m512i bits) {
  _mm512_store_si512(screen, Action::apply(_mm512_load_si512(screen), bits));
}

// 64 block bytes from `at`, from lane `next` on from a row further on.
__attribute__((always_inline)) inline __m512i twoRowsAt(const std::uint8_t* at,
                                                        std::ptrdiff_t next) {
  const __m512i bits = _mm512_loadu_si512(at);
  if (next >= 64) return bits;
  return _mm512_mask_blend_epi8(RunWalk::lanesFrom(next), bits, _mm512_loadu_si512(at + kRunRow));
}

template <typename Action>
void pastePiece(const RunWalk& w) {
  combineAt<Action>(w.screen(), twoRowsAt(w.block(), w.nextRowLane()));
}

template <typename Action>
void pasteMaskedPiece(const RunWalk& w) {
  const __mmask64 inRun = w.inRun();
  const __mmask64 next = RunWalk::lanesFrom(w.nextRowLane());
  __m512i bits = _mm512_maskz_loadu_epi8(inRun & ~next, w.block());
  bits = _mm512_mask_loadu_epi8(bits, inRun & next, w.block() + kRunRow);
  const __m512i old = _mm512_maskz_loadu_epi8(inRun, w.screen());
  _mm512_mask_storeu_epi8(w.screen(), inRun, Action::apply(old, bits));
}

__attribute__((always_inline)) inline __m128i bytes16(const std::uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}
__attribute__((always_inline)) inline __m256i bytes32(const std::uint8_t* at) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

// Four rows from a row start: the run's 320 bytes take 80 from each of
// block rows 0, 2, 4 and 6 from `b`, the pieces' parts 64, 16 + 48, 32 + 32,
// 48 + 16 and 64 bytes.
template <typename Action>
void pasteFourRows(std::uint8_t* screen, const std::uint8_t* b) {
  const __m512i p0 = _mm512_loadu_si512(b);
  const __m512i p1 = _mm512_inserti32x4(_mm512_loadu_si512(b + 144), bytes16(b + 64), 0);
  const __m512i p2 =
      _mm512_inserti64x4(_mm512_zextsi256_si512(bytes32(b + 208)), bytes32(b + 320), 1);
  const __m512i p3 = _mm512_inserti32x4(_mm512_loadu_si512(b + 352), bytes16(b + 480), 3);
  const __m512i p4 = _mm512_loadu_si512(b + 496);
  combineAt<Action>(screen, p0);
  combineAt<Action>(screen + 64, p1);
  combineAt<Action>(screen + 128, p2);
  combineAt<Action>(screen + 192, p3);
  combineAt<Action>(screen + 256, p4);
}

// Pastes `rows` block rows from `block`, each two rows after the one before,
// onto the screen rows lying one after another from `run`.
template <typename Action>
void pasteRunAvx512(std::uint8_t* run, const std::uint8_t* block, int rows) {
  RunWalk w(run, block, rows);
  if (w.beforeRun() && w.anyLeft()) {
    pasteMaskedPiece<Action>(w);
    w.nextPiece();
  }
  // A row starts at a piece's start at most three rows in: the rows are 80
  // bytes and the run starts on a 16-byte boundary.
  while (w.wholePieceLeft() && !w.atRowStart()) {
    pastePiece<Action>(w);
    w.nextPiece();
  }
  for (; w.fourRowsLeft() && w.atRowStart(); w.nextFourRows()) {
    pasteFourRows<Action>(w.screen(), w.block());
  }
  for (; w.wholePieceLeft(); w.nextPiece()) pastePiece<Action>(w);
  if (w.anyLeft()) pasteMaskedPiece<Action>(w);
}

template <typename Action>
void pasteFullRowsAvx512(std::uint8_t* screen, const std::uint8_t* rows, int y, int height) {
  for (int first = 0; first < 2 && first < height; ++first) {
    pasteRunAvx512<Action>(screen + rowOffset(y + first),
                           rows + static_cast<std::size_t>(first) * kRunRow,
                           (height - first + 1) / 2);
  }
}
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

// Pastes go along the screen's memory where the processor has AVX-512; the
// captures, row by row.
template <typename Action, bool kToScreen, typename BlockByte>
void fullRows(std::uint8_t* screen, BlockByte* rows, int y, int height) {
#if CW_HAS_AVX512_PATH
  if (hasAvx512()) {
    if constexpr (kToScreen) {
      pasteFullRowsAvx512<Action>(screen, rows, y, height);
    } else {
      fullRowsAvx512<Action, kToScreen>(screen, rows, y, height);
    }
    return;
  }
#endif
  fullRowsAvx2<Action, kToScreen>(screen, rows, y, height);
}

// Calls row(screenRow, blockRow) for `height` rows from row y: as in
// fullRows, those in the first row's bank, then the others, so that the
// screen rows are a step of one row's bytes apart. `screen` points at byte
// x / 4 of screen row 0.
template <typename ScreenByte, typename BlockByte, typename Row>
__attribute__((always_inline)) inline void forEachRow(ScreenByte* screen, BlockByte* rows,
                                                      std::size_t rowBytes, int y, int height,
                                                      Row row) {
  for (int first = 0; first < 2 && first < height; ++first) {
    ScreenByte* onScreen = screen + rowOffset(y + first);
    BlockByte* inBlock = rows + static_cast<std::size_t>(first) * rowBytes;
    for (int r = first; r < height; r += 2) {
      row(onScreen, inBlock);
      onScreen += kBytesPerRow;
      inBlock += 2 * rowBytes;
    }
  }
}

// Parts of rows go in 64-bit words, one at a time or two, four or eight to
// a vector (eight: two or four vectors where the processor's are narrower).
using Words16 = std::uint64_t __attribute__((vector_size(16)));
using Words32 = std::uint64_t __attribute__((vector_size(32)));
using Words64 = std::uint64_t __attribute__((vector_size(64)));

// How a row of n bytes goes: a byte at a time (under 8), as two words that
// may overlap (under 16), or in vectors, the first of 16 bytes (under 32),
// of 32 (under 64) or of 64. Chosen once for all the rows of a block.
enum class RowShape { kBytes, kWords, kVectors16, kVectors32, kVectors64 };

RowShape shapeFor(std::size_t n) {
  if (n < 8) return RowShape::kBytes;
  if (n < 16) return RowShape::kWords;
  if (n < 32) return RowShape::kVectors16;
  return n < 64 ? RowShape::kVectors32 : RowShape::kVectors64;
}

// Calls `rows` with the shape as a constant, so that each shape's row loop
// is made apart from the others.
template <typename Rows>
__attribute__((always_inline)) inline void withShape(RowShape shape, Rows rows) {
  switch (shape) {
    case RowShape::kBytes: rows(std::integral_constant<RowShape, RowShape::kBytes>{}); break;
    case RowShape::kWords: rows(std::integral_constant<RowShape, RowShape::kWords>{}); break;
    case RowShape::kVectors16:
      rows(std::integral_constant<RowShape, RowShape::kVectors16>{});
      break;
    case RowShape::kVectors32:
      rows(std::integral_constant<RowShape, RowShape::kVectors32>{});
      break;
    case RowShape::kVectors64:
      rows(std::integral_constant<RowShape, RowShape::kVectors64>{});
      break;
  }
}

// Byte by byte, (a << kUp) | (b >> (8 - kUp)): byte a moved up kUp bits and
// filled from the top of byte b, the step of a row that starts inside a
// byte. The processor shifts no single bytes, so whole words shift and the
// masks drop the bits that crossed into a neighbouring byte; which way round
// the bytes lie in a word then does not matter.
template <int kUp, typename Vector>
__attribute__((always_inline)) inline Vector joinBytes(Vector a, Vector b) {
  constexpr std::uint64_t kUpper = 0x0101010101010101ULL * ((0xFFU << kUp) & 0xFFU);
  return static_cast<Vector>(((a << kUp) & kUpper) | ((b >> (8 - kUp)) & ~kUpper));
}

// The bits of a row's screen bytes that one paste owns (all but those left
// of the block in its first byte and right of it in its last), as the first
// and the last vector of a row of `n` bytes cover them, in each width a row
// may begin or end with. A capture's last vector keeps its block row's
// pixel bits the same way.
struct RowEdges {
  Words64 head64{};
  Words32 head32{};
  Words16 head16{};
  Words16 tail16{};
  std::uint64_t head8 = 0;
  std::uint64_t tail8 = 0;
};

RowEdges edgesFor(std::size_t n, std::uint8_t headMask, std::uint8_t tailMask) {
  std::array<std::uint8_t, kBytesPerRow> owned;
  owned.fill(0xFF);
  owned[0] &= headMask;
  owned[n - 1] &= tailMask;
  RowEdges e;
  if (n >= 64) e.head64 = load<Words64>(owned.data());
  if (n >= 32) e.head32 = load<Words32>(owned.data());
  if (n >= 16) {
    e.head16 = load<Words16>(owned.data());
    e.tail16 = load<Words16>(owned.data() + n - 16);
  }
  if (n >= 8) {
    e.head8 = load<std::uint64_t>(owned.data());
    e.tail8 = load<std::uint64_t>(owned.data() + n - 8);
  }
  return e;
}

// Combines screen bytes dst[0..n), n at least 8, with the block bits that
// `source(j, Vector)` gives for bytes j.., a vector at a time, in the first
// and last vectors only the bits `edges` owns. A row that is no whole
// number of vectors ends with one that reaches back over bytes already
// combined: it is worked out from the screen bytes as they were before the
// row began (an exclusive-or done twice would undo itself) and stored last,
// and its screen bytes are read before the row stores anything (reading
// bytes just stored, partly, stalls the processor).
template <typename Action, RowShape kShape, typename Source>
__attribute__((always_inline)) inline void combineOwnedBytes(std::uint8_t* dst, std::size_t n,
                                                             const RowEdges& edges, Source source) {
  auto combined = [&](auto vector, std::size_t j) __attribute__((always_inline)) {
    using Vector = decltype(vector);
    return static_cast<Vector>(Action::apply(load<Vector>(dst + j), source(j, vector)));
  };
  auto owned = [&](auto vector, std::size_t j, decltype(vector) mask)
      __attribute__((always_inline)) {
    using Vector = decltype(vector);
    return Action::within(load<Vector>(dst + j), source(j, vector), mask);
  };
  if constexpr (kShape == RowShape::kWords) {
    const std::uint64_t tail = owned(std::uint64_t{}, n - 8, edges.tail8);
    store(dst, owned(std::uint64_t{}, 0, edges.head8));
    store(dst + n - 8, tail);
  } else {
    const std::size_t tailAt = n - 16;
    const Words16 tail = owned(Words16{}, tailAt, edges.tail16);
    std::size_t j = 16;
    if constexpr (kShape == RowShape::kVectors64) {
      store(dst, owned(Words64{}, 0, edges.head64));
      j = 64;
      for (; j < tailAt && j + 64 <= n; j += 64) store(dst + j, combined(Words64{}, j));
      if (j < tailAt && j + 32 <= n) {
        store(dst + j, combined(Words32{}, j));
        j += 32;
      }
      if (j < tailAt) store(dst + j, combined(Words16{}, j));
    } else if constexpr (kShape == RowShape::kVectors32) {
      store(dst, owned(Words32{}, 0, edges.head32));
      j = 32;
      for (; j < tailAt && j + 32 <= n; j += 32) store(dst + j, combined(Words32{}, j));
      if (j < tailAt) store(dst + j, combined(Words16{}, j));
    } else {
      store(dst, owned(Words16{}, 0, edges.head16));
    }
    store(dst + tailAt, tail);
  }
}

// The block bits that land on screen bytes j.. of a row pasted `kShift`
// bits into a byte: each takes the end of block byte j - 1 and the start of
// block byte j; or, on a byte boundary, block byte j itself.
template <int kShift, typename Vector>
__attribute__((always_inline)) inline Vector blockBitsAt(const std::uint8_t* src, std::size_t j) {
  if constexpr (kShift == 0) {
    return load<Vector>(src + j);
  } else {
    return joinBytes<8 - kShift>(load<Vector>(src + j - 1), load<Vector>(src + j));
  }
}

// A row of fewer than 8 screen bytes, a byte at a time, reading only the
// block row's own bytes.
template <typename Action, int kShift>
__attribute__((always_inline)) inline void pasteFewBytes(std::uint8_t* dst, const std::uint8_t* src,
                                                         const PastePlace& p) {
  const std::size_t last = p.screenBytes - 1;
  for (std::size_t i = 0; i <= last; ++i) {
    const int high = i > 0 ? src[i - 1] << (8 - kShift) : 0;
    const int low = i < p.blockRowBytes ? src[i] >> kShift : 0;
    const int mask = (i == 0 ? p.headMask : 0xFF) & (i == last ? p.tailMask : 0xFF);
    blend<Action>(dst[i], static_cast<std::uint8_t>(high | low), static_cast<std::uint8_t>(mask));
  }
}

// A shifted row reads the block byte before it (the header's last byte for
// the first row), whose bits the head mask drops, and its last screen byte
// may take its low bits from the byte after the row, which the tail mask
// drops: for the block's last row that byte can lie past the buffer
// (`readable` bytes from `rows`), and that row goes from a copy.
template <typename Action, int kShift, RowShape kShape>
__attribute__((always_inline)) inline void pasteShapedRows(std::uint8_t* screen,
                                                           const std::uint8_t* rows,
                                                           std::size_t readable,
                                                           const PastePlace& p) {
  const std::size_t n = p.screenBytes;
  const RowEdges edges = edgesFor(n, p.headMask, p.tailMask);
  auto pasteRow = [&](std::uint8_t * dst, const std::uint8_t* src) __attribute__((always_inline)) {
    combineOwnedBytes<Action, kShape>(
        dst, n, edges, [src](std::size_t j, auto vector) __attribute__((always_inline)) {
          return blockBitsAt<kShift, decltype(vector)>(src, j);
        });
  };
  const int last = p.height - 1;
  const bool lastReadsPast = static_cast<std::size_t>(last) * p.blockRowBytes + n > readable;
  std::uint8_t* const start = screen + p.firstByte;
  forEachRow(start, rows, p.blockRowBytes, p.y, lastReadsPast ? last : p.height, pasteRow);
  if (lastReadsPast) {
    std::array<std::uint8_t, kBytesPerRow + 1> copy{};
    std::memcpy(copy.data() + 1, rows + static_cast<std::size_t>(last) * p.blockRowBytes,
                p.blockRowBytes);
    pasteRow(start + rowOffset(p.y + last), copy.data() + 1);
  }
}

template <typename Action, int kShift>
CW_WIDEST_VECTORS void pasteRows(std::uint8_t* screen, const std::uint8_t* rows,
                                 std::size_t readable, const PastePlace& place) {
  const PastePlace p = place;  // a copy the row stores cannot alias
  withShape(
      shapeFor(p.screenBytes), [&](auto shape) __attribute__((always_inline)) {
        if constexpr (shape == RowShape::kBytes) {
          forEachRow(screen + p.firstByte, rows, p.blockRowBytes, p.y, p.height,
                     [&p](std::uint8_t* dst, const std::uint8_t* src) {
                       pasteFewBytes<Action, kShift>(dst, src, p);
                     });
        } else {
          pasteShapedRows<Action, kShift, shape>(screen, rows, readable, p);
        }
      });
}

template <typename Action>
void pasteBlockRows(ScreenMemory& screen, std::span<const std::uint8_t> block,
                    const PastePlace& p) {
  const std::uint8_t* rows = block.data() + kHeaderBytes;
  const std::size_t readable = block.size() - kHeaderBytes;
  std::uint8_t* out = screen.data();
  if (p.width == kScreenWidth) {
    fullRows<Action, true>(out, rows, p.y, p.height);
    return;
  }
  switch (p.shift) {
    case 0: pasteRows<Action, 0>(out, rows, readable, p); break;
    case 2: pasteRows<Action, 2>(out, rows, readable, p); break;
    case 4: pasteRows<Action, 4>(out, rows, readable, p); break;
    default: pasteRows<Action, 6>(out, rows, readable, p); break;
  }
}

// The screen bits captured into block bytes j.. from a row that starts
// `kShift` bits into screen byte 0: the end of screen byte j and the start
// of byte j + 1.
template <int kShift, typename Vector>
__attribute__((always_inline)) inline Vector screenBitsAt(const std::uint8_t* src, std::size_t j) {
  return joinBytes<kShift>(load<Vector>(src + j), load<Vector>(src + j + 1));
}

// Copies `count` bytes' worth of row bits that start kShift bits into
// `src`, packed from the top of `dst`, the unused end bits of the last byte
// cleared. It reads the screen byte after the row's last: inside the screen
// memory even at the screen's right edge (the next row, or the unused bytes
// after each half), and there only into the end bits that are cleared. The
// last word or vector reaches back over bytes already copied and is stored
// last: masked, it makes the row's last byte.
template <int kShift, RowShape kShape>
__attribute__((always_inline)) inline void captureShiftedRow(const std::uint8_t* src,
                                                             std::uint8_t* dst, std::size_t count,
                                                             const RowEdges& edges,
                                                             std::uint8_t lastMask) {
  if constexpr (kShape == RowShape::kBytes) {
    for (std::size_t i = 0; i < count; ++i) {
      dst[i] = static_cast<std::uint8_t>((src[i] << kShift) | (src[i + 1] >> (8 - kShift)));
    }
    dst[count - 1] &= lastMask;
  } else if constexpr (kShape == RowShape::kWords) {
    const std::uint64_t tail = screenBitsAt<kShift, std::uint64_t>(src, count - 8) & edges.tail8;
    store(dst, screenBitsAt<kShift, std::uint64_t>(src, 0));
    store(dst + count - 8, tail);
  } else {
    const std::size_t tailAt = count - 16;
    std::size_t j = 0;
    if constexpr (kShape == RowShape::kVectors64) {
      for (; j < tailAt && j + 64 <= count; j += 64) {
        store(dst + j, screenBitsAt<kShift, Words64>(src, j));
      }
    }
    if constexpr (kShape == RowShape::kVectors32) {
      for (; j < tailAt && j + 32 <= count; j += 32) {
        store(dst + j, screenBitsAt<kShift, Words32>(src, j));
      }
    } else if (j < tailAt && j + 32 <= count) {
      store(dst + j, screenBitsAt<kShift, Words32>(src, j));
      j += 32;
    }
    if (j < tailAt) store(dst + j, screenBitsAt<kShift, Words16>(src, j));
    store(dst + tailAt,
          static_cast<Words16>(screenBitsAt<kShift, Words16>(src, tailAt) & edges.tail16));
  }
}

template <int kShift, RowShape kShape>
__attribute__((always_inline)) inline void captureShapedRows(const std::uint8_t* screen,
                                                             std::uint8_t* rows, int top,
                                                             int height, std::size_t count,
                                                             std::uint8_t lastMask) {
  const RowEdges edges = edgesFor(count, 0xFF, lastMask);
  forEachRow(
      screen, rows, count, top,
      height, [&](const std::uint8_t* src, std::uint8_t* dst) __attribute__((always_inline)) {
        if constexpr (kShift == 0) {
          std::memcpy(dst, src, count);
          dst[count - 1] &= lastMask;
        } else {
          captureShiftedRow<kShift, kShape>(src, dst, count, edges, lastMask);
        }
      });
}

// Rows of `count` bytes from screen byte `firstByte` of rows top.., each
// row's unused end bits cleared with `lastMask`.
template <int kShift>
CW_WIDEST_VECTORS void captureRows(const std::uint8_t* screen, std::uint8_t* rows, int top,
                                   int height, std::size_t firstByte, std::size_t count,
                                   std::uint8_t lastMask) {
  const std::uint8_t* start = screen + firstByte;
  withShape(
      kShift == 0 ? RowShape::kBytes : shapeFor(count), [&](auto shape) __attribute__((
                                                            always_inline)) {
        captureShapedRows<kShift, shape>(start, rows, top, height, count, lastMask);
      });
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
    case PasteAction::Xor: pasteBlockRows<XorAction>(m.screen, block, place); break;
    case PasteAction::Copy: pasteBlockRows<CopyAction>(m.screen, block, place); break;
    case PasteAction::CopyInverted:
      pasteBlockRows<CopyInvertedAction>(m.screen, block, place);
      break;
    case PasteAction::Or: pasteBlockRows<OrAction>(m.screen, block, place); break;
    case PasteAction::And: pasteBlockRows<AndAction>(m.screen, block, place); break;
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
