// A file a file manager hands the thumbnailer (or a parent hands the
// program to open) on arbitrary bytes: it is refused with one of the
// reader's error numbers, or it is a screen, whose thumbnail has the size
// asked for. The first byte chooses the size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/errors.hpp"
#include "storage/export/picture_png.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int across = 1 + data[0];
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  try {
    const cw::ScreenMemory screen = cw::screenOfPicture(file, "FUZZ");
    const cw::RgbImage thumb = cw::thumbnailOf(screen, cw::kPictureColours, across);
    if (thumb.width != across || thumb.rgb.size() != std::size_t(thumb.width) * thumb.height * 3) {
      std::abort();
    }
  } catch (const cw::DiskError& e) {
    if (e.code != cw::errc::kBadFileMode && e.code != cw::errc::kInputPastEnd &&
        e.code != cw::errc::kFileTooBig) {
      std::abort();
    }
  }
  return 0;
}
