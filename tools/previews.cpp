/*
 * Rebuilds the screens from the finished disk files and saves them as PNGs. The screen previews
 * run in turn on one shared machine, so each group begins by clearing the screen or copying an
 * image over what the last one left. PngFolder gathers the paths in the order written. A disk file
 * that is missing, or a PNG that cannot be written, ends the run with an exception, and the
 * pictures made before it stay in the folder.
 */
#include "tools/previews.hpp"

#include <algorithm>
#include <fstream>
#include <string>

#include "platform/blocks.hpp"
#include "platform/graphics.hpp"
#include "platform/macro.hpp"
#include "platform/png.hpp"
#include "platform/text.hpp"
#include "tools/set_sheet.hpp"
#include "tools/source_text.hpp"

namespace cw {
namespace {

// Both corners belong to the box, so its width is x2 - x1 + 1.
struct Box {
  int x1, y1, x2, y2;
};

// The boxes the menu highlights, as the program finds them.
Box cellBox(int cell) {
  // Twelve cells, four across: cell 9 is column 1 of row 2, x 90..159 and y 102..146. Only the
  // bottom row has y over 100, which makes its cells 45 pixels high and not 40.
  const int x = 20 + 70 * (cell % 4), y = 22 + 40 * (cell / 4);
  return {x, y, x + 69, y > 100 ? y + 44 : y + 39};
}
// Neighbours share a column of pixels: stamp 0 ends at x 48, where stamp 1 begins.
Box stampBox(int stamp) { return {20 + 28 * stamp, 160, 48 + 28 * stamp, 190}; }
Box colourBox(int colour) { return {166 + 28 * colour, 172, 182 + 28 * colour, 180}; }

constexpr int kColourPickedAtStart = 3;

// The data of a memory-image file, after its seven-byte header.
std::vector<std::uint8_t> imageData(const DiskFile& file) {
  // Low byte first: 0x10 and 0x02 give 528. at() throws on a file too short to hold the length.
  const std::size_t length = file.bytes.at(5) | (file.bytes.at(6) << 8);
  return {file.bytes.begin() + 7, file.bytes.begin() + 7 + static_cast<std::ptrdiff_t>(length)};
}

const DiskFile& fileNamed(const std::vector<DiskFile>& files, const std::string& name) {
  const auto found =
      std::find_if(files.begin(), files.end(), [&](const DiskFile& f) { return f.name == name; });
  if (found == files.end()) throw SourceError("no " + name + " to preview");
  return *found;
}

// Reads the box off the screen and pastes it back inverted at the same corner, so whatever is to
// be highlighted must be drawn first.
void invertBox(Machine& m, Box b) {
  std::vector<std::uint8_t> block(blockBytes(b.x2 - b.x1 + 1, b.y2 - b.y1 + 1));
  captureBlock(m, b.x1, b.y1, b.x2, b.y2, block);
  pasteBlock(m, b.x1, b.y1, block, PasteAction::CopyInverted);
}

void showMenu(Machine& m, const std::vector<std::uint8_t>& menu) {
  clearScreen(m);
  // Xor on the cleared screen leaves the menu just as it is; over an old picture the two would
  // mix.
  pasteBlock(m, kMenuPictureLeft, 0, menu, PasteAction::Xor);
}

class PngFolder {
 public:
  explicit PngFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
  }
  void write(const std::string& name, const Machine& m) {
    const std::filesystem::path path = folder_ / (name + ".png");
    if (!writeScreenPng(path, m.screen, Colours{0, 1})) {
      throw SourceError(path.string() + ": cannot be written");
    }
    written.push_back(path);
  }
  void write(const std::string& name, const std::vector<std::uint8_t>& png) {
    const std::filesystem::path path = folder_ / (name + ".png");
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (png.empty() || !file) throw SourceError(path.string() + ": cannot be written");
    written.push_back(path);
  }
  std::vector<std::filesystem::path> written;

