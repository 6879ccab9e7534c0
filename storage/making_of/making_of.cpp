#include "storage/making_of/making_of.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/history.hpp"

namespace cw {
namespace {

// Runs closer than this are joined: a gap costs two numbers, a few unchanged
// bytes cost less.
constexpr std::size_t kJoinGap = 4;
constexpr VirtualNs kNsPerMs = 1'000'000;
// Between two sittings (a picture saved, loaded again later), so that the
// frames stay in order and the join shows as a short pause.
constexpr std::int64_t kSittingGapMs = 1000;

void putNumber(std::vector<std::uint8_t>& out, std::size_t n) {
  while (n >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(n | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(n));
}

// A number of at most 21 bits (more than a screen's offsets need).
bool takeNumber(const std::vector<std::uint8_t>& in, std::size_t& at, std::size_t& n) {
  n = 0;
  for (int shift = 0; shift < 21; shift += 7) {
    if (at >= in.size()) return false;
    const std::uint8_t b = in[at++];
    n |= static_cast<std::size_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) return true;
  }
  return false;
}

void pushFrame(MakingOf& r, MakingOfFrame frame) {
  r.changeBytes += frame.changes.size();
  r.frames.push_back(std::move(frame));
}

std::int64_t bucketOf(const MakingOf& r, std::int64_t timeMs) { return timeMs / r.bucketMs; }

// The first byte from `i` on where the screens differ, or kScreenBytes. A
// look at the pad finds a few changed bytes among sixteen thousand, so the
// equal ones are passed eight at a time.
std::size_t firstDifference(const ScreenMemory& a, const ScreenMemory& b, std::size_t i) {
  for (; i + 8 <= kScreenBytes; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) break;
  }
  while (i < kScreenBytes && a[i] == b[i]) ++i;
  return i;
}

}  // namespace

