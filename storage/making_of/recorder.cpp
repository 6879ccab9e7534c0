#include "storage/making_of/recorder.hpp"

#include <exception>
#include <limits>
#include <optional>

#include "pad/pad.hpp"
#include "platform/errors.hpp"
#include "storage/making_of/making_of_file.hpp"

namespace cw {
namespace {

// The pad without its passing marks, worked out on the real screen and
// undone at once: the marks are taken off by the routines that take them
// off for AUTOSAVE, with no frame shown meanwhile, and everything those
// routines touch (the screen, the clock, the text cursor and pen, the
// outline's flag) is put back as it was, so the program goes on exactly as
// if nothing had happened.
std::optional<ScreenMemory> padWithoutMarks(Program& p) {
  Machine& m = p.machine;
  const ScreenMemory screen = m.screen;
  const Clock clock = m.clock;
  const TextCursor cursor = m.cursor;
  const MacroPen pen = m.pen;
  const bool outlineShown = p.outlineShown;
  std::optional<ScreenMemory> pad;
  m.clock.nextFrame = std::numeric_limits<VirtualNs>::max();
  try {
    takeOffPadMarks(p);
    pad = m.screen;
  } catch (...) {
    // A mark that cannot be taken off: this look at the pad is skipped.
  }
  m.screen = screen;
  m.clock = clock;
  m.cursor = cursor;
  m.pen = pen;
  p.outlineShown = outlineShown;
  return pad;
}

}  // namespace

void samplePadForMakingOf(Program& p) {
  if (!p.padActive) return;
  const VirtualNs now = p.machine.clock.now;
  if (now < p.makingOf.nextSample) return;
  p.makingOf.nextSample = now + kMakingOfSampleNs;
  if (const std::optional<ScreenMemory> pad = padWithoutMarks(p)) recordPad(p.makingOf, *pad, now);
}

void makingOfFromBlank(Program& p) {
  startMakingOf(p.makingOf, ScreenMemory{}, p.machine.clock.now);
}

namespace {

// Goes on from the making-of in `file` when it leads to the screen as
// loaded, else starts afresh from it.
void goOnFrom(Program& p, const std::vector<std::uint8_t>& file) {
  // The screen holds the file as loaded, the bytes between the row banks
  // too, which the saved picture and its making-of's last frame also hold.
  const ScreenMemory& loaded = p.machine.screen;
  const VirtualNs now = p.machine.clock.now;
  try {
    MakingOf earlier = decodeMakingOf(file);
    // One of another picture (the picture replaced from elsewhere) is not
    // this one's; one that goes on past it is cut back to it.
    if (earlier.shown == loaded || cutMakingOfAt(earlier, loaded)) {
      continueMakingOf(p.makingOf, std::move(earlier), now);
      return;
    }
  } catch (const MakingOfError&) {
  }
  startMakingOf(p.makingOf, loaded, now);
}

}  // namespace

void makingOfAfterLoad(Program& p, std::string_view pictureName) {
  std::vector<std::uint8_t> file;
  try {
    file = p.machine.drive.readFile(makingOfName(pictureName));
  } catch (const DiskError&) {
  }
  goOnFrom(p, file);
}

void makingOfAfterOpen(Program& p, const std::vector<std::uint8_t>& makingOf) {
  goOnFrom(p, makingOf);
}

PictureCompanions makingOfToKeep(Program& p) {
  recordPad(p.makingOf, p.machine.screen, p.machine.clock.now);
  PictureCompanions with;
  try {
    with.makingOf = encodeMakingOf(p.makingOf);
  } catch (const std::exception&) {
    // Running out of memory for it does not lose the picture.
  }
  with.unreadableMakingOf =
      [](const std::vector<std::uint8_t>& file) -> std::optional<std::string> {
    try {
      decodeMakingOf(file);
      return std::nullopt;
    } catch (const MakingOfError& e) {
      return e.why;
    }
  };
  const MakingOf* record = &p.makingOf;
  with.passesThrough = [record](const ScreenMemory& old) {
    return makingOfPassesThrough(*record, old);
  };
  return with;
}

}  // namespace cw
