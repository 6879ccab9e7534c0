// The pictures the page's download control offers: the screen as it is
// shown now, and every picture saved on the data disk, each in the
// adapter's colours as the canvas shows them. The page turns the pixels
// into a PNG file at the 4:3 shape. For a saved picture with a making-of
// the program also plans its animation, image by image, and the page
// writes those as a GIF file.

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "platform/drive.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/palette.hpp"
#include "platform/web/web_page.hpp"
#include "storage/making_of/animation.hpp"

// clang-format off
// Hands the pixels to the page, copied: the program's memory may move.
EM_JS(void, cw_js_picture_pixels, (const std::uint8_t* rgba, int bytes), {
  cwPage.picturePixels = HEAPU8.slice(rgba, rgba + bytes);
});
// A GIF begins, in these four colours (red, green, blue each).
EM_JS(void, cw_js_gif_begin, (const std::uint8_t* rgb), {
  cwPage.gifBegin(Array.from(HEAPU8.subarray(rgb, rgb + 12)));
});
// Its next image; the page encodes it at once, before the memory moves.
EM_JS(int, cw_js_gif_image, (int left, int top, int width, int height, int delayCs,
                             const std::uint8_t* pixels), {
  return cwPage.gifImage(left, top, width, height, delayCs,
                         HEAPU8.subarray(pixels, pixels + width * height)) ? 1 : 0;
});
// clang-format on

namespace cw::web {

namespace {

ScreenMemory shownScreen{};
Colours shownColours{};
std::vector<std::uint8_t> pictureRgba(kRgbaBytes);
std::string pictureNames;

DiskDrive dataDisk() {
  DiskDrive drive(kProgramDiskFolder, kDataDiskFolder, kAddOnDiskFolder);
  drive.insert(Disk::Data);
  return drive;
}

// A saved picture is the whole screen memory, read as far as its header
// says, as the program reads it; anything else on the disk
// (a file the program did not write) is not offered.
bool readSavedPicture(DiskDrive& drive, const std::string& name, ScreenMemory& into) {
  try {
    const std::vector<std::uint8_t> file = drive.readFileStart(name, kLongestImageFile);
    const ImageFileView image = parseImageFile(file, name);
    if (image.offset != 0 || image.data.size() != into.size()) return false;
    std::copy(image.data.begin(), image.data.end(), into.begin());
    return true;
  } catch (const DiskError&) {
    return false;
  }
}

// The making-of beside a saved picture, when it plays and ends on the
// picture; why one is refused goes to the console, for a parent who looks.
std::optional<cw::MakingOf> playableOf(const std::string& title) {
  DiskDrive drive = dataDisk();
  ScreenMemory picture{};
  if (!readSavedPicture(drive, title, picture)) return std::nullopt;
  PlayableMakingOf playable = playableMakingOf(drive, title, picture);
  if (!playable.why.empty()) {
    emscripten_log(EM_LOG_WARN, "crayonwhirligig: %s: no GIF: %s", title.c_str(),
                   playable.why.c_str());
  }
  return std::move(playable.record);
}

}  // namespace

void noteShown(const ScreenMemory& screen, const Colours& colours) {
  shownScreen = screen;
  shownColours = colours;
}

}  // namespace cw::web

extern "C" {

// The titles of the saved pictures, one a line, in capitals.
EMSCRIPTEN_KEEPALIVE const char* cw_web_saved_pictures() {
  using namespace cw::web;
  pictureNames.clear();
  try {
    cw::DiskDrive drive = dataDisk();
    cw::ScreenMemory scratch{};
    for (const std::string& name : drive.list("*.   ")) {
      if (readSavedPicture(drive, name, scratch)) pictureNames += name + '\n';
    }
  } catch (const cw::DiskError&) {
    // No data disk: nothing saved to offer.
  }
  return pictureNames.c_str();
}

// Hands the page (cwPage.picturePixels) the RGBA pixels (320 x 200) of a
// saved picture, or of the screen now for an empty title; false when the
// picture cannot be read.
EMSCRIPTEN_KEEPALIVE int cw_web_picture_rgba(const char* title) {
  using namespace cw::web;
  cw::ScreenMemory screen = shownScreen;
  if (title != nullptr && title[0] != '\0') {
    cw::DiskDrive drive = dataDisk();
    if (!readSavedPicture(drive, title, screen)) return 0;
  }
  screenToRgba(screen, shownColours, pictureRgba);
  cw_js_picture_pixels(pictureRgba.data(), static_cast<int>(pictureRgba.size()));
  return 1;
}

// 1 when the saved picture has a making-of that plays and ends on it (the
// page then offers its GIF), else 0.
EMSCRIPTEN_KEEPALIVE int cw_web_has_making_of(const char* title) {
  try {
    return cw::web::playableOf(title).has_value() ? 1 : 0;
  } catch (const cw::DiskError&) {
    return 0;  // no data disk
  } catch (const std::exception&) {
    return 0;
  }
}

// Hands the page (cwPage.gifBegin, cwPage.gifImage) the animation of the
// saved picture's making-of, in the screen's colours; 1 when all of it was
// handed, 0 when it has none that plays.
EMSCRIPTEN_KEEPALIVE int cw_web_making_of_gif(const char* title) {
  using namespace cw::web;
  try {
    const std::optional<cw::MakingOf> record = playableOf(title);
    if (!record) return 0;
    std::array<std::uint8_t, 12> rgb{};
    for (int v = 0; v < 4; ++v) {
      const cw::Rgb c = cw::rgbOf(v, shownColours);
      const auto at = static_cast<std::size_t>(3 * v);
      rgb[at] = c.r;
      rgb[at + 1] = c.g;
      rgb[at + 2] = c.b;
    }
    cw_js_gif_begin(rgb.data());
    return cw::animateMakingOf(record->frames,
                               [](const cw::GifImage& image) {
                                 return cw_js_gif_image(image.left, image.top, image.width,
                                                        image.height, image.delayCs,
                                                        image.pixels.data()) != 0;
                               })
               ? 1
               : 0;
  } catch (const cw::DiskError&) {
    return 0;  // no data disk
  } catch (const std::exception&) {
    return 0;  // out of memory
  }
}
}
