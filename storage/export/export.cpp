/*
 * Turns the saved pictures of a data disk, or the drawings in its history, into PNG files, with a
 * GIF beside each one whose making-of can be played. Both entry points list their files, report
 * the entries left out, make the output folder, then take one file at a time: bytes to screen,
 * screen to page, page to disk. The GIF step follows the PNG step because it needs the screen
 * decoded there. Results gather in one tally, which gives the closing line and the exit status.
 */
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
#include <string_view>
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
#include "storage/export/skipped_files.hpp"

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
  // The file is read inside the try, so a DiskError from the drive or the history becomes a reason
  // for this one picture and the caller's loop goes on.
  try {
    // The screen is set before the page is written, so it can hold a value even when a reason is
    // returned; callers use it only after an empty reason.
    screen = screenOfPicture(read(), name);
    // picturePage gives no bytes when the PNG cannot be made, and replaceFile turns that into a
    // reason without touching the path.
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
    err << "crayonwhirligig: " << printable(name) << ": not exported: " << why << '\n';
    return false;
  }
  out << printable(name) << " -> " << printable(path.string()) << '\n';
  return true;
}

// None is kept apart from Failed because a picture saved without a making-of must not raise the
// exit status.
enum class Gif { None, Written, Failed };

// DIR/NAME.gif of the picture's making-of, when it has one (named on
// `err` with the reason when it cannot be exported).
Gif exportGif(const MakingOfGif& gif, const std::string& name, const std::filesystem::path& outDir,
              std::ostream& out, std::ostream& err) {
  const std::filesystem::path path = outDir / (name + ".gif");
  std::string why = gif.why;
  // A reason means failure, and bytes without a reason are a GIF to write. Neither means there is
  // nothing to export, which is not reported.
  if (why.empty() && gif.bytes.empty()) return Gif::None;  // saved without one
  if (why.empty()) why = replaceFile(path, gif.bytes);
  if (why.empty()) {
    out << printable(name) << " -> " << printable(path.string()) << '\n';
    return Gif::Written;
  }
  err << "crayonwhirligig: " << printable(name) << ": no GIF: " << why << '\n';
  return Gif::Failed;
}

// What an export did, for its last line and its exit status.
struct Tally {
  int exported = 0, gifs = 0, notExported = 0, gifsFailed = 0;
  std::vector<SkippedFile> skipped;

  void count(Gif gif) {
    gifs += gif == Gif::Written ? 1 : 0;
    gifsFailed += gif == Gif::Failed ? 1 : 0;
  }
  // Skipped files count like failures: 3 pictures exported with 1 link skipped gives 1, and so
  // does a failed GIF beside a PNG that was written.
  int status() const { return notExported + gifsFailed == 0 && skipped.empty() ? 0 : 1; }
};

void tellSkipped(const std::vector<SkippedFile>& skipped, std::ostream& err) {
  for (const SkippedFile& s : skipped) {
    err << "crayonwhirligig: " << printable(s.name) << ": skipped: " << s.why << '\n';
  }
}

// "pictures: 3 exported (1 with its making-of as a GIF), 1 not exported;
// skipped: LINK (a link, ...), PIPE (...)"
void summarise(const Tally& t, std::string_view what, std::ostream& out) {
  out << what << ": " << t.exported << " exported (" << t.gifs << " with its making-of as a GIF)";
  if (t.notExported > 0) out << ", " << t.notExported << " not exported";
  if (t.gifsFailed > 0) out << ", " << t.gifsFailed << " making-of not exported";
  for (std::size_t i = 0; i < t.skipped.size(); ++i) {
    out << (i == 0 ? "; skipped: " : ", ") << printable(t.skipped[i].name) << " ("
        << t.skipped[i].why << ")";
  }
  out << '\n';
}

}  // namespace

