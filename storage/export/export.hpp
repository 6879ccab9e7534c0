#pragma once
// For parents: every saved picture of the data disk as a PNG file, to keep,
// mail or print elsewhere (crayonwhirligig --export DIR). A library of its
// own (cw_export), as it needs libpng, which the browser build has not.

#include <filesystem>
#include <iosfwd>

#include "platform/host.hpp"

namespace cw {

// Writes DIR/NAME.png for each saved picture NAME of the data disk (its
// files without an extension), in the colours given, at the screen's 4:3
// shape (each pixel 5 by 6 square pixels: 1600 by 1200), replacing an
// earlier export of the same picture. Says on `out` what it wrote and on
// `err` which files it could not read and why. Returns the exit status:
// 0 when every picture was exported, 1 when any was not (or the data disk
// cannot be read, or DIR cannot be made).
int exportPictures(const std::filesystem::path& dataDisk, const std::filesystem::path& outDir,
                   const Colours& colours, std::ostream& out, std::ostream& err);

// The same for the drawings AUTOSAVE replaced (the data disk's history):
// DIR/NAME.png for each, NAME the kept file's name (it tells when it was
// drawn), oldest first. Nothing to export is no failure.
int exportHistory(const std::filesystem::path& dataDisk, const std::filesystem::path& outDir,
                  const Colours& colours, std::ostream& out, std::ostream& err);

}  // namespace cw
