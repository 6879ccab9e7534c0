/*
 * Turns the saved pictures of a data disk into PNG files, one after another: each is placed in a
 * screen memory, coloured, enlarged to 4:3 and written under a temporary name that is then
 * renamed. A DiskError from reading or parsing travels up to exportPictures, which reports it and
 * goes on to the next picture, while a failed write comes back as false.
 */
#include "storage/export/export.hpp"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/drive.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/png.hpp"

namespace cw {
namespace {

constexpr int kAcross = 5, kDown = 6;  // 320 x 200 pixels 1.2 times taller than wide: 4:3

// Why a file could not be exported, in words for a parent.
std::string reason(const DiskError& e) {
  switch (e.code) {
    case errc::kBadFileMode: return "not a saved picture (not a memory-image file)";
    case errc::kInputPastEnd: return "not a saved picture (the file is cut short)";
    // loadedScreen throws this one itself.
    case errc::kFileTooBig: return "not a saved picture (more data than a screen holds)";
    default: return errorMessage(e.code);
  }
}

// The screen a saved picture puts up when the program loads it.
ScreenMemory loadedScreen(DiskDrive& drive, const std::string& name) {
  const std::vector<std::uint8_t> file = drive.readFile(name);
  const ImageFileView image = parseImageFile(file, name);
  // Zeroed first, so bytes outside the file's image stay 0.
  ScreenMemory screen{};
  // Must come before the copy, which has no bounds check of its own; an image ending exactly at
  // the screen's last byte still fits.
  if (std::size_t{image.offset} + image.data.size() > screen.size()) {
    throw DiskError{errc::kFileTooBig, name};
  }
  std::copy(image.data.begin(), image.data.end(), screen.begin() + image.offset);
  return screen;
}

RgbImage atFourToThree(const ScreenMemory& screen, const Colours& colours) {
  const std::vector<std::uint8_t> shown = screenRgb(screen, colours);
  RgbImage image{kScreenWidth * kAcross, kScreenHeight * kDown, {}};
  // 1600 by 1200 by 3 is 5,760,000 bytes, reserved at once so the inserts below never reallocate.
  image.rgb.reserve(static_cast<std::size_t>(image.width) * image.height * 3);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      // Integer division repeats each source pixel over a 5 by 6 block: x 7, y 13 reads column 1
      // of row 2, at byte (2 * 320 + 1) * 3 = 1923.
      const auto at = static_cast<std::size_t>(((y / kDown) * kScreenWidth + x / kAcross) * 3);
      image.rgb.insert(image.rgb.end(), shown.begin() + at, shown.begin() + at + 3);
    }
  }
  return image;
}

// Through a temporary beside it, so a failed export leaves an earlier one whole.
bool writeExport(const std::filesystem::path& path, const RgbImage& image) {
  // In the same folder, so the rename need not cross file systems: cat.png is first written as
  // .cat.png.
  const std::filesystem::path temporary = path.parent_path() / ("." + path.filename().string());
  if (!writePng(temporary, image, kSquarePixels)) {
    std::filesystem::remove(temporary);
    return false;
  }
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
  if (ec) std::filesystem::remove(temporary);
  return !ec;
}

}  // namespace

int exportPictures(const std::filesystem::path& dataDisk, const std::filesystem::path& outDir,
                   const Colours& colours, std::ostream& out, std::ostream& err) {
  DiskDrive drive({}, dataDisk, {});
  drive.insert(Disk::Data);
  std::vector<std::string> names;
  try {
    names = drive.list("*.   ");
  } catch (const DiskError& e) {
    err << "crayonwhirligig: cannot read the data disk " << dataDisk.string() << ": "
        << errorMessage(e.code) << '\n';
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  // A folder that already exists leaves ec clear, so exporting into it again is no error.
  if (ec) {
    err << "crayonwhirligig: cannot make the folder " << outDir.string() << ": " << ec.message()
        << '\n';
    return 1;
  }
  int failures = 0;
  for (const std::string& name : names) {
    const std::filesystem::path path = outDir / (name + ".png");
    // Inside the loop, so one unreadable file costs only its own picture.
    try {
      if (!writeExport(path, atFourToThree(loadedScreen(drive, name), colours))) {
        err << "crayonwhirligig: " << name << ": cannot write " << path.string() << '\n';
        ++failures;
        continue;
      }
      out << name << " -> " << path.string() << '\n';
    } catch (const DiskError& e) {
      err << "crayonwhirligig: " << name << ": not exported: " << reason(e) << '\n';
      ++failures;
    }
  }
  if (names.empty()) out << "no saved pictures in " << dataDisk.string() << '\n';
  // A data disk without pictures has no failures and gives 0.
  return failures == 0 ? 0 : 1;
}

}  // namespace cw
