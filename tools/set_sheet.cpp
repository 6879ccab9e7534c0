#include "tools/set_sheet.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iostream>
#include <optional>

#include "pictures/picture_strings.hpp"
#include "platform/files.hpp"
#include "platform/graphics.hpp"
#include "platform/macro.hpp"
#include "platform/outside_text.hpp"
#include "platform/palette.hpp"
#include "platform/png.hpp"
#include "platform/text.hpp"
#include "tools/picture_set.hpp"
#include "tools/source_text.hpp"

namespace cw {
namespace {

// ---- Reading and checking --------------------------------------------------

// CR LF, CR and LF each end one line.
int lineAt(std::string_view bytes, std::size_t at) {
  int line = 1;
  for (std::size_t i = 0; i < at; ++i) {
    if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= at || bytes[i + 1] != '\n'))) ++line;
  }
  return line;
}

std::size_t firstAfterSeparators(std::string_view bytes, std::size_t at) {
  while (at < bytes.size() && (bytes[at] == ' ' || bytes[at] == '\r' || bytes[at] == '\n')) ++at;
  return at;
}

// ---- The sheet's picture, in pixel values ----------------------------------

class Canvas {
 public:
  Canvas(int width, int height, int background)
      : width_(width),
        height_(height),
        pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                static_cast<std::uint8_t>(background)) {}

  int width() const { return width_; }
  int height() const { return height_; }
  void set(int x, int y, int value) {
    if (x >= 0 && y >= 0 && x < width_ && y < height_)
      pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
              static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(value);
  }
  int at(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
  }
  void fill(int x1, int y1, int x2, int y2, int value) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) set(x, y, value);
  }
  void frame(int x1, int y1, int x2, int y2, int value) {
    for (int x = x1; x <= x2; ++x) {
      set(x, y1, value);
      set(x, y2, value);
    }
    for (int y = y1; y <= y2; ++y) {
      set(x1, y, value);
      set(x2, y, value);
    }
  }

 private:
  int width_, height_;
  std::vector<std::uint8_t> pixels_;
};

// The colours of the picture menu: black cells, cyan lines, white pictures.
constexpr Colours kMenuColours{0, 1};
constexpr int kCellColour = 0, kLineColour = 1, kOutsideColour = 2, kPictureColour = 3;

// Where a picture lies in its cell, in sheet pixels at one factor.
struct CellGeometry {
  int factor, margin, label;
  int boxWidth() const { return 41 * factor; }
  int boxHeight() const { return 33 * factor; }
  int width() const { return boxWidth() + 2 * margin; }
  int height() const { return label + boxHeight() + 2 * margin; }
  int boxLeft() const { return margin; }
  int boxTop() const { return label + margin; }
  int originX() const { return boxLeft() + 6 * factor; }
  int originY() const { return boxTop() + 30 * factor; }
};

CellGeometry cellGeometry(int factor) { return {factor, 4 + 4 * factor, 10}; }

// The screen's pixels of colour `value` copied into the canvas, the screen's
// top-left corner at (left, top); only the first width x height of it.
void copyScreen(const Machine& m, Canvas& canvas, int left, int top, int width, int height) {
  for (int y = 0; y < std::min(height, kScreenHeight); ++y) {
    for (int x = 0; x < std::min(width, kScreenWidth); ++x) {
      const int v = pixelAt(m.screen, x, y);
      if (v != 0) canvas.set(left + x, top + y, v);
    }
  }
}

// The command the pad's picture drawing composes (placedPictureCommand), but
// able to start off the screen: the interpreter's absolute move takes no
// negative corner, so the pen is walked there one pixel a step before the
// scale is set.
std::string placedCommand(const std::string& picture, int originX, int originY, int factor) {
  std::string c = "c3 s4 bm0,0";
  c += (originX < 0 ? "bl" : "br") + std::to_string(std::abs(originX));
  c += (originY < 0 ? "bu" : "bd") + std::to_string(std::abs(originY));
  return c + "s" + std::to_string(4 * factor) + picture;
}

// The picture drawn into its cell. At one pixel a step by the menu's own
// drawing; larger, a screen-sized tile at a time, so that a picture larger
// than the screen comes out whole.
void drawPictureInCell(Program& p, Canvas& canvas, const std::string& picture,
                       const CellGeometry& g, int cellX, int cellY) {
  Machine& m = p.machine;
  if (g.factor == 1) {
    clearScreen(m);
    p.pictureStrings[0] = picture;
    drawMenuPicture(p, 0, g.originX(), g.originY());
    copyScreen(m, canvas, cellX, cellY, g.width(), g.height());
    return;
  }
  for (int tileY = 0; tileY < g.height(); tileY += kScreenHeight) {
    for (int tileX = 0; tileX < g.width(); tileX += kScreenWidth) {
      clearScreen(m);
      drawMacro(m, placedCommand(picture, g.originX() - tileX, g.originY() - tileY, g.factor));
      copyScreen(m, canvas, cellX + tileX, cellY + tileY, g.width() - tileX, g.height() - tileY);
    }
  }
}

