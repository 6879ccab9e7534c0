/*
 * Builds the contents of the program disk's files in memory from the source folder. Each screen or
 * block is drawn on a fresh machine with a null host, then saved as the whole screen memory or as
 * a captured rectangle, so nothing carries over from one file to the next. The settings and the
 * picture set skip the machine and go from parsed lines to bytes. The language has to be set on a
 * machine before its script runs, because words are translated while they are drawn.
 */
#include "tools/disk_files.hpp"

#include "platform/blocks.hpp"
#include "platform/files.hpp"
#include "platform/graphics.hpp"
#include "tools/draw_script.hpp"
#include "tools/module_settings.hpp"
#include "tools/picture_set.hpp"
#include "tools/pixel_grid.hpp"

namespace cw {
namespace {

constexpr int kStarSide = 13;
// Row and column of the centre pixel, counted from 0: six pixels lie on either side of it.
constexpr int kStarHotSpot = 6;

std::vector<std::uint8_t> imageFile(std::uint16_t segment, std::span<const std::uint8_t> data) {
  return makeImageFile(segment, 0, data);
}

// A block captured from the screen, cut to its own size.
std::vector<std::uint8_t> capture(Machine& m, int x1, int y1, int x2, int y2) {
  // Both corners belong to the block, hence the + 1: x 19 to 319 is 301 pixels wide.
  std::vector<std::uint8_t> block(blockBytes(x2 - x1 + 1, y2 - y1 + 1));
  captureBlock(m, x1, y1, x2, y2, block);
  return block;
}

DiskFile titleFile(const DataSources& data, const Catalogue& language) {
  NullHost host;
  Machine m(host);
  m.messages = language;
  drawTitleScreen(m, data);
  return {"MAIN.PIC", screenImageFile(m.screen)};
}

DiskFile menuFile(const DataSources& data, const Catalogue& language) {
  NullHost host;
  Machine m(host);
  m.messages = language;
  drawMenuScreen(m, data);
  const std::vector<std::uint8_t> block =
      capture(m, kMenuPictureLeft, 0, kScreenWidth - 1, kScreenHeight - 1);
  return {"MENU.PIC", imageFile(kScreenSegment, block)};
}

DiskFile starFile(const DataSources& data) {
  const std::vector<SourceLine> lines = gridRows(data.lines("cross.txt"));
  // This has to come before the checks below, which report their errors at the first line.
  if (lines.empty()) throw SourceError("cross.txt: no star in it");
  const PixelGrid star = parsePixelGrid(lines);
  if (star.width() != kStarSide || star.height() != kStarSide) {
    failAt(lines.front(), "the star is 13 rows of 13 pixels");
  }
  for (const auto& row : star.rows) {
    for (int v : row) {
      // Drawn by exclusive-or: colour 3 flips every colour to another.
      if (v != 0 && v != 3) failAt(lines.front(), "the star is drawn in colour 3 only");
    }
  }
  // The size check above guarantees that this row and column exist.
  if (star.rows[kStarHotSpot][kStarHotSpot] == 0) {
    failAt(lines.front(), "the hot spot, the centre pixel, must be part of the star");
  }
  NullHost host;
  Machine m(host);
  clearScreen(m);
  drawPixelGrid(m, 0, 0, star);
  return {"cross.dat", imageFile(kScreenSegment, capture(m, 0, 0, kStarSide - 1, kStarSide - 1))};
}

// A dialog screen of the program disk: the whole screen memory.
DiskFile dialogScreen(const DataSources& data, const std::string& name, const std::string& script,
                      const Catalogue& language) {
  NullHost host;
  Machine m(host);
  m.messages = language;
  clearScreen(m);
  runDrawScript(m, data.lines(script), data.font());
  return {name, screenImageFile(m.screen)};
}

DiskFile moduleFile(const DataSources& data) {
  return {"xlr.sbr", imageFile(0, readModuleSettings(data.lines("xlr.txt")))};
}

// The set is parsed and written out again rather than copied, so the disk gets the form
// pictureSetFile produces.
DiskFile pictureSet(const DataSources& data, const std::string& name) {
  const std::string text = pictureSetFile(readPictureSet(data.lines(name)));
  return {name, std::vector<std::uint8_t>(text.begin(), text.end())};
}

}  // namespace

DataSources::DataSources(std::filesystem::path folder) : folder_(std::move(folder)) {
  // The folder is already set when the body runs, and lines() depends on it. The font is parsed
  // once here and shared by all the scripts.
  font_ = parseBigFont(lines("letters.txt"));
}

// Reads the file anew at every call; nothing but the font is kept.
std::vector<SourceLine> DataSources::lines(const std::string& name) const {
  const std::string path = (folder_ / name).string();
  return splitLines(path, readSourceFile(path));
}

// Words come out in the language m.messages holds at this moment, so the caller sets it first.
void drawTitleScreen(Machine& m, const DataSources& data) {
  clearScreen(m);
  runDrawScript(m, data.lines("title.draw"), data.font());
}

void drawMenuScreen(Machine& m, const DataSources& data) {
  clearScreen(m);
  runDrawScript(m, data.lines("menu.draw"), data.font());
}

// The files are made in the order listed, and an exception from one of them means that none are
// returned. The star, the module settings and the picture set don't depend on the language.
std::vector<DiskFile> programDiskFiles(const DataSources& data, const Catalogue& language) {
  return {titleFile(data, language),
          menuFile(data, language),
          starFile(data),
          moduleFile(data),
          pictureSet(data, "set1.stm"),
          dialogScreen(data, "tools.pic", "tools.draw", language),
          dialogScreen(data, "yesno.pic", "yesno.draw", language)};
}

}  // namespace cw
