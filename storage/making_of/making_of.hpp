#pragma once
// How a picture came about: the pad as it changed, from the moment it was
// last blank (or loaded) to the save, as frames of changed screen bytes with
// the virtual time of each. Recorded from the pad, never from the input, so
// that a later version of the program, whose tools may answer the same keys
// differently, still plays it as it was drawn.
//
// Frames closer together than `bucketMs` are merged into one; when the
// record grows past kMostChangeBytes or kMostFrames, the bucket doubles and the frames are
// merged anew (thinned), so a drawing of hours stays small.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.hpp"
#include "platform/screen_memory.hpp"

namespace cw {

// Changes of one frame: runs, each a gap (screen bytes unchanged since the
// end of the run before, or since offset 0) and a length as unsigned LEB128
// numbers, then that many new screen bytes.
struct MakingOfFrame {
  std::int64_t timeMs = 0;  // since the record's start
  std::vector<std::uint8_t> changes;
  friend bool operator==(const MakingOfFrame&, const MakingOfFrame&) = default;
};

constexpr std::int64_t kFirstBucketMs = 100;
constexpr std::size_t kMostChangeBytes = std::size_t{2} << 20;
// Hours of drawing that never stops at the first bucket; a file with more
// is refused, so a hostile one cannot take much memory.
constexpr std::size_t kMostFrames = std::size_t{1} << 17;

struct MakingOf {
  // frames[0] is the pad the drawing started from, as changes from a blank
  // screen (none for a blank pad); empty: a blank pad at time 0.
  std::vector<MakingOfFrame> frames;
  std::int64_t bucketMs = kFirstBucketMs;
  ScreenMemory shown{};       // the pad after the last frame
  ScreenMemory beforeLast{};  // the pad before the last frame, to merge into it
  VirtualNs origin = 0;       // the virtual time at the record's time 0
  VirtualNs nextSample = 0;   // the pad is not looked at again before this time
  std::size_t changeBytes = 0;
};

// The name of the making-of beside the picture of this name: "CAT.   " ->
// "CAT.MKO", a name the picture listing never shows.
constexpr std::string_view kMakingOfEnding = ".MKO";
std::string makingOfName(std::string_view pictureName);

// The changes that turn `from` into `to`.
std::vector<std::uint8_t> screenChanges(const ScreenMemory& from, const ScreenMemory& to);
// Applies one frame's changes; false (the screen as far as it got) when they
// run past the screen or are cut short.
bool applyChanges(ScreenMemory& screen, const std::vector<std::uint8_t>& changes);

// A new record that starts from this pad at virtual time `now`.
void startMakingOf(MakingOf& record, const ScreenMemory& pad, VirtualNs now);
// The pad as it is at `now`; nothing when it has not changed.
void recordPad(MakingOf& record, const ScreenMemory& pad, VirtualNs now);
// Goes on from an earlier record (a loaded picture's): its time runs on from
// its last frame, a moment later, at `now`.
void continueMakingOf(MakingOf& record, MakingOf earlier, VirtualNs now);
// Doubles the bucket and merges the frames that now share one.
void thinMakingOf(MakingOf& record);
// A record that does not end on the picture beside it (a save cut short
// after its making-of went in, before the picture did) still leads to the
// picture when the pad showed it at some frame: cut back to the last such
// frame, it ends there. False, the record unchanged, when no frame shows it.
bool cutMakingOfAt(MakingOf& record, const ScreenMemory& picture);
// Whether the pad shows the picture at some frame of the record.
bool makingOfPassesThrough(const MakingOf& record, const ScreenMemory& picture);

// Calls visit(i, screen) with the pad after each frame i in turn, the
// first the pad it started from; false when a frame's changes do not fit
// the screen (visit has seen the frames before it).
bool playMakingOf(const std::vector<MakingOfFrame>& frames,
                  const std::function<void(std::size_t, const ScreenMemory&)>& visit);

}  // namespace cw
