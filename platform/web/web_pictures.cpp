// The pictures the page's download control offers: the screen as it is
// shown now, and every picture saved on the data disk, each in the
// adapter's colours as the canvas shows them. The page turns the pixels
// into a PNG file at the 4:3 shape. For a saved picture with a making-of
// the program also plans its animation, image by image, and the page
// writes those as a GIF file.

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/drive.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/history.hpp"
#include "platform/palette.hpp"
#include "platform/web/web_page.hpp"
#include "storage/file_menu.hpp"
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

// The screen of a picture file's bytes, when it is one as the program saves.
bool screenOf(const std::vector<std::uint8_t>& file, const std::string& name, ScreenMemory& into) {
  try {
    const ImageFileView image = parseImageFile(file, name);
    if (image.offset != 0 || image.data.size() != into.size()) return false;
    std::copy(image.data.begin(), image.data.end(), into.begin());
    return true;
  } catch (const DiskError&) {
    return false;
  }
}

// A saved picture is the whole screen memory, read as far as its header
// says, as the program reads it; anything else on the disk
// (a file the program did not write) is not offered.
bool readSavedPicture(DiskDrive& drive, const std::string& name, ScreenMemory& into) {
  try {
    return screenOf(drive.readFileStart(name, kLongestImageFile), name, into);
  } catch (const DiskError&) {
    return false;
  }
}

// A drawing the data disk's history keeps, asked for as ".history/NAME"
// (no title can begin so: a title holds no "." or "/"); only the files the
// history itself lists are read.
bool readKeptDrawing(const std::string& asked, ScreenMemory& into) {
  const std::string prefix = std::string(kHistoryFolder) + "/";
  if (!asked.starts_with(prefix)) return false;
  try {
    for (const std::filesystem::path& path : historyFiles(kDataDiskFolder)) {
      if (path.filename() == asked.substr(prefix.size())) {
        return screenOf(readHistoryFile(path), asked, into);
      }
    }
  } catch (const DiskError&) {
    return false;
  } catch (const std::exception&) {
    return false;  // the folder cannot be read
  }
  return false;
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
// saved picture, of a kept drawing of the history (".history/NAME"), or of
// the screen now for an empty title; false when the picture cannot be read.
EMSCRIPTEN_KEEPALIVE int cw_web_picture_rgba(const char* title) {
  using namespace cw::web;
  cw::ScreenMemory screen = shownScreen;
  if (title != nullptr && title[0] == '.') {
    if (!readKeptDrawing(title, screen)) return 0;
  } else if (title != nullptr && title[0] != '\0') {
    cw::DiskDrive drive = dataDisk();
    if (!readSavedPicture(drive, title, screen)) return 0;
  }
  screenToRgba(screen, shownColours, pictureRgba);
  cw_js_picture_pixels(pictureRgba.data(), static_cast<int>(pictureRgba.size()));
  return 1;
}

// The names of the drawings the data disk's history keeps, newest first,
// one a line, as the desktop keeps them ("AUTOSAVE-2026-12-17-150405").
EMSCRIPTEN_KEEPALIVE const char* cw_web_kept_drawings() {
  using namespace cw::web;
  pictureNames.clear();
  try {
    std::vector<std::filesystem::path> kept = cw::historyFiles(kDataDiskFolder);
    std::reverse(kept.begin(), kept.end());
    for (const std::filesystem::path& path : kept) pictureNames += path.filename().string() + '\n';
  } catch (const std::exception&) {
    pictureNames.clear();  // a history that cannot be read offers nothing
  }
  return pictureNames.c_str();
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

namespace {

// Where the page puts a file opened from the device, and its making-of,
// before the program looks at them (the browser's memory, not a disk).
constexpr const char* kOpenedPicture = "/tmp/opened-picture";
constexpr const char* kOpenedMakingOf = "/tmp/opened-making-of";

// Through C's files, not a stream's: the site carries no more of the
// library than it must.
std::vector<std::uint8_t> openedFile(const char* path) {
  std::vector<std::uint8_t> bytes;
  if (std::FILE* in = std::fopen(path, "rb")) {
    std::array<std::uint8_t, 4096> chunk{};
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), in)) > 0;) {
      bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(n));
    }
    std::fclose(in);
  }
  return bytes;
}

bool titleFits(const std::string& title) {
  return !title.empty() && title.size() <= 8 &&
         std::all_of(title.begin(), title.end(), cw::titleCanHold);
}

}  // namespace

// Whether the file the page put at kOpenedPicture may come onto the data
// disk as TITLE, with its making-of (at kOpenedMakingOf, when withMakingOf)
// beside it: only a picture as the program saves it, and only a making-of
// that plays and ends on it. 0 when it may (the page then writes both, as
// it writes what another tab saved: the drive's own writes are the
// program's, which may be asleep in the middle of one); 1 for a title no
// picture can have; 2 for a file that is not a picture; 3 for a making-of
// that is not the picture's; 4 when a picture of that title is there
// already; 5 when the files cannot be read.
extern "C" EMSCRIPTEN_KEEPALIVE int cw_web_open_picture(const char* title, int withMakingOf) {
  using namespace cw::web;
  const std::string name = title == nullptr ? "" : title;
  if (!titleFits(name)) return 1;
  try {
    const std::vector<std::uint8_t> picture = openedFile(kOpenedPicture);
    cw::ScreenMemory screen{};
    if (!screenOf(picture, name, screen)) return 2;
    std::vector<std::uint8_t> making;
    if (withMakingOf != 0) {
      making = openedFile(kOpenedMakingOf);
      if (!cw::playableMakingOf([&] { return making; }, screen).record) return 3;
    }
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::path(kDataDiskFolder) / name, error)) return 4;
    return 0;
  } catch (const cw::DiskError&) {
    return 5;
  } catch (const std::exception&) {
    return 5;
  }
}
