/*
 * Turns a making-of record into the bytes of its file and back. Writing lays the record out as one
 * payload, compresses it and puts the magic and version in front; while the result is too long,
 * the record is thinned and the whole is done again. Reading undoes these steps and replays the
 * frames on a blank screen as they come. Whatever fails a check there ends in refuse, whose
 * MakingOfError goes up to the caller.
 */
#include "storage/making_of/making_of_file.hpp"

#include <algorithm>
#include <array>

#include "storage/making_of/deflate.hpp"

namespace cw {
namespace {

constexpr std::array<std::uint8_t, 4> kMagic{'C', 'W', 'M', 'O'};
constexpr std::size_t kHeaderBytes = kMagic.size() + 1;
// Far more than any record the program keeps (kMostChangeBytes and the
// frames' numbers); a file that inflates past it is refused, not followed.
constexpr std::size_t kMostPayloadBytes = std::size_t{16} << 20;
// The longest time between two frames a file may give: a hundred years.
constexpr std::uint64_t kMostGapMs = 100ULL * 366 * 24 * 3600 * 1000;

// Seven bits go in each byte, the lowest first, with the top bit set on all but the last: 300
// becomes 0xAC 0x02.
void putNumber(std::vector<std::uint8_t>& out, std::uint64_t n) {
  while (n >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(n | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(n));
}

std::vector<std::uint8_t> payloadOf(const MakingOf& r) {
  std::vector<std::uint8_t> out;
  out.reserve(r.changeBytes + 8 * r.frames.size() + 16);
  putNumber(out, static_cast<std::uint64_t>(r.bucketMs));
  // A record without frames is written as one empty frame at time 0, since decodeMakingOf refuses
  // a count of 0.
  const std::vector<MakingOfFrame> blank{{0, {}}};
  const std::vector<MakingOfFrame>& frames = r.frames.empty() ? blank : r.frames;
  putNumber(out, frames.size());
  std::int64_t time = 0;
  for (const MakingOfFrame& f : frames) {
    // Frames at 0, 250 and 400 ms are written as 0, 250 and 150. Times must not run backwards, or
    // the cast makes a number too long for the reader.
    putNumber(out, static_cast<std::uint64_t>(f.timeMs - time));
    time = f.timeMs;
    putNumber(out, f.changes.size());
    out.insert(out.end(), f.changes.begin(), f.changes.end());
  }
  return out;
}

std::vector<std::uint8_t> compressed(const std::vector<std::uint8_t>& payload) {
  const std::vector<std::uint8_t> stream = deflateStream(payload);
  if (stream.empty()) return {};
  std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
  out.push_back(kMakingOfVersion);
  out.insert(out.end(), stream.begin(), stream.end());
  return out;
}

[[noreturn]] void refuse(std::string why) { throw MakingOfError{std::move(why)}; }

std::vector<std::uint8_t> inflated(std::span<const std::uint8_t> stream) {
  std::vector<std::uint8_t> out;
  switch (inflateStream(stream, kMostPayloadBytes, out)) {
    case Inflated::Whole: return out;
    case Inflated::TooBig: refuse("damaged (it holds more than any drawing)");
    case Inflated::Damaged: break;
  }
  refuse("damaged or cut short");
}

struct Reader {
  const std::vector<std::uint8_t>& in;
  std::size_t at = 0;

  std::uint64_t number() {
    std::uint64_t n = 0;
    // Nine bytes at most, the last shifted by 56, so the result also fits a signed 64-bit number.
    for (int shift = 0; shift < 63; shift += 7) {
      if (at >= in.size()) refuse("cut short");
      const std::uint8_t b = in[at++];
      n |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) return n;
    }
    refuse("damaged (a number too long)");
  }
};

}  // namespace

std::vector<std::uint8_t> encodeMakingOf(MakingOf& r) {
  for (;;) {
    std::vector<std::uint8_t> file = compressed(payloadOf(r));
    // An empty result, from a failed compression, passes the size test and is returned at once.
    // Thinning keeps the first and the last frame, so with two left another round would drop
    // nothing.
    if (file.size() <= kMostMakingOfFileBytes || r.frames.size() <= 2) return file;
    thinMakingOf(r);
  }
}

MakingOf decodeMakingOf(std::span<const std::uint8_t> file) {
  if (file.size() < kHeaderBytes || !std::equal(kMagic.begin(), kMagic.end(), file.begin())) {
    refuse("not a making-of file");
  }
  if (file[kMagic.size()] > kMakingOfVersion || file[kMagic.size()] == 0) {
    refuse("made by a newer version of the program (format " + std::to_string(file[kMagic.size()]) +
           ")");
  }
  const std::vector<std::uint8_t> payload = inflated(file.subspan(kHeaderBytes));
  Reader read{payload};
  MakingOf r;
  const std::uint64_t bucket = read.number();
  if (bucket == 0 || bucket > kMostGapMs) refuse("damaged (a bad frame spacing)");
  r.bucketMs = static_cast<std::int64_t>(bucket);
  const std::uint64_t count = read.number();
  // Every frame takes two bytes at least.
  if (count == 0 || count > kMostFrames || count > payload.size() / 2) {
    refuse("damaged (a bad count of frames)");
  }
  ScreenMemory screen{};
  std::int64_t time = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t gap = read.number();
    // Testing the gap before it is added keeps the sum from overflowing.
    if (gap > kMostGapMs) refuse("damaged (a frame far in the future)");
    time += static_cast<std::int64_t>(gap);
    if (time > static_cast<std::int64_t>(kMostGapMs)) refuse("damaged (a frame far in the future)");
    const std::uint64_t length = read.number();
    // Compared with what is left, because read.at + length could wrap around for a huge length.
    if (length > payload.size() - read.at) refuse("cut short");
    MakingOfFrame frame{time,
                        {payload.begin() + static_cast<std::ptrdiff_t>(read.at),
                         payload.begin() + static_cast<std::ptrdiff_t>(read.at + length)}};
    read.at += length;
    if (!applyChanges(screen, frame.changes)) refuse("damaged (changes off the screen)");
    r.changeBytes += frame.changes.size();
    r.frames.push_back(std::move(frame));
  }
  if (read.at != payload.size()) refuse("damaged (more after the last frame)");
  // Callers compare this with the picture to tell whether the record ends on it; continueMakingOf
  // sets the times and beforeLast, which stay at their defaults here.
  r.shown = screen;
  return r;
}

}  // namespace cw
