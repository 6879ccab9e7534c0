#include "storage/picture_files.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/history.hpp"
#include "storage/making_of/making_of.hpp"
#include "storage/making_of/making_of_file.hpp"

namespace cw {
namespace {

// The screen a picture file shows, on a blank screen; none for a file
// that is no whole picture.
std::optional<ScreenMemory> pictureScreen(DiskDrive& drive, std::string_view name) {
  const std::vector<std::uint8_t> file = drive.readFileStart(name, kLongestImageFile);
  const ImageFileView image = parseImageFile(file, name);
  ScreenMemory screen{};
  if (std::size_t{image.offset} + image.data.size() > screen.size()) return std::nullopt;
  std::copy(image.data.begin(), image.data.end(), screen.begin() + image.offset);
  return screen;
}

void mendMakingOf(DiskDrive& drive, std::string_view pictureName, const ScreenMemory& picture) {
  const std::string name = makingOfName(pictureName);
  try {
    MakingOf record = decodeMakingOf(drive.readFile(name));
    if (record.shown == picture || !cutMakingOfAt(record, picture)) return;
    const std::vector<std::uint8_t> file = encodeMakingOf(record);
    if (!file.empty()) drive.writeFile(name, file);
  } catch (const DiskError&) {
  } catch (const MakingOfError&) {
    // one this version cannot read is never replaced
  }
}

void mendCopy(Machine& m, std::string_view pictureName, const ScreenMemory& picture) {
  if (!m.pictureCopy || !m.copyShows) return;
  std::string name(pictureName.substr(0, pictureName.find('.')));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  name += ".png";
  try {
    if (m.copyShows(m.drive.readFile(name), picture)) return;
    const std::vector<std::uint8_t> copy = m.pictureCopy(picture);
    if (!copy.empty()) m.drive.writeFile(name, copy);
  } catch (const DiskError&) {
    // none there (PNG copies came in later), or the disk takes no write
  }
}

void mendUnderLock(Machine& m, std::string_view pictureName) {
  try {
    const std::optional<ScreenMemory> picture = pictureScreen(m.drive, pictureName);
    if (!picture) return;
    mendMakingOf(m.drive, pictureName, *picture);
    mendCopy(m, pictureName, *picture);
  } catch (const DiskError&) {
  }
}

// Only under the lock: a save going on meanwhile is no cut-short one. A
// lock that does not come (a program that hangs holding it, a share
// without locks) leaves the mending to the next time.
template <typename Mend>
void underTheLock(Machine& m, Mend mend) {
  const DataDiskLock lock(m.drive.folder(m.drive.current()), m.drive.lockWait());
  if (lock.held()) mend();
}

}  // namespace

void mendPictureFiles(Machine& m, std::string_view pictureName) {
  underTheLock(m, [&] { mendUnderLock(m, pictureName); });
}

void mendListedPictures(Machine& m, std::string_view pattern) {
  std::vector<std::string> names;
  try {
    names = m.drive.list(pattern);
  } catch (const DiskError&) {
    return;
  }
  if (names.empty()) return;
  underTheLock(m, [&] {
    for (const std::string& name : names) mendUnderLock(m, name + ".   ");
  });
}

}  // namespace cw
