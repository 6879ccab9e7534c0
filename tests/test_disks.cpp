// The program disk as the build made it: each file in the format and size
// the program loads it in, the menu picture to its geometry, and the menu
// and title screens against the reference pictures someone looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/blocks.hpp"
#include "platform/files.hpp"
#include "platform/graphics.hpp"
#include "platform/macro.hpp"
#include "platform/png.hpp"

namespace cw {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const fs::path kProgramDisk = CW_BUILT_PROGRAM_DISK;
const fs::path kReferences = fs::path(CW_SOURCE_DIR) / "tests" / "reference";

Bytes readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

int word(const Bytes& bytes, std::size_t at) { return bytes.at(at) | (bytes.at(at + 1) << 8); }

// The menu picture's boxes, where the program highlights them.
struct Box {
  int x1, y1, x2, y2;
};
Box cellBox(int cell) {
  const int x = 20 + 70 * (cell % 4), y = 22 + 40 * (cell / 4);
  return {x, y, x + 69, cell >= 8 ? 146 : y + 39};
}
Box stampSquare(int stamp) { return {27 + 28 * stamp, 169, 39 + 28 * stamp, 181}; }
Box colourBox(int colour) { return {166 + 28 * colour, 172, 182 + 28 * colour, 180}; }
constexpr Box kNumbers{280, 168, 295, 183};  // text rows 22-23, columns 36-37
constexpr Box kEraserCorner{0, 0, 6, 6};

// The program disk in the drive, loaded the way start-up loads it.
class ProgramDisk : public ::testing::Test {
 protected:
  ProgramDisk() : m_(host_, DiskDrive(kProgramDisk, kProgramDisk, kProgramDisk)) {
    m_.drive.insert(Disk::Program);
  }

  void showMenu() {
    loadImageFile(m_, "MENU.PIC", menuImage_);
    clearScreen(m_);
    pasteBlock(m_, 19, 0, menuImage_, PasteAction::Xor);
  }
  void invert(Box b) {
    std::array<std::uint8_t, kWorkBlockBytes> work{};
    captureBlock(m_, b.x1, b.y1, b.x2, b.y2, work);
    pasteBlock(m_, b.x1, b.y1, work, PasteAction::CopyInverted);
  }
  std::vector<int> pixelsIn(Box b) {
    std::vector<int> pixels;
    for (int y = b.y1; y <= b.y2; ++y)
      for (int x = b.x1; x <= b.x2; ++x) pixels.push_back(getPixel(m_, x, y));
    return pixels;
  }

  NullHost host_;
  Machine m_;
  std::array<std::uint8_t, kFullScreenBlockBytes> menuImage_{};
};

// ---- The memory-image files -----------------------------------------------

struct ImageFileCase {
  const char* name;
  std::size_t minLength, maxLength;  // of the data
  int blockWidthBits, blockHeight;   // 0 when the data is not a block
};

TEST(ProgramDiskFiles, EachMemoryImageHasItsHeaderLengthAndBlockSize) {
  const ImageFileCase cases[] = {
      {"MAIN.PIC", 16384, 16384, 0, 0},
      {"MENU.PIC", blockBytes(301, 200), blockBytes(301, 200), 602, 200},
      {"cross.dat", blockBytes(13, 13), blockBytes(13, 13), 26, 13},
      {"xlr.sbr", 1, 422, 0, 0},
  };
  for (const ImageFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = readBytes(kProgramDisk / c.name);
    ASSERT_GE(file.size(), 7U);
    EXPECT_EQ(file[0], 0xFD);
    const std::size_t length = static_cast<std::size_t>(word(file, 5));
    EXPECT_GE(length, c.minLength);
    EXPECT_LE(length, c.maxLength);
    EXPECT_GE(file.size(), 7 + length + 1) << "the data and the end mark";
    EXPECT_EQ(file.size() % 128, 0U) << "whole 128-byte records";
    if (c.blockWidthBits != 0) {
      EXPECT_EQ(word(file, 7), c.blockWidthBits);
      EXPECT_EQ(word(file, 9), c.blockHeight);
    }
  }
  EXPECT_LE(blockBytes(301, 200), kFullScreenBlockBytes);
  EXPECT_LE(blockBytes(13, 13), kSmallBlockBytes);
}

TEST_F(ProgramDisk, EveryFileLoadsIntoTheBufferStartUpGivesIt) {
  std::array<std::uint8_t, kSmallBlockBytes> star{};
  std::array<std::uint8_t, 422> module{};
  EXPECT_NO_THROW(loadScreenFile(m_, "MAIN.PIC"));
  EXPECT_NO_THROW(loadImageFile(m_, "MENU.PIC", menuImage_));
  EXPECT_NO_THROW(loadImageFile(m_, "cross.dat", star));
  EXPECT_NO_THROW(loadImageFile(m_, "xlr.sbr", module));
  EXPECT_EQ(std::string(module.begin(), module.begin() + 4), "XLR1");
}

TEST_F(ProgramDisk, TheStarIs13By13InColour3WithItsCentrePixelSet) {
  std::array<std::uint8_t, kSmallBlockBytes> star{};
  loadImageFile(m_, "cross.dat", star);
  ASSERT_EQ(blockWidth(star), 13);
  ASSERT_EQ(blockHeight(star), 13);
  clearScreen(m_);
  pasteBlock(m_, 100, 100, star, PasteAction::Xor);
  EXPECT_EQ(getPixel(m_, 106, 106), 3) << "the hot spot is part of the star";
  for (int v : pixelsIn({100, 100, 112, 112})) EXPECT_TRUE(v == 0 || v == 3);
}

// ---- The first picture set --------------------------------------------------

TEST_F(ProgramDisk, ThePictureSetHoldsSixteenOrMoreCleanPictures) {
  std::vector<std::string> pictures;
  openTextFile(m_, "set1.stm");
  while (!atEndOfFile(m_)) pictures.push_back(readItem(m_));
  closeFile(m_);
  EXPECT_GE(pictures.size(), 16U);
  EXPECT_LE(pictures.size(), 81U);
  for (const std::string& p : pictures) {
    EXPECT_FALSE(p.empty());
    EXPECT_EQ(p.find_first_not_of("udlrefghb0123456789"), std::string::npos) << p;
  }
}

// Drawn at one pixel a step, as the picture menu draws it, each picture must
// stay inside the box the menu lifts it off as.
TEST_F(ProgramDisk, EveryPictureStaysInsideTheBoxThePictureMenuCaptures) {
  openTextFile(m_, "set1.stm");
  while (!atEndOfFile(m_)) {
    const std::string picture = readItem(m_);
    clearScreen(m_);
    constexpr int kX = 100, kY = 100;
    drawMacro(m_, "c3 s4 bm" + std::to_string(kX) + "," + std::to_string(kY) + picture);
    int inside = 0, outside = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        if (getPixel(m_, x, y) == 0) continue;
        const bool in = x >= kX - 6 && x <= kX + 34 && y >= kY - 30 && y <= kY + 2;
        (in ? inside : outside) += 1;
      }
    }
    EXPECT_GT(inside, 0) << picture;
    EXPECT_EQ(outside, 0) << picture;
  }
  closeFile(m_);
}

