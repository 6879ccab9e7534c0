#include "storage/export/export.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "platform/drive.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/history.hpp"
#include "platform/outside_text.hpp"
#include "platform/png.hpp"
#include "storage/export/making_of_gif.hpp"
#include "storage/export/picture_png.hpp"
#include "storage/export/replace_file.hpp"

namespace cw {
namespace {

// Why a file could not be exported, in words for a parent.
std::string reason(const DiskError& e) {
  switch (e.code) {
    case errc::kBadFileMode: return "not a saved picture (not a memory-image file)";
    case errc::kInputPastEnd: return "not a saved picture (the file is cut short)";
    case errc::kFileTooBig: return "not a saved picture (its header places data past the screen)";
    default: return errorMessage(e.code);
  }
}

// Exports one picture, its file read by `read`, as DIR/NAME.png; keeps its
// screen in `screen`. "" when it is done, else why not, for a parent.
template <typename Read>
std::string exportPage(const std::filesystem::path& path, const std::string& name,
                       const Colours& colours, Read read, std::optional<ScreenMemory>& screen) {
  try {
    screen = screenOfPicture(read(), name);
    const std::string why = replaceFile(path, picturePage(*screen, colours));
    return why.empty() ? why : "cannot write " + printable(path.string()) + ": " + why;
  } catch (const DiskError& e) {
    return reason(e);
  } catch (const std::exception& e) {
    return printable(e.what());
  }
}

// Says on `out` what was written, or on `err` what was not and why; true
// when it was written.
bool told(const std::string& name, const std::filesystem::path& path, const std::string& why,
          std::ostream& out, std::ostream& err) {
  if (!why.empty()) {
    err << "crayonwhirligig: " << name << ": not exported: " << why << '\n';
    return false;
  }
  out << name << " -> " << printable(path.string()) << '\n';
  return true;
}

// DIR/NAME.gif of the picture's making-of, when it has one; false when it
// has one that could not be exported (named on `err` with the reason).
bool exportGif(const MakingOfGif& gif, const std::string& name, const std::filesystem::path& outDir,
               std::ostream& out, std::ostream& err) {
  const std::filesystem::path path = outDir / (name + ".gif");
  std::string why = gif.why;
  if (why.empty() && gif.bytes.empty()) return true;  // saved without one
  if (why.empty()) why = replaceFile(path, gif.bytes);
  if (why.empty()) {
    out << name << " -> " << printable(path.string()) << '\n';
    return true;
  }
  err << "crayonwhirligig: " << name << ": no GIF: " << why << '\n';
  return false;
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
    err << "crayonwhirligig: cannot read the data disk " << printable(dataDisk.string()) << ": "
        << errorMessage(e.code) << '\n';
    return 1;
  }
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  if (ec) {
    err << "crayonwhirligig: cannot make the folder " << printable(outDir.string()) << ": "
        << ec.message() << '\n';
    return 1;
  }
  int failures = 0;
  // Whatever happens to one picture, the others are still exported.
  for (const std::string& name : names) {
    const std::filesystem::path path = outDir / (name + ".png");
    std::optional<ScreenMemory> screen;
    const std::string why = exportPage(
        path, name, colours, [&] { return drive.readFileStart(name, kLongestImageFile); }, screen);
    if (!told(name, path, why, out, err)) {
      ++failures;
    } else if (!exportGif(makingOfGifOf(drive, name, *screen, colours), name, outDir, out, err)) {
      ++failures;
    }
  }
  if (names.empty()) out << "no saved pictures in " << printable(dataDisk.string()) << '\n';
  return failures == 0 ? 0 : 1;
}

int exportHistory(const std::filesystem::path& dataDisk, const std::filesystem::path& outDir,
                  const Colours& colours, std::ostream& out, std::ostream& err) {
  const std::vector<std::filesystem::path> files = historyFiles(dataDisk);
  if (files.empty()) {
    out << "no drawings in the history " << (dataDisk / kHistoryFolder).string() << '\n';
    return 0;
  }
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  if (ec) {
    err << "crayonwhirligig: cannot make the folder " << outDir.string() << ": " << ec.message()
        << '\n';
    return 1;
  }
  int failures = 0;
  for (const std::filesystem::path& file : files) {
    const std::string name = file.filename().string();
    const std::filesystem::path path = outDir / (name + ".png");
    std::optional<ScreenMemory> screen;
    const std::string why = exportPage(
        path, name, colours, [&] { return readHistoryFile(file); }, screen);
    if (!told(name, path, why, out, err)) {
      ++failures;
      continue;
    }
    const auto readMakingOf = [&] {
      return readHistoryFile(file.string() + std::string(kMakingOfEnding));
    };
    if (!exportGif(makingOfGifOf(readMakingOf, *screen, colours), name, outDir, out, err)) {
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}

}  // namespace cw
