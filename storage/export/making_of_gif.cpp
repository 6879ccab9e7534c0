/*
 * Encodes a making-of as a looping GIF in memory and pairs the bytes with a reason for failure. A
 * playable record's frames become images, which giflib encodes and hands back through a callback
 * that appends to one buffer. The stream must go out in order: screen description, loop extension,
 * images, then the close that ends the file.
 */
#include "storage/export/making_of_gif.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <utility>

#include "platform/palette.hpp"

namespace cw {
namespace {

struct GifWriter {
  std::vector<std::uint8_t> bytes;
};

int writeToMemory(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<GifWriter*>(gif->UserData);
  out->bytes.insert(out->bytes.end(), data, data + length);
  // giflib takes any count other than the length it asked for as a failed write.
  return length;
}

bool putLoop(GifFileType* gif) {
  static const GifByteType kNetscape[] = "NETSCAPE2.0";
  // Sub-block 1 carries a 16-bit repeat count, low byte first; 0 repeats without end.
  const GifByteType forever[] = {1, 0, 0};
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, kNetscape) == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, forever) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

bool putImage(GifFileType* gif, const GifImage& image) {
  // The control block applies to the image that follows it, so it is written first. Earlier images
  // stay on show, so an image may cover just part of the screen.
  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.DelayTime = image.delayCs;
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) != GIF_OK) return false;
  if (EGifPutImageDesc(gif, image.left, image.top, image.width, image.height, false, nullptr) !=
      GIF_OK) {
    return false;
  }
  // EGifPutLine wants a writable row, and the image is const, so each row is copied. In an image
  // 10 wide, row 2 starts at pixel 20.
  std::vector<GifPixelType> line(static_cast<std::size_t>(image.width));
  for (int row = 0; row < image.height; ++row) {
    const auto from = image.pixels.begin() + static_cast<std::ptrdiff_t>(row) * image.width;
    std::copy(from, from + image.width, line.begin());
    if (EGifPutLine(gif, line.data(), image.width) != GIF_OK) return false;
  }
  return true;
}

bool putScreenDescription(GifFileType* gif, const Colours& colours) {
  std::array<GifColorType, 4> table{};
  for (int v = 0; v < 4; ++v) {
    const Rgb rgb = rgbOf(v, colours);
    table[static_cast<std::size_t>(v)] = {rgb.r, rgb.g, rgb.b};
  }
  ColorMapObject* map = GifMakeMapObject(4, table.data());
  if (map == nullptr) return false;
  const bool ok = EGifPutScreenDesc(gif, kGifWidth, kGifHeight, 2, 0, map) == GIF_OK;
  // giflib has made its own copy of the map, so this one is freed whether or not the call worked.
  GifFreeMapObject(map);
  return ok;
}

}  // namespace

std::vector<std::uint8_t> makingOfGif(const std::vector<MakingOfFrame>& frames,
                                      const Colours& colours) {
  GifWriter writer;
  int error = 0;
  GifFileType* gif = EGifOpen(&writer, writeToMemory, &error);
  if (gif == nullptr) return {};
  // Extensions need the GIF89a version, which must be chosen before the screen description writes
  // the file's signature.
  EGifSetGifVersion(gif, true);
  bool ok = putScreenDescription(gif, colours) && putLoop(gif);
  ok = ok && animateMakingOf(frames, [&](const GifImage& image) { return putImage(gif, image); });
  // Closing writes the trailer and frees the handle, so it runs after a failure too, and before
  // the bytes are used.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  if (!ok) return {};
  return writer.bytes;
}

namespace {

MakingOfGif gifOf(PlayableMakingOf playable, const Colours& colours) {
  if (!playable.record) return {{}, std::move(playable.why)};
  std::vector<std::uint8_t> gif = makingOfGif(playable.record->frames, colours);
  // Without a reason here, exportGif would take empty bytes for a picture saved without a
  // making-of.
  if (gif.empty()) return {{}, "the making-of could not be made a GIF"};
  return {std::move(gif), {}};
}

}  // namespace

MakingOfGif makingOfGifOf(DiskDrive& drive, const std::string& name, const ScreenMemory& picture,
                          const Colours& colours) {
  return gifOf(playableMakingOf(drive, name, picture), colours);
}

MakingOfGif makingOfGifOf(const std::function<std::vector<std::uint8_t>()>& read,
                          const ScreenMemory& picture, const Colours& colours) {
  return gifOf(playableMakingOf(read, picture), colours);
}

}  // namespace cw