// Whatever lies outside the box is left behind when the child moves the
// picture: shown in another colour so that the author sees it at once.
void markOutsideBox(Canvas& canvas, const CellGeometry& g, int cellX, int cellY) {
  for (int y = cellY; y < cellY + g.height(); ++y) {
    for (int x = cellX; x < cellX + g.width(); ++x) {
      const int bx = x - cellX - g.boxLeft(), by = y - cellY - g.boxTop();
      const bool inside = bx >= 0 && by >= 0 && bx < g.boxWidth() && by < g.boxHeight();
      if (!inside && canvas.at(x, y) == kPictureColour) canvas.set(x, y, kOutsideColour);
    }
  }
}

void drawText(Machine& m, Canvas& canvas, const std::string& text, int left, int top) {
  clearScreen(m);
  setTextPosition(m, 1, 1);
  printText(m, text);
  // On its own black ground, whatever lies under it.
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8 * static_cast<int>(text.size()); ++x)
      canvas.set(left + x, top + y, pixelAt(m.screen, x, y));
  }
}

// A picture the program would refuse gets a cross instead of a drawing.
void crossOut(Canvas& canvas, const CellGeometry& g, int cellX, int cellY) {
  const int x1 = cellX + g.boxLeft(), y1 = cellY + g.boxTop();
  for (int i = 0; i < std::min(g.boxWidth(), g.boxHeight()); ++i) {
    canvas.set(x1 + i, y1 + i, kOutsideColour);
    canvas.set(x1 + g.boxWidth() - 1 - i, y1 + i, kOutsideColour);
  }
}

bool drawable(const std::string& picture) {
  PictureExtent extent;
  return pictureFault(picture, extent).empty();
}

void drawCell(Program& p, Canvas& canvas, const SetItem& item, int index, const CellGeometry& g,
              int cellX, int cellY) {
  canvas.fill(cellX, cellY, cellX + g.width() - 1, cellY + g.height() - 1, kCellColour);
  canvas.frame(cellX + g.boxLeft() - 1, cellY + g.boxTop() - 1, cellX + g.boxLeft() + g.boxWidth(),
               cellY + g.boxTop() + g.boxHeight(), kLineColour);
  if (item.cutShort || !drawable(item.picture)) {
    crossOut(canvas, g, cellX, cellY);
  } else {
    drawPictureInCell(p, canvas, item.picture, g, cellX, cellY);
    markOutsideBox(canvas, g, cellX, cellY);
  }
  // Last, so that a picture running up out of its box leaves it readable.
  drawText(p.machine, canvas, std::to_string(index), cellX + 2, cellY + 1);
}

// ---- Pages ------------------------------------------------------------------

constexpr int kPerPage = 16, kAcross = 4, kGap = 2, kPageGap = 8, kPageTitle = 12;

// A page as wide and as tall as its pictures need, up to four by four.
struct PageGeometry {
  CellGeometry cell;
  int across, down;
  int width() const { return across * (cell.width() + kGap) + kGap; }
  int height() const { return kPageTitle + down * (cell.height() + kGap) + kGap; }
};

PageGeometry pageGeometry(int factor, int mostOnAPage) {
  const int across = std::clamp(mostOnAPage, 1, kAcross);
  return {cellGeometry(factor), across, std::clamp((mostOnAPage + kAcross - 1) / kAcross, 1, 4)};
}

void drawPage(Program& p, Canvas& canvas, const std::vector<SetItem>& items, int page,
              const PageGeometry& g, int left, int top) {
  drawText(p.machine, canvas, "page " + std::to_string(page + 1), left + kGap, top + 2);
  const int first = page * kPerPage;
  for (int k = 0; k < kPerPage && first + k < static_cast<int>(items.size()); ++k) {
    const int x = left + kGap + (k % kAcross) * (g.cell.width() + kGap);
    const int y = top + kPageTitle + kGap + (k / kAcross) * (g.cell.height() + kGap);
    drawCell(p, canvas, items[static_cast<std::size_t>(first + k)], first + k, g.cell, x, y);
  }
}

// The screen's pixels were taller than wide (320 by 200 filled a 4:3
// picture tube): a sheet row stands for 5/6 of a screen row, so that the
// sheet shows the pictures' true shape with square pixels in any viewer.
RgbImage zoomedRgb(const Canvas& canvas, int zoom) {
  const int width = canvas.width() * zoom;
  const int height = (canvas.height() * zoom * 6 + 4) / 5;
  RgbImage image{width, height, {}};
  std::vector<std::uint8_t>& rgb = image.rgb;
  rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  std::size_t at = 0;
  for (int y = 0; y < height; ++y) {
    const int sourceY = std::min(canvas.height() - 1, y * 5 / (zoom * 6));
    for (int x = 0; x < width; ++x) {
      const Rgb c = rgbOf(canvas.at(x / zoom, sourceY), kMenuColours);
      rgb[at++] = c.r;
      rgb[at++] = c.g;
      rgb[at++] = c.b;
    }
  }
  return image;
}

// ---- The command --------------------------------------------------------------