std::string makingOfName(std::string_view pictureName) {
  std::string_view base = pictureName.substr(0, pictureName.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  return std::string(base) + std::string(kMakingOfEnding);
}

// The history moves a drawing's making-of with it under this ending.
static_assert(kKeptBeside[0] == kMakingOfEnding);

std::vector<std::uint8_t> screenChanges(const ScreenMemory& from, const ScreenMemory& to) {
  std::vector<std::uint8_t> out;
  std::size_t end = 0;  // of the run before
  std::size_t i = 0;
  while ((i = firstDifference(from, to, i)) < kScreenBytes) {
    std::size_t last = i;  // the last differing byte of this run
    for (std::size_t j = i + 1; j < kScreenBytes && j <= last + kJoinGap; ++j) {
      if (from[j] != to[j]) last = j;
    }
    putNumber(out, i - end);
    putNumber(out, last + 1 - i);
    out.insert(out.end(), to.begin() + static_cast<std::ptrdiff_t>(i),
               to.begin() + static_cast<std::ptrdiff_t>(last + 1));
    end = last + 1;
    i = end;
  }
  return out;
}

bool applyChanges(ScreenMemory& screen, const std::vector<std::uint8_t>& changes) {
  std::size_t at = 0;
  std::size_t end = 0;
  while (at < changes.size()) {
    std::size_t gap = 0, length = 0;
    if (!takeNumber(changes, at, gap) || !takeNumber(changes, at, length)) return false;
    if (length == 0 || gap > kScreenBytes - end || length > kScreenBytes - end - gap) return false;
    if (length > changes.size() - at) return false;
    std::copy_n(changes.begin() + static_cast<std::ptrdiff_t>(at), length,
                screen.begin() + static_cast<std::ptrdiff_t>(end + gap));
    at += length;
    end += gap + length;
  }
  return true;
}

void startMakingOf(MakingOf& r, const ScreenMemory& pad, VirtualNs now) {
  r = MakingOf{};
  r.origin = now;
  r.nextSample = now;
  pushFrame(r, {0, screenChanges(ScreenMemory{}, pad)});
  r.shown = pad;
}

void recordPad(MakingOf& r, const ScreenMemory& pad, VirtualNs now) {
  if (r.frames.empty()) pushFrame(r, {0, {}});  // the blank pad the program starts with
  if (pad == r.shown) return;
  const std::int64_t timeMs =
      std::max<std::int64_t>((now - r.origin) / kNsPerMs, r.frames.back().timeMs);
  // The first frame stays the pad the drawing started from.
  if (r.frames.size() > 1 && bucketOf(r, timeMs) == bucketOf(r, r.frames.back().timeMs)) {
    MakingOfFrame& last = r.frames.back();
    r.changeBytes -= last.changes.size();
    last = {timeMs, screenChanges(r.beforeLast, pad)};
    r.changeBytes += last.changes.size();
  } else {
    r.beforeLast = r.shown;
    pushFrame(r, {timeMs, screenChanges(r.shown, pad)});
  }
  r.shown = pad;
  while ((r.changeBytes > kMostChangeBytes || r.frames.size() > kMostFrames) &&
         r.frames.size() > 2) {
    thinMakingOf(r);
  }
}

void continueMakingOf(MakingOf& r, MakingOf earlier, VirtualNs now) {
  r = std::move(earlier);
  if (r.frames.empty()) pushFrame(r, {0, {}});
  r.changeBytes = 0;
  for (const MakingOfFrame& f : r.frames) r.changeBytes += f.changes.size();
  const std::int64_t resumeMs = r.frames.back().timeMs + kSittingGapMs;
  r.origin = now - resumeMs * kNsPerMs;
  r.nextSample = now;
  // The last frame is done with: the next change starts a frame of its own.
  r.beforeLast = r.shown;
  const std::int64_t lastBucket = bucketOf(r, r.frames.back().timeMs);
  if (bucketOf(r, resumeMs) == lastBucket) r.origin -= r.bucketMs * kNsPerMs;
}

void thinMakingOf(MakingOf& r) {
  r.bucketMs *= 2;
  std::vector<MakingOfFrame> frames = std::move(r.frames);
  r.frames.clear();
  r.changeBytes = 0;
  ScreenMemory playing{};
  ScreenMemory kept{};  // the pad after the last frame kept
  for (std::size_t i = 0; i < frames.size(); ++i) {
    applyChanges(playing, frames[i].changes);
    // A frame is kept when it is the first, the last, or the last of its bucket.
    const bool lastOfBucket = i + 1 == frames.size() ||
                              bucketOf(r, frames[i + 1].timeMs) != bucketOf(r, frames[i].timeMs);
    if (i != 0 && !lastOfBucket) continue;
    if (i + 1 == frames.size()) r.beforeLast = kept;
    pushFrame(r, {frames[i].timeMs, screenChanges(kept, playing)});
    kept = playing;
  }
  if (r.frames.size() == 1) r.beforeLast = ScreenMemory{};
}

namespace {

// The last frame after which the pad shows the picture, if any.
std::optional<std::size_t> lastFrameShowing(const MakingOf& r, const ScreenMemory& picture) {
  std::optional<std::size_t> last;
  playMakingOf(r.frames, [&](std::size_t i, const ScreenMemory& s) {
    if (s == picture) last = i;
  });
  return last;
}

}  // namespace

bool cutMakingOfAt(MakingOf& r, const ScreenMemory& picture) {
  const std::optional<std::size_t> last = lastFrameShowing(r, picture);
  if (!last) return false;
  r.frames.resize(*last + 1);
  r.changeBytes = 0;
  for (const MakingOfFrame& f : r.frames) r.changeBytes += f.changes.size();
  r.beforeLast = ScreenMemory{};
  if (r.frames.size() > 1) {
    ScreenMemory before{};
    for (std::size_t i = 0; i + 1 < r.frames.size(); ++i) applyChanges(before, r.frames[i].changes);
    r.beforeLast = before;
  }
  r.shown = picture;
  return true;
}

bool makingOfPassesThrough(const MakingOf& r, const ScreenMemory& picture) {
  return lastFrameShowing(r, picture).has_value();
}

bool playMakingOf(const std::vector<MakingOfFrame>& frames,
                  const std::function<void(std::size_t, const ScreenMemory&)>& visit) {
  ScreenMemory screen{};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (!applyChanges(screen, frames[i].changes)) return false;
    visit(i, screen);
  }
  return true;
}

}  // namespace cw
