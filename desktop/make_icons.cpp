// make_icons: the desktop icon, drawn at build time from the program disk's
// own star (cross.dat, made from data/cross.txt): the flashing star on the
// black screen, framed in the two colours of the menu's palette, cyan and
// magenta.
//
//   make_icons PROGRAM_DISK ICON_NAME OUT
//
// writes OUT/NxN/apps/ICON_NAME.png for the sizes desktops ask for and
// OUT/scalable/apps/ICON_NAME.svg, the folders of the hicolor icon theme.
// The star's pixels stay square and whole at every size (pixel art blurs
// when scaled by a fraction), so each size scales them by a whole number.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/blocks.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/machine.hpp"
#include "platform/palette.hpp"
#include "platform/png.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
constexpr int kSvgSize = 64;  // the SVG's own units; it scales to any size

// The adapter's colours the icon is painted in.
constexpr cw::Rgb kScreen = cw::kAdapterColours[0];  // black
constexpr cw::Rgb kFrame = cw::kAdapterColours[3];   // cyan, the menu's boxes
constexpr cw::Rgb kInner = cw::kAdapterColours[5];   // magenta
constexpr cw::Rgb kStar = cw::kAdapterColours[15];   // white

// The star as a grid of set pixels, row by row.
using Grid = std::vector<std::vector<bool>>;

Grid readStar(const fs::path& programDisk) {
  const fs::path path = programDisk / "cross.dat";
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  if (file.empty()) throw std::runtime_error(path.string() + ": cannot be read");
  const cw::ImageFileView image = cw::parseImageFile(file, "cross.dat");
  cw::NullHost host;
  cw::Machine m(host);
  cw::pasteBlock(m, 0, 0, image.data, cw::PasteAction::Copy);
  Grid grid(static_cast<std::size_t>(cw::blockHeight(image.data)));
  for (std::size_t y = 0; y < grid.size(); ++y) {
    for (int x = 0; x < cw::blockWidth(image.data); ++x) {
      grid[y].push_back(cw::pixelAt(m.screen, x, static_cast<int>(y)) != 0);
    }
  }
  return grid;
}

// Where the star goes on a tile of `size`: a whole number of icon pixels
// for each of its pixels, about four fifths of the tile, centred.
struct Placement {
  int scale, left, top, frame;
};
Placement place(const Grid& star, int size) {
  const int side = static_cast<int>(star.size());
  const int scale = std::max(1, size * 4 / 5 / side);
  return {scale, (size - side * scale) / 2, (size - side * scale) / 2, std::max(1, size / 32)};
}

cw::RgbImage drawIcon(const Grid& star, int size) {
  const Placement p = place(star, size);
  cw::RgbImage image{size, size, {}};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int edge = std::min({x, y, size - 1 - x, size - 1 - y});
      const int sx = (x - p.left) / p.scale, sy = (y - p.top) / p.scale;
      const bool onStar = x >= p.left && y >= p.top && sy < static_cast<int>(star.size()) &&
                          sx < static_cast<int>(star[0].size()) &&
                          star[static_cast<std::size_t>(sy)][static_cast<std::size_t>(sx)];
      const cw::Rgb c = onStar               ? kStar
                        : edge < p.frame     ? kFrame
                        : edge < 2 * p.frame ? kInner
                                             : kScreen;
      image.rgb.insert(image.rgb.end(), {c.r, c.g, c.b});
    }
  }
  return image;
}

std::string hex(cw::Rgb c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

std::string square(int at, int side, cw::Rgb colour) {
  return "  <rect x=\"" + std::to_string(at) + "\" y=\"" + std::to_string(at) + "\" width=\"" +
         std::to_string(side) + "\" height=\"" + std::to_string(side) + "\" fill=\"" + hex(colour) +
         "\"/>\n";
}

// The same drawing as squares: the tile, the frame, and one rectangle for
// each run of star pixels in a row.
std::string drawSvg(const Grid& star) {
  const Placement p = place(star, kSvgSize);
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kSvgSize << "\" height=\""
      << kSvgSize << "\" viewBox=\"0 0 " << kSvgSize << ' ' << kSvgSize
      << "\" shape-rendering=\"crispEdges\">\n"
      << "  <rect width=\"" << kSvgSize << "\" height=\"" << kSvgSize << "\" fill=\"" << hex(kFrame)
      << "\"/>\n"
      << square(p.frame, kSvgSize - 2 * p.frame, kInner)
      << square(2 * p.frame, kSvgSize - 4 * p.frame, kScreen) << "  <g fill=\"" << hex(kStar)
      << "\">\n";
  for (std::size_t y = 0; y < star.size(); ++y) {
    for (std::size_t x = 0; x < star[y].size();) {
      if (!star[y][x]) {
        ++x;
        continue;
      }
      const std::size_t start = x;
      while (x < star[y].size() && star[y][x]) ++x;
      svg << "    <rect x=\"" << p.left + static_cast<int>(start) * p.scale << "\" y=\""
          << p.top + static_cast<int>(y) * p.scale << "\" width=\""
          << static_cast<int>(x - start) * p.scale << "\" height=\"" << p.scale << "\"/>\n";
    }
  }
  svg << "  </g>\n</svg>\n";
  return svg.str();
}

void makeIcons(const fs::path& programDisk, const std::string& name, const fs::path& out) {
  const Grid star = readStar(programDisk);
  if (star.empty() || star[0].empty()) throw std::runtime_error("cross.dat holds no star");
  for (int size : kIconSizes) {
    const fs::path folder = out / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    fs::create_directories(folder);
    if (!cw::writePng(folder / (name + ".png"), drawIcon(star, size), cw::kSquarePixels)) {
      throw std::runtime_error((folder / (name + ".png")).string() + ": cannot be written");
    }
  }
  fs::create_directories(out / "scalable" / "apps");
  std::ofstream svg(out / "scalable" / "apps" / (name + ".svg"), std::ios::trunc);
  svg << drawSvg(star);
  if (!svg) throw std::runtime_error(name + ".svg: cannot be written");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: make_icons PROGRAM_DISK ICON_NAME OUT\n";
    return 2;
  }
  try {
    makeIcons(argv[1], argv[2], argv[3]);
  } catch (const std::exception& e) {
    std::cerr << "make_icons: " << e.what() << '\n';
    return 1;
  } catch (const cw::DiskError& e) {
    std::cerr << "make_icons: cross.dat: disk error " << e.code << '\n';
    return 1;
  }
  return 0;
}