 private:
  std::filesystem::path folder_;
};

void menuPreviews(PngFolder& out, Machine& m, const std::vector<std::uint8_t>& menu) {
  showMenu(m, menu);
  out.write("menu", m);
  for (int cell = 0; cell < 12; ++cell) {
    // Drawn afresh for each cell, or the earlier highlights would stay.
    showMenu(m, menu);
    invertBox(m, cellBox(cell));
    out.write("menu-cell-" + std::to_string(cell), m);
  }
  for (int stamp = 0; stamp < 5; ++stamp) {
    showMenu(m, menu);
    invertBox(m, stampBox(stamp));
    out.write("menu-stamp-" + std::to_string(stamp), m);
  }
  for (int colour = 0; colour < 4; ++colour) {
    showMenu(m, menu);
    invertBox(m, colourBox(kColourPickedAtStart));
    // For colours 0 to 2 two boxes stand inverted: the one picked at the start and the one the PNG
    // is named after.
    invertBox(m, colourBox(colour));
    out.write("menu-colour-" + std::to_string(colour), m);
  }
}

// The file menu as the child sees it at the title entry of a save, and the
// clear question with the area that answers YES outlined (the star's hot
// spot within x 59..125, y 65..127).
void dialogPreviews(PngFolder& out, Machine& m, const std::vector<DiskFile>& files) {
  const auto show = [&](const std::string& name) {
    const std::vector<std::uint8_t> screen = imageData(fileNamed(files, name));
    std::copy(screen.begin(), screen.end(), m.screen.begin());
  };
  show("tools.pic");
  out.write("tools", m);
  // Drawn over the tools screen, which therefore has to be saved first.
  drawBox(m, 36, 83, 276, 102, 3);
  setTextPosition(m, 22, 6);
  printText(m, "Type title and press <ENTER>.");
  setTextPosition(m, 5, 6);
  printText(m, "Your picture title? CAT_____");
  out.write("tools-save", m);
  show("yesno.pic");
  out.write("yesno", m);
  drawBox(m, 59, 65, 125, 127, 2);
  out.write("yesno-yes-area", m);
}

// The star on stripes of the four colours, where it must show on each.
void starPreview(PngFolder& out, Machine& m, const std::vector<std::uint8_t>& star) {
  clearScreen(m);
  for (int c = 0; c < 4; ++c) fillBox(m, 80 * c, 0, 80 * c + 79, 199, c);
  for (int c = 0; c < 4; ++c) {
    // Five stars a stripe, y 20 to 180, each 10 pixels further right than the one above: 15 to 55
    // from the stripe's left edge.
    for (int y = 20; y < 190; y += 40)
      pasteBlock(m, 80 * c + 10 + y / 4, y, star, PasteAction::Xor);
  }
  out.write("star", m);
}

// The set's contact sheet, as its authors see it (tools/set_sheet.hpp).
void setSheet(PngFolder& out, const std::string& name, const DiskFile& set) {
  // The bytes of the finished file are read back, so the sheet shows what is on the disk rather
  // than the source.
  const std::string text(set.bytes.begin(), set.bytes.end());
  out.write(name, contactSheetPng(readSetItems(text), SheetOptions{}));
}

}  // namespace

std::vector<std::filesystem::path> writePreviews(const std::vector<DiskFile>& files,
                                                 const std::filesystem::path& folder) {
  PngFolder out(folder);
  NullHost host;
  Machine m(host);
  const std::vector<std::uint8_t> title = imageData(fileNamed(files, "MAIN.PIC"));
  std::copy(title.begin(), title.end(), m.screen.begin());
  out.write("title", m);
  menuPreviews(out, m, imageData(fileNamed(files, "MENU.PIC")));
  starPreview(out, m, imageData(fileNamed(files, "cross.dat")));
  dialogPreviews(out, m, files);
  setSheet(out, "set1", fileNamed(files, "set1.stm"));
  return out.written;
}

}  // namespace cw