int exportPictures(const std::filesystem::path& dataDisk, const std::filesystem::path& outDir,
                   const Colours& colours, std::ostream& out, std::ostream& err) {
  DiskDrive drive({}, dataDisk, {});
  drive.insert(Disk::Data);
  std::vector<std::string> names;
  try {
    // Listing comes before the output folder is made, so a data disk that cannot be read leaves no
    // empty folder behind.
    names = drive.list("*.   ");
  } catch (const DiskError& e) {
    err << "crayonwhirligig: cannot read the data disk " << printable(dataDisk.string()) << ": "
        << errorMessage(e.code) << '\n';
    return 1;
  }
  std::error_code ec;
  // A folder that already exists sets no error, so a second export into it works.
  std::filesystem::create_directories(outDir, ec);
  if (ec) {
    err << "crayonwhirligig: cannot make the folder " << printable(outDir.string()) << ": "
        << ec.message() << '\n';
    return 1;
  }
  Tally tally;
  tally.skipped = skippedOnDataDisk(dataDisk, names);
  tellSkipped(tally.skipped, err);
  // Whatever happens to one picture, the others are still exported.
  for (const std::string& name : names) {
    const std::filesystem::path path = outDir / (name + ".png");
    std::optional<ScreenMemory> screen;
    const std::string why = exportPage(
        path, name, colours, [&] { return drive.readFileStart(name, kLongestImageFile); }, screen);
    if (!told(name, path, why, out, err)) {
      ++tally.notExported;
      // Going on here also keeps *screen from being used when decoding failed and left it empty.
      continue;
    }
    ++tally.exported;
    tally.count(exportGif(makingOfGifOf(drive, name, *screen, colours), name, outDir, out, err));
  }
  if (names.empty()) out << "no saved pictures in " << printable(dataDisk.string()) << '\n';
  summarise(tally, "pictures", out);
  return tally.status();
}

int exportHistory(const std::filesystem::path& dataDisk, const std::filesystem::path& outDir,
                  const Colours& colours, std::ostream& out, std::ostream& err) {
  const std::filesystem::path folder = dataDisk / kHistoryFolder;
  Tally tally;
  // A problem with the folder itself becomes a skipped entry. That entry turns off the search for
  // skipped files below and keeps an empty file list from being reported as an empty history with
  // status 0.
  if (const std::string problem = historyFolderProblem(dataDisk); !problem.empty()) {
    tally.skipped.push_back({std::string(kHistoryFolder), problem});
  }
  const std::vector<std::filesystem::path> files = historyFiles(dataDisk);
  if (tally.skipped.empty()) tally.skipped = skippedInHistory(folder, files);
  tellSkipped(tally.skipped, err);
  if (files.empty() && tally.skipped.empty()) {
    out << "no drawings in the history " << printable(folder.string()) << '\n';
    return 0;
  }
  std::error_code ec;
  // With no files, ec keeps its starting value of no error, so a run that has only skipped entries
  // to report makes no folder and still reaches the summary.
  if (!files.empty()) std::filesystem::create_directories(outDir, ec);
  if (ec) {
    err << "crayonwhirligig: cannot make the folder " << printable(outDir.string()) << ": "
        << ec.message() << '\n';
    return 1;
  }
  for (const std::filesystem::path& file : files) {
    const std::string name = file.filename().string();
    const std::filesystem::path path = outDir / (name + ".png");
    std::optional<ScreenMemory> screen;
    const std::string why = exportPage(
        path, name, colours, [&] { return readHistoryFile(file); }, screen);
    if (!told(name, path, why, out, err)) {
      ++tally.notExported;
      continue;
    }
    ++tally.exported;
    const auto readMakingOf = [&] {
      // The ending is added to the drawing's whole file name and replaces no part of it.
      return readHistoryFile(file.string() + std::string(kMakingOfEnding));
    };
    tally.count(exportGif(makingOfGifOf(readMakingOf, *screen, colours), name, outDir, out, err));
  }
  summarise(tally, "history", out);
  return tally.status();
}

}  // namespace cw
