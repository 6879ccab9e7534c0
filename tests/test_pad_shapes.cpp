#include <gtest/gtest.h>

#include <string>

#include "platform/graphics.hpp"
#include "tests/test_pad_fixture.hpp"

namespace cw {
namespace {

using namespace padtest;
using shelltest::calibrated;
using shelltest::readDump;
using shelltest::runOnTestDisk;
using shelltest::sameScreen;
using shelltest::xorStar;

constexpr int kFreehand = 0, kLine = 1, kDots = 2, kBox = 3, kConnected = 5;

struct Point {
  int x, y;  // the pointer: the star's corner
};

std::string at(Point p) { return moveTo(p.x, p.y); }

ScreenMemory line(Point a, Point b, int colour = 3) {
  return drawn([&](Machine& m) { drawLine(m, a.x + 6, a.y + 6, b.x + 6, b.y + 6, colour); });
}

ScreenMemory box(Point a, Point b) {
  return drawn([&](Machine& m) { drawBox(m, a.x + 6, a.y + 6, b.x + 6, b.y + 6, 3); });
}

ScreenMemory blank() { return ScreenMemory{}; }

// --- freehand ---------------------------------------------------------------

TEST(PadFreehand, APressHeldStillSetsOnePixelAndAOnePassPressNothing) {
  const auto held = runOnTestDisk(calibrated() + toolAt(kFreehand, 100, 100) + hold(200) + flip());
  ASSERT_TRUE(held.program);
  EXPECT_FALSE(held.program->padActive);
  EXPECT_TRUE(sameScreen(padOf(held), line({100, 100}, {100, 100})));

  const auto clicked = runOnTestDisk(calibrated() + toolAt(kFreehand, 100, 100) + click() + flip());
  ASSERT_TRUE(clicked.program);
  EXPECT_TRUE(sameScreen(padOf(clicked), blank()));
}

TEST(PadFreehand, ADragDrawsFromEachPassToTheNextInTheDrawingColour) {
  const auto r = runOnTestDisk(calibrated() + pickColour(1) + toolAt(kFreehand, 40, 50) +
                               "press bottom\nwait 60\n" + at({150, 120}) + at({150, 20}) +
                               "release bottom\nwait 60\n" + at({250, 20}) + flip());
  ASSERT_TRUE(r.program);
  ScreenMemory expected = drawn([](Machine& m) {
    drawLine(m, 46, 56, 156, 126, 1);
    drawLine(m, 156, 126, 156, 26, 1);
  });
  EXPECT_TRUE(sameScreen(padOf(r), expected));
}

// A release lifts the pen: a new press soon after the stick moved on starts
// a new stroke where the star now is, whatever the gap between the move and
// the press (up to a few polls), and never joins it to the end of the last.
TEST(PadFreehand, APressRightAfterAMoveStartsANewStroke) {
  for (const int gapMs : {2, 3, 4, 5, 8}) {
    SCOPED_TRACE(gapMs);
    const auto r =
        runOnTestDisk(calibrated() + toolAt(kFreehand, 40, 50) + "press bottom\nwait 60\n" +
                      at({150, 120}) + "release bottom\nwait 60\n" + shelltest::stickAt(250, 20) +
                      "wait " + std::to_string(gapMs) + "\n" + hold(100) + flip());
    ASSERT_TRUE(r.program);
    EXPECT_TRUE(sameScreen(padOf(r), drawn([](Machine& m) {
                             drawLine(m, 46, 56, 156, 126, 3);
                             setPixel(m, 256, 26, 3);
                           })));
  }
}

// --- line -------------------------------------------------------------------

TEST(PadLine, ALineIsTheSameDrawnEitherWayAndLeavesOnlyTheStar) {
  const Point a{20, 30}, b{230, 160};
  TempDir dir;
  const auto forward = runOnTestDisk(calibrated() + toolAt(kLine, a.x, a.y) + click() + at(b) +
                                     click() + dumpTo(dir / "pad") + flip());
  ASSERT_TRUE(forward.program);
  ScreenMemory withStar = line(a, b);
  xorStar(withStar, b.x, b.y);
  EXPECT_TRUE(sameScreen(readDump(dir / "pad"), withStar));
  EXPECT_TRUE(sameScreen(padOf(forward), line(a, b)));

  const auto backward =
      runOnTestDisk(calibrated() + toolAt(kLine, b.x, b.y) + click() + at(a) + click() + flip());
  ASSERT_TRUE(backward.program);
  EXPECT_TRUE(sameScreen(padOf(backward), padOf(forward)));
}

TEST(PadLine, ASecondPressAtTheAnchorDrawsOnePixel) {
  const auto r = runOnTestDisk(calibrated() + toolAt(kLine, 100, 100) + click() + at({160, 40}) +
                               at({100, 100}) + click() + flip());
  ASSERT_TRUE(r.program);
  EXPECT_TRUE(sameScreen(padOf(r), line({100, 100}, {100, 100})));
}

// --- rubber bands: cancel with the top button, ESC -------------------------

struct BandCase {
  const char* name;
  int cell;
  bool staysOnPadAfterHeldTop;  // box and connected lines wait for the release
};
const BandCase kBandTools[] = {
    {"line", kLine, false},
    {"box", kBox, true},
    {"connected lines", kConnected, true},
};

// A top press held well past one pass: the line tool cancels and, the
// button still down at the next pass, goes back to the menu; the box and
// connected-lines tools wait for the release and stay on the pad.
TEST(PadRubberBand, AHeldTopPressCancelsTheShapeAndLeavesNothingBehind) {
  for (const BandCase& c : kBandTools) {
    SCOPED_TRACE(c.name);
    const auto r = runOnTestDisk(calibrated() + toolAt(c.cell, 60, 60) + click() + at({200, 150}) +
                                 at({210, 120}) + "press top\nwait 150\nrelease top\nwait 800\n");
    ASSERT_TRUE(r.program);
    EXPECT_EQ(r.program->padActive, c.staysOnPadAfterHeldTop);
    EXPECT_FALSE(r.program->anchorSet);
    EXPECT_TRUE(sameScreen(padOf(r), blank()));
  }
}

TEST(PadRubberBand, AfterACancelTheNextTopPressGoesBackToTheMenu) {
  for (const BandCase& c : kBandTools) {
    SCOPED_TRACE(c.name);
    const auto r = runOnTestDisk(calibrated() + toolAt(c.cell, 60, 60) + click() + at({200, 150}) +
                                 flip() + at({100, 90}) + flip());
    ASSERT_TRUE(r.program);
    EXPECT_FALSE(r.program->padActive);
    EXPECT_TRUE(sameScreen(padOf(r), blank()));
  }
}

// ESC while a shape is in progress: the pad comes back as it was entered,
// with no band and no anchor mark, and the tool is idle: the next press
// starts a new shape and the old anchor plays no part in it.
TEST(PadRubberBand, EscapeEndsTheShapeInProgress) {
  for (const BandCase& c : kBandTools) {
    SCOPED_TRACE(c.name);
    const Point from{40, 150}, to{250, 30};
    TempDir dir;
    const auto r =
        runOnTestDisk(calibrated() + toolAt(c.cell, 60, 60) + click() + at({200, 150}) + escape() +
                      at({120, 100}) + at({90, 80}) + dumpTo(dir / "after-esc") + at(from) +
                      click() + at(to) + click() + flip() +
                      // Connected lines go on from the end point: cancel that first.
                      (c.cell == kConnected ? flip() : ""));
    ASSERT_TRUE(r.program);
    EXPECT_FALSE(r.program->padActive);
    ScreenMemory idle{};
    xorStar(idle, 90, 80);
    EXPECT_TRUE(sameScreen(readDump(dir / "after-esc"), idle));
    EXPECT_TRUE(sameScreen(padOf(r), c.cell == kBox ? box(from, to) : line(from, to)));
  }
}

TEST(PadRubberBand, EscapeThrowsAwayWhatWasDrawnSinceThePadWasEntered) {
  const auto r =
      runOnTestDisk(calibrated() + toolAt(kLine, 10, 10) + click() + at({100, 10}) + click() +
                    flip() + flip() + at({10, 100}) + click() + at({100, 100}) + click() +
                    at({200, 100}) + click() + escape() + flip());
  ASSERT_TRUE(r.program);
  EXPECT_TRUE(sameScreen(padOf(r), line({10, 10}, {100, 10})));
}

// The run ends with the bottom button still held after a press of the line
// or box tool, while the tool waits for its release: the drawing kept at
// the end has no star at the anchor or at the pointer.
TEST(PadRubberBand, EndingWhileAPressIsHeldKeepsNoStar) {
  const Point a{100, 100}, b{160, 140};
  const std::string stillHeld = "press bottom\nwait 200\n";
  struct Case {
    const char* name;
    int cell;
    std::string afterAnchor;
    ScreenMemory kept;
  };
  const Case cases[] = {
      {"line, first press", kLine, "", blank()},
      {"line, second press", kLine, click() + at(b), line(a, b)},
      {"box, first press", kBox, "", blank()},
      {"box, second press", kBox, click() + at(b), box(a, b)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r =
        runOnTestDisk(calibrated() + toolAt(c.cell, a.x, a.y) + c.afterAnchor + stillHeld);
    ASSERT_TRUE(r.program);
    ASSERT_TRUE(r.program->padActive);
    EXPECT_TRUE(sameScreen(padOf(r), c.kept));
  }
}

// --- dots -------------------------------------------------------------------

TEST(PadDots, OneDotPerPressHoweverLongItIsHeldOrMoved) {
  const auto r = runOnTestDisk(calibrated() + pickColour(2) + toolAt(kDots, 50, 50) +
                               "press bottom\nwait 200\n" + at({120, 50}) + at({120, 150}) +
                               "release bottom\nwait 60\n" + at({200, 20}) + click() + flip());
  ASSERT_TRUE(r.program);
  ScreenMemory expected = drawn([](Machine& m) {
    setPixel(m, 56, 56, 2);
    setPixel(m, 206, 26, 2);
  });
  EXPECT_TRUE(sameScreen(padOf(r), expected));
}

TEST(PadDots, WhileTheButtonStaysDownTheTopButtonIsNotLookedAt) {
  const auto held = runOnTestDisk(calibrated() + toolAt(kDots, 50, 50) +
                                  "press bottom\nwait 100\n" + flip() + "wait 100\n");
  ASSERT_TRUE(held.program);
  EXPECT_TRUE(held.program->padActive);

  const auto released =
      runOnTestDisk(calibrated() + toolAt(kDots, 50, 50) + "press bottom\nwait 100\n" + flip() +
                    "release bottom\nwait 60\n" + flip());
  ASSERT_TRUE(released.program);
  EXPECT_FALSE(released.program->padActive);
}

// --- box --------------------------------------------------------------------

TEST(PadBox, ABoxIsTheSameFromEitherCornerAndLeavesNoBand) {
  const Point corners[][2] = {
      {{30, 40}, {200, 170}},  // top left to bottom right
      {{200, 170}, {30, 40}},  // bottom right to top left
      {{200, 40}, {30, 170}},  // top right to bottom left
  };
  for (const auto& c : corners) {
    SCOPED_TRACE(std::to_string(c[0].x) + "," + std::to_string(c[0].y));
    const auto r = runOnTestDisk(calibrated() + toolAt(kBox, c[0].x, c[0].y) + click() +
                                 at({100, 100}) + at({250, 60}) + at(c[1]) + click() + flip());
    ASSERT_TRUE(r.program);
    EXPECT_TRUE(sameScreen(padOf(r), box(corners[0][0], corners[0][1])));
  }
}

// --- connected lines ----------------------------------------------------------

TEST(PadConnectedLines, EachLineStartsWhereTheLastEnded) {
  const Point a{20, 20}, b{150, 60}, c{80, 170}, d{280, 150};
  const auto r =
      runOnTestDisk(calibrated() + toolAt(kConnected, a.x, a.y) + click() + at(b) + click() +
                    at(c) + click() + at(d) + click() + at({200, 30}) + flip() + flip());
  ASSERT_TRUE(r.program);
  EXPECT_FALSE(r.program->padActive);
  ScreenMemory expected = drawn([&](Machine& m) {
    drawLine(m, a.x + 6, a.y + 6, b.x + 6, b.y + 6, 3);
    drawLine(m, b.x + 6, b.y + 6, c.x + 6, c.y + 6, 3);
    drawLine(m, c.x + 6, c.y + 6, d.x + 6, d.y + 6, 3);
  });
  EXPECT_TRUE(sameScreen(padOf(r), expected));
}

}  // namespace
}  // namespace cw