// ---- The menu picture ---------------------------------------------------------

TEST_F(ProgramDisk, StampsAreOnlyColours0And3SoThatRecolouringWorks) {
  showMenu();
  for (int s = 0; s < 5; ++s) {
    SCOPED_TRACE("stamp " + std::to_string(s));
    int drawn = 0;
    for (int v : pixelsIn(stampSquare(s))) {
      EXPECT_TRUE(v == 0 || v == 3) << v;
      drawn += v == 3;
    }
    EXPECT_GT(drawn, 0);
  }
}

TEST_F(ProgramDisk, ColourBoxesShowTheirColoursWithTheStartUpColour3Inverted) {
  showMenu();
  auto middle = [&](int k) { return getPixel(m_, 174 + 28 * k, 176); };
  EXPECT_EQ(middle(0), 0);
  EXPECT_EQ(middle(1), 1);
  EXPECT_EQ(middle(2), 2);
  EXPECT_EQ(middle(3), 0) << "colour 3, inverted";
  // The highlight must not look like the box of colour 0.
  EXPECT_NE(pixelsIn(colourBox(3)), pixelsIn(colourBox(0)));
  invert(colourBox(3));  // what the first colour pick does
  EXPECT_EQ(middle(3), 3);
}

TEST_F(ProgramDisk, TheEraserCornerAndTheNumberAreaAreColour0) {
  showMenu();
  for (const Box& b : {kEraserCorner, kNumbers}) {
    for (int v : pixelsIn(b)) EXPECT_EQ(v, 0);
  }
}

TEST_F(ProgramDisk, EveryGridCellHasADrawing) {
  showMenu();
  for (int cell = 0; cell < 12; ++cell) {
    const Box b = cellBox(cell);
    const std::vector<int> inner = pixelsIn({b.x1 + 2, b.y1 + 2, b.x2 - 2, b.y2 - 2});
    EXPECT_GT(std::count_if(inner.begin(), inner.end(), [](int v) { return v != 0; }), 100)
        << "cell " << cell;
  }
}

// ---- Whole screens against the reference pictures ---------------------------

// Compares the screen, as shown in the start-up colours, with a committed
// reference. On a difference the candidate is written next to the test
// binary: look at it, and if it is right, commit it as the new reference.
void expectScreenMatchesReference(const ScreenMemory& screen, const std::string& name) {
  const Colours startUp{0, 1};
  const auto png = readPng(kReferences / (name + ".png"));
  ASSERT_TRUE(png.has_value()) << "no readable reference " << (kReferences / name).string();
  ASSERT_EQ(png->image.width, kScreenWidth);
  ASSERT_EQ(png->image.height, kScreenHeight);
  const Bytes& reference = png->image.rgb;
  const Bytes shown = screenRgb(screen, startUp);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < shown.size(); i += 3) {
    differing += !std::equal(shown.begin() + static_cast<std::ptrdiff_t>(i),
                             shown.begin() + static_cast<std::ptrdiff_t>(i + 3),
                             reference.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (differing != 0) {
    const fs::path candidate = fs::current_path() / (name + "-candidate.png");
    writeScreenPng(candidate, screen, startUp);
    ADD_FAILURE() << differing << " pixels differ from tests/reference/" << name
                  << ".png; the screen as built is " << candidate.string();
  }
}

TEST_F(ProgramDisk, TheMenuScreenMatchesItsReferencePicture) {
  showMenu();
  expectScreenMatchesReference(m_.screen, "menu");
}

TEST_F(ProgramDisk, TheTitleScreenMatchesItsReferencePicture) {
  loadScreenFile(m_, "MAIN.PIC");
  expectScreenMatchesReference(m_.screen, "title");
}

}  // namespace
}  // namespace cw
