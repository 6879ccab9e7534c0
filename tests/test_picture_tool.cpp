#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/blocks.hpp"
#include "platform/graphics.hpp"
#include "tests/picture_fixture.hpp"

namespace cw {
namespace {

using namespace picturetest;
using padtest::countColour;
using padtest::dumpTo;
using padtest::padOf;
using shelltest::readDump;
using shelltest::sameScreen;
using shelltest::stickAt;

// The square of 10 steps, and a line of 10 steps to the right.
const std::string kSet = setFile({"r10u10l10d10", "r10", "r20u20e5l4"});

// The picture menu, picture `index` (in the first row) chosen, and the pad
// with the pointer at (x, y).
std::string onPadWith(int index, int x, int y) {
  return openPictureMenu() + chooseCell(index, 0) + stickAt(x, y) + "wait 100\n" + topClick();
}
std::string moveTo(int x, int y) { return stickAt(x, y) + "wait 200\n"; }
std::string bottomClick() { return "click bottom\nwait 800\n"; }

// The image of the chosen cell, as the picture menu captured it.
std::vector<std::uint8_t> imageOf(const Program& p) {
  const auto bytes = blockBytes(blockWidth(p.workBlock), blockHeight(p.workBlock));
  return {p.workBlock.begin(), p.workBlock.begin() + static_cast<std::ptrdiff_t>(bytes)};
}

ScreenMemory withImageAt(ScreenMemory pad, const std::vector<std::uint8_t>& image, int x, int y) {
  NullHost host;
  Machine m(host);
  m.screen = pad;
  pasteBlock(m, x, y, image, PasteAction::Xor);
  return m.screen;
}

// At size 1 the picture lands exactly on the image the child saw; it stays
// chosen, and the image follows the pointer again.
TEST(PictureTool, AtSizeOneThePictureCoversItsImage) {
  const PictureDisks disks(kSet);
  TempDir dir;
  const ScenarioResult r = disks.run(onPadWith(2, 20, 60) + bottomClick() + bottomClick() +
                                     moveTo(200, 100) + topClick() + dumpTo(dir / "menu"));
  ASSERT_TRUE(r.program);
  EXPECT_TRUE(showsPictureMenu(readDump(dir / "menu")));
  EXPECT_TRUE(r.program->pictureChosen);
  const std::vector<std::uint8_t> image = imageOf(*r.program);
  const ScreenMemory pad = padOf(r);
  EXPECT_TRUE(sameScreen(pad, withImageAt(ScreenMemory{}, image, 20, 60)));
  EXPECT_GT(countColour(pad, 3), 40);
}

// The image is shown inside the screen; sizing starts from where it was
// shown, and the picture's origin lies 6 right of and 30 below it.
TEST(PictureTool, TheAnchorIsWhereTheImageWasShown) {
  const PictureDisks disks(kSet);
  TempDir dir;
  const ScenarioResult r =
      disks.run(onPadWith(1, 300, 190) + bottomClick() + dumpTo(dir / "sizing"));
  ASSERT_TRUE(r.program);
  EXPECT_TRUE(r.program->sizingPicture);
  EXPECT_EQ(r.program->anchorX, 279);
  EXPECT_EQ(r.program->anchorY, 167);
  // Size 11 from (285, 197): the line of picture 1 to the screen's edge,
  // and no image left at the anchor. An exclusive-or segment leaves out its
  // end pixel, here (319, 197).
  const ScreenMemory sizing = readDump(dir / "sizing");
  for (int x = 285; x <= 318; ++x) EXPECT_EQ(pixelAt(sizing, x, 197), 3) << x;
  EXPECT_EQ(pixelAt(sizing, 284, 197), 0);
  EXPECT_EQ(countColour(sizing, 3), 34);
}

// A window closed during sizing keeps the pad as it was drawn, without the
// outline and without the image: while the outline is shown, and while the
// program waits for the release of the press that places the picture.
TEST(PictureTool, ClosingWhileSizingKeepsOnlyWhatWasPlaced) {
  const struct {
    const char* what;
    std::string end;
  } cases[] = {
      {"the outline shown", moveTo(70, 100)},
      {"the placing press held", moveTo(70, 100) + "press bottom\nwait 500\n"},
      {"the cancelling press held", moveTo(70, 100) + "press top\nwait 500\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const PictureDisks disks(kSet);
    const ScenarioResult r = disks.run(onPadWith(1, 0, 20) + bottomClick() + bottomClick() +
                                       moveTo(50, 100) + bottomClick() + c.end);
    ASSERT_TRUE(r.program);
    const std::filesystem::path kept = r.dataDisk / "AUTOSAVE";
    ASSERT_TRUE(std::filesystem::exists(kept));
    NullHost host;
    Machine line(host);
    drawLine(line, 6, 50, 16, 50, 3);  // the picture placed at size 1
    EXPECT_TRUE(sameScreen(readDump(kept), line.screen));
  }
}

// The outline changes only when the pointer's x crosses into another band
// of 30 pixels.
TEST(PictureTool, TheOutlineFollowsTheSizeBands) {
  const PictureDisks disks(kSet);
  TempDir dir;
  const ScenarioResult r =
      disks.run(onPadWith(0, 35, 60) + bottomClick() + dumpTo(dir / "35") + moveTo(55, 60) +
                dumpTo(dir / "55") + moveTo(60, 60) + dumpTo(dir / "60"));
  ASSERT_TRUE(r.program);
  const ScreenMemory at35 = readDump(dir / "35"), at55 = readDump(dir / "55"),
                     at60 = readDump(dir / "60");
  EXPECT_TRUE(sameScreen(at55, at35));
  // The square from the origin (41, 90): 20 pixels a side at size 2, 30 at 3.
  NullHost host;
  Machine square(host);
  drawBox(square, 41, 70, 61, 90, 3);
  EXPECT_TRUE(sameScreen(at55, square.screen));
  square.screen = {};
  drawBox(square, 41, 60, 71, 90, 3);
  EXPECT_TRUE(sameScreen(at60, square.screen));
}

// Placed at the largest size (pointer x 300 to 313), a move of 10 steps is
// 110 pixels long, in the drawing colour.
TEST(PictureTool, TheLargestSizeIsElevenPixelsAStep) {
  for (const int x : {300, 313}) {
    SCOPED_TRACE(x);
    const PictureDisks disks(kSet);
    const ScenarioResult r = disks.run(onPadWith(1, 0, 100) + bottomClick() + moveTo(x, 100) +
                                       bottomClick() + moveTo(200, 20) + topClick());
    ASSERT_TRUE(r.program);
    const ScreenMemory pad = padOf(r);
    EXPECT_EQ(pixelAt(pad, 5, 130), 0);
    for (int px = 6; px <= 116; ++px) ASSERT_EQ(pixelAt(pad, px, 130), 3) << px;
    EXPECT_EQ(pixelAt(pad, 117, 130), 0);
    EXPECT_EQ(countColour(pad, 3), 111);
  }
}

// Every way out of the sizing takes the outline off: placing draws the
// picture, the top button and ESC draw nothing. Each time the image follows
// the pointer again and the picture stays chosen.
TEST(PictureTool, SizingEndsByPlacingCancellingOrEscape) {
  struct Case {
    const char* what;
    std::string end;
    bool drawn;
  };
  const Case cases[] = {
      {"placed", bottomClick(), true},
      {"cancelled", topClick(), false},
      {"escaped", "key <Esc>\nwait 800\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PictureDisks disks(kSet);
    TempDir dir;
    const ScenarioResult r =
        disks.run(onPadWith(0, 100, 60) + bottomClick() + moveTo(70, 60) + c.end +
                  moveTo(200, 100) + dumpTo(dir / "after") + bottomClick() + dumpTo(dir / "again"));
    ASSERT_TRUE(r.program);
    const std::vector<std::uint8_t> image = imageOf(*r.program);
    ScreenMemory pad{};
    if (c.drawn) {
      NullHost host;
      Machine m(host);
      drawBox(m, 106, 60, 136, 90, 3);  // size 3 from the origin (106, 90)
      pad = m.screen;
    }
    EXPECT_TRUE(sameScreen(readDump(dir / "after"), withImageAt(pad, image, 200, 100)));
    EXPECT_FALSE(showsPictureMenu(readDump(dir / "after")));
    // Still chosen: the next bottom press sizes another copy.
    EXPECT_TRUE(r.program->sizingPicture);
    EXPECT_EQ(r.program->anchorX, 200);
  }
}

// With nothing chosen (the menu's flip to the pad with the picture cell the
// selection) the star is the pointer and the bottom button does nothing;
// the top button goes to the picture menu. (At the end of a run the pad is
// put on the screen to be kept, when it has anything on it.)
TEST(PictureTool, WithNothingChosenTheBottomButtonDoesNothing) {
  const PictureDisks disks(kSet);
  TempDir dir;
  const ScenarioResult r =
      disks.run(openPictureMenu() + clickAt(280, 180) + moveTo(100, 100) + topClick() +
                bottomClick() + moveTo(150, 50) + dumpTo(dir / "pad") + topClick());
  ASSERT_TRUE(r.program);
  ScreenMemory star{};
  shelltest::xorStar(star, 150, 50);
  EXPECT_TRUE(sameScreen(readDump(dir / "pad"), star));
  EXPECT_TRUE(showsPictureMenu(r.screen));
  EXPECT_FALSE(r.program->pictureChosen);
}

// The pictures placed on one visit are still there on the next.
TEST(PictureTool, PicturesPlacedStayAcrossVisitsToThePictureMenu) {
  const PictureDisks disks(kSet);
  const ScenarioResult r =
      disks.run(onPadWith(1, 0, 20) + bottomClick() + bottomClick() + topClick() +
                chooseCell(1, 0) + stickAt(0, 100) + "wait 100\n" + topClick() + bottomClick() +
                bottomClick() + moveTo(200, 20) + topClick());
  ASSERT_TRUE(r.program);
  const ScreenMemory pad = padOf(r);
  EXPECT_EQ(pixelAt(pad, 16, 50), 3);
  EXPECT_EQ(pixelAt(pad, 16, 130), 3);
  EXPECT_EQ(countColour(pad, 3), 22);
}

// A press made while the outline is redrawn after a size change reaches
// the sizing, whenever in the redraw it starts: a click the host reports to
// one read only, and a short press that ends before the redraw does. The
// square of 10 steps is walked in 40 moves, so each walk of it lasts long
// enough for a press to start and end inside it.
TEST(PictureTool, APressDuringTheRedrawOfTheOutlineIsNotLost) {
  std::string square;
  for (const char move : {'r', 'u', 'l', 'd'}) {
    for (int i = 0; i < 10; ++i) square += std::string(1, move) + "1";
  }
  const PictureDisks disks(setFile({square}));
  struct Case {
    const char* what;
    std::string press;
    bool placed;
  };
  const Case cases[] = {
      {"a bottom click", "click bottom\n", true},
      {"a short bottom press", "press bottom\nwait 30\nrelease bottom\n", true},
      {"a top click", "click top\n", false},
      {"a short top press", "press top\nwait 30\nrelease top\n", false},
  };
  // Size 3 from the origin (26, 90), the anchor being where the pointer was.
  NullHost host;
  Machine placed(host);
  drawBox(placed, 26, 60, 56, 90, 3);
  for (const Case& c : cases) {
    // From the move into the next band (the old outline taken off, the new
    // one drawn) to past the end of the redraw.
    for (int after = 0; after <= 240; after += 4) {
      SCOPED_TRACE(std::string(c.what) + " " + std::to_string(after) + " ms after the move");
      const ScenarioResult r =
          disks.run(onPadWith(0, 20, 60) + bottomClick() + stickAt(70, 60) + "wait " +
                    std::to_string(after) + "\n" + c.press + "wait 800\n");
      ASSERT_TRUE(r.program);
      EXPECT_FALSE(r.program->sizingPicture);
      const std::filesystem::path kept = r.dataDisk / "AUTOSAVE";
      EXPECT_EQ(std::filesystem::exists(kept), c.placed);
      if (c.placed && std::filesystem::exists(kept)) {
        EXPECT_TRUE(sameScreen(readDump(kept), placed.screen));
      }
    }
  }
}

}  // namespace
}  // namespace cw
