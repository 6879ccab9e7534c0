// The making-of reader on arbitrary bytes, both as a whole file and as the
// inside of one (compressed behind a good header, so the frames' parser is
// reached): it refuses them with its error or hands back a record that
// plays to its last pad, writes back to the same frames, and animates.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/palette.hpp"
#include "storage/export/making_of_gif.hpp"
#include "storage/making_of/making_of_file.hpp"

namespace {

void check(std::span<const std::uint8_t> file) {
  cw::MakingOf record;
  try {
    record = cw::decodeMakingOf(file);
  } catch (const cw::MakingOfError& e) {
    if (e.why.empty()) std::abort();
    return;
  }
  if (record.frames.empty()) std::abort();
  cw::ScreenMemory last{};
  std::int64_t time = 0;
  const bool played =
      cw::playMakingOf(record.frames, [&](std::size_t i, const cw::ScreenMemory& s) {
        if (record.frames[i].timeMs < time) std::abort();
        time = record.frames[i].timeMs;
        last = s;
      });
  if (!played || last != record.shown) std::abort();
  cw::MakingOf copy = record;
  if (cw::decodeMakingOf(cw::encodeMakingOf(copy)).frames != copy.frames) std::abort();
  const std::vector<cw::GifStep> steps = cw::gifSteps(record.frames);
  if (steps.empty() || steps.back().frame + 1 != record.frames.size()) std::abort();
  for (std::size_t i = 1; i < steps.size(); ++i) {
    if (steps[i].frame <= steps[i - 1].frame || steps[i - 1].delayCs > 100) std::abort();
  }
  // Each frame is a whole-screen comparison: a few suffice.
  if (record.frames.size() <= 16 && cw::makingOfGif(record.frames, cw::Colours{}).empty()) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check({data, size});
  std::vector<std::uint8_t> wrapped{'C', 'W', 'M', 'O', 1};
  std::vector<std::uint8_t> packed(compressBound(size));
  uLongf packedSize = packed.size();
  if (compress2(packed.data(), &packedSize, data, size, 1) != Z_OK) std::abort();
  wrapped.insert(wrapped.end(), packed.begin(),
                 packed.begin() + static_cast<std::ptrdiff_t>(packedSize));
  check(wrapped);
  return 0;
}