std::optional<int> numberArgument(std::string_view text, int low, int high) {
  int n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc{} || end != text.data() + text.size() || n < low || n > high)
    return std::nullopt;
  return n;
}

int sheetUsage() {
  std::cerr << "usage: make_disks --sheet SET.stm OUT.png [--page N] [--factor 1-11] "
               "[--zoom 1-8]\n";
  return 2;
}

std::optional<std::string> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool writeWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

std::vector<SetItem> readSetItems(std::string_view fileBytes) {
  // As the program opens it: a byte-order mark is no part of the first item.
  const std::size_t first = fileBytes.size() - withoutByteOrderMark(fileBytes).size();
  OpenTextFile file{"set", std::string(fileBytes), first};
  std::vector<SetItem> items;
  while (!atEndOfText(file)) {
    const std::size_t start = firstAfterSeparators(file.bytes, file.position);
    SetItem item;
    item.line = lineAt(file.bytes, start);
    item.picture = readTextItem(file);
    item.cutShort = file.lastItemCut;
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<SetProblem> setProblems(const std::vector<SetItem>& items) {
  std::vector<SetProblem> problems;
  if (items.empty()) problems.push_back({0, "no pictures"});
  if (items.size() > static_cast<std::size_t>(kPictureSlots)) {
    problems.push_back({0, std::to_string(items.size()) + " pictures; a set holds at most 81"});
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    const SetItem& item = items[i];
    PictureExtent extent;
    std::string fault = item.cutShort ? "a picture holds at most 255 characters"
                                      : pictureFault(item.picture, extent);
    if (fault.empty()) fault = boxFault(extent);
    if (!fault.empty()) {
      problems.push_back({item.line, "picture " + std::to_string(i) + ": " + fault});
    }
  }
  return problems;
}

std::vector<std::uint8_t> contactSheetPng(const std::vector<SetItem>& items,
                                          const SheetOptions& options) {
  const int count = static_cast<int>(items.size());
  const int pages = std::max(1, (count + kPerPage - 1) / kPerPage);
  const int first = options.page > 0 ? options.page - 1 : 0;
  const int shown = options.page > 0 ? 1 : pages;
  const PageGeometry page = pageGeometry(
      options.factor, shown > 1 ? kPerPage : std::min(kPerPage, count - first * kPerPage));
  // Three pages side by side at one pixel a step, one when they are bigger.
  const int across = std::min(shown, options.factor == 1 ? 3 : 1);
  const int down = (shown + across - 1) / across;
  Canvas canvas(across * (page.width() + kPageGap) + kPageGap,
                down * (page.height() + kPageGap) + kPageGap, kLineColour);
  NullHost host;
  Machine m(host);
  Program p(m);
  for (int n = 0; n < shown; ++n) {
    const int left = kPageGap + (n % across) * (page.width() + kPageGap);
    const int top = kPageGap + (n / across) * (page.height() + kPageGap);
    canvas.fill(left, top, left + page.width() - 1, top + page.height() - 1, kCellColour);
    drawPage(p, canvas, items, first + n, page, left, top);
  }
  return encodePng(zoomedRgb(canvas, options.zoom), kSquarePixels);
}

int setSheetCommand(const std::vector<std::string>& arguments) {
  if (arguments.size() < 2) return sheetUsage();
  const std::string& setPath = arguments[0];
  const std::string& pngPath = arguments[1];
  SheetOptions options;
  std::optional<int> page, zoom;
  for (std::size_t i = 2; i < arguments.size(); i += 2) {
    if (i + 1 >= arguments.size()) return sheetUsage();
    const std::string& name = arguments[i];
    const std::string& value = arguments[i + 1];
    std::optional<int> n;
    if (name == "--factor") {
      n = numberArgument(value, 1, 11);
      if (n) options.factor = *n;
    } else if (name == "--zoom") {
      n = zoom = numberArgument(value, 1, 8);
    } else if (name == "--page") {
      n = page = numberArgument(value, 1, 99);
    }
    if (!n) return sheetUsage();
  }
  // Big pictures are big enough as they are.
  options.zoom = zoom.value_or(options.factor == 1 ? 2 : 1);
  const std::optional<std::string> bytes = readWholeFile(setPath);
  if (!bytes) {
    std::cerr << setPath << ": cannot be read\n";
    return 1;
  }
  const std::vector<SetItem> items = readSetItems(*bytes);
  if (page) {
    const int pages = (static_cast<int>(items.size()) + kPerPage - 1) / kPerPage;
    if (*page > pages) {
      std::cerr << setPath << ": has " << pages << " pages, no page " << *page << "\n";
      return 2;
    }
    options.page = *page;
  }
  if (!writeWholeFile(pngPath, contactSheetPng(items, options))) {
    std::cerr << pngPath << ": cannot be written\n";
    return 1;
  }
  const std::vector<SetProblem> problems = setProblems(items);
  for (const SetProblem& problem : problems) {
    std::cerr << setPath;
    if (problem.line > 0) std::cerr << ":" << problem.line;
    std::cerr << ": " << problem.text << "\n";
  }
  return problems.empty() ? 0 : 1;
}

}  // namespace cw
