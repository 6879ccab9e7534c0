// The pictures the page's download control offers: the screen as it is
// shown now, and every picture saved on the data disk, each in the
// adapter's colours as the canvas shows them. The page turns the pixels
// into a PNG file at the 4:3 shape.

#include <emscripten.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/drive.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/web/web_page.hpp"

// clang-format off
// Hands the pixels to the page, copied: the program's memory may move.
EM_JS(void, cw_js_picture_pixels, (const std::uint8_t* rgba, int bytes), {
  cwPage.picturePixels = HEAPU8.slice(rgba, rgba + bytes);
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
}
