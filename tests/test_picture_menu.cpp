#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/picture_fixture.hpp"

namespace cw {
namespace {

using namespace picturetest;
using shelltest::readDump;
using shelltest::sameScreen;
using shelltest::showsText;
using shelltest::stickAt;

using Page = std::array<int, 16>;

Page pageFrom(int first, int count) {
  Page p{};
  for (int k = 0; k < 16; ++k) p[static_cast<std::size_t>(k)] = (first + k) % count;
  return p;
}

// The first page after entry, and the pages Get More brings, around the
// ring of the set's pictures.
TEST(PictureMenu, ShowsSixteenPicturesAPageAroundTheRing) {
  struct Case {
    int count;
    int getMores;
    Page shown;
  };
  const Case cases[] = {
      {32, 0, pageFrom(0, 32)},
      {32, 1, pageFrom(16, 32)},
      {32, 2, pageFrom(0, 32)},  // after the last picture the ring starts again
      {5, 0, {0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0, 1, 2, 3, 4, 0}},
      {5, 1, pageFrom(1, 5)},
      {16, 1, pageFrom(0, 16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " pictures, Get More " + std::to_string(c.getMores));
    const PictureDisks disks(lineSet(c.count));
    std::string script = openPictureMenu();
    for (int i = 0; i < c.getMores; ++i) script += getMore();
    const ScenarioResult r = disks.run(script);
    ASSERT_TRUE(r.program);
    EXPECT_TRUE(showsPictureMenu(r.screen));
    EXPECT_EQ(page(r.screen), c.shown);
    EXPECT_FALSE(r.program->pictureChosen);
  }
}

TEST(PictureMenu, DrawsItsLayoutToThePixel) {
  const PictureDisks disks(lineSet(16));
  const ScenarioResult r = disks.run(openPictureMenu());
  const ScreenMemory& s = r.screen;
  struct Pixel {
    int x, y, colour;
  };
  const Pixel pixels[] = {
      {0, 199, 2},   {319, 0, 2},   {7, 100, 2},   {312, 192, 2},  // the frame lines
      {3, 100, 1},   {160, 195, 1}, {316, 50, 1},                  // the band between
      {8, 48, 1},    {311, 168, 1}, {84, 8, 1},    {236, 191, 1},  // grid lines
      {160, 170, 1}, {85, 172, 1},  {235, 198, 1}, {150, 185, 1},  // strip line, middle bar
      {8, 47, 0},    {83, 20, 0},   {85, 171, 0},  {22, 11, 0},    // inside the cells
      {34, 42, 3},   {35, 42, 3},   {110, 42, 3},  {262, 162, 3},  // picture origins
  };
  for (const Pixel& p : pixels) EXPECT_EQ(pixelAt(s, p.x, p.y), p.colour) << p.x << ", " << p.y;
  EXPECT_TRUE(showsText(s, 1, 13, "<Picture Menu>"));
  // The labels' blanks lie under the middle bar and the grid lines.
  EXPECT_TRUE(showsText(s, 23, 3, "Get More"));
  EXPECT_TRUE(showsText(s, 23, 33, "Return"));
  EXPECT_TRUE(showsText(s, 24, 3, "pictures"));
  EXPECT_TRUE(showsText(s, 24, 32, "to Menu"));
}

// The pointer's corner picks the cell: column x div 80, row y div 40, and
// up to y 159 the grid.
TEST(PictureMenu, ChoosesTheCellUnderThePointerAndMarksIt) {
  struct Case {
    int x, y;
    int c, r;
  };
  const Case cases[] = {
      {79, 10, 0, 0}, {80, 10, 1, 0},   {10, 39, 0, 0},   {10, 40, 0, 1},
      {-6, -6, 0, 0}, {313, 159, 3, 3}, {239, 120, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    const PictureDisks disks(lineSet(32));
    const ScenarioResult r = disks.run(openPictureMenu() + getMore() + clickAt(c.x, c.y) + park());
    ASSERT_TRUE(r.program);
    EXPECT_TRUE(r.program->pictureChosen);
    EXPECT_EQ(r.program->chosenPictureIndex, 16 + 4 * c.r + c.c);
    EXPECT_EQ(r.program->chosenCellX, 28 + 76 * c.c);
    EXPECT_EQ(r.program->chosenCellY, 12 + 40 * c.r);
    EXPECT_EQ(markedPictureInCell(r.screen, c.c, c.r), 16 + 4 * c.r + c.c);
  }
}

TEST(PictureMenu, ChoosingASecondCellPutsTheFirstBack) {
  const PictureDisks disks(lineSet(32));
  TempDir dir;
  const ScenarioResult r = disks.run(openPictureMenu() + padtest::dumpTo(dir / "before") +
                                     chooseCell(0, 0) + chooseCell(1, 1));
  ASSERT_TRUE(r.program);
  EXPECT_EQ(r.program->chosenPictureIndex, 5);
  EXPECT_EQ(markedPictureInCell(r.screen, 1, 1), 5);
  // Everything but the second cell is as it was before either was chosen.
  ScreenMemory expected = readDump(dir / "before");
  shelltest::invertBox(expected, 28 + 76, 12 + 40, 68 + 76, 44 + 40);
  EXPECT_TRUE(sameScreen(r.screen, expected));
}

// Where a bottom press in the strip acts: Get More left of 79, the add-on
// diskette from 79 to 230, nothing at 231 and 232, Return to Menu from 233.
TEST(PictureMenu, TheStripActsByThePointersX) {
  enum class Acts { GetMore, AddOn, Nothing, Return, Cell };
  struct Case {
    int x, y;
    Acts acts;
  };
  const Case cases[] = {
      {-6, 180, Acts::GetMore},  {78, 193, Acts::GetMore}, {10, 160, Acts::GetMore},
      {79, 180, Acts::AddOn},    {230, 160, Acts::AddOn},  {231, 180, Acts::Nothing},
      {232, 193, Acts::Nothing}, {233, 180, Acts::Return}, {313, 193, Acts::Return},
      {10, 159, Acts::Cell},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    const PictureDisks disks(lineSet(40));
    const ScenarioResult r = disks.run(openPictureMenu() + clickAt(c.x, c.y));
    ASSERT_TRUE(r.program);
    const bool onPictureMenu = showsPictureMenu(r.screen);
    EXPECT_EQ(onPictureMenu, c.acts != Acts::AddOn && c.acts != Acts::Return);
    EXPECT_EQ(r.program->nextPicture, c.acts == Acts::GetMore ? 32 : 16);
    EXPECT_EQ(r.program->pictureChosen, c.acts == Acts::Cell);
    EXPECT_EQ(showsText(r.screen, 4, 1, "Do you have a GLIMMERSTACK diskette?"),
              c.acts == Acts::AddOn);
    if (c.acts == Acts::Return) {
      // The menu as the pick left it, the PICTURE cell highlighted.
      ScreenMemory menu = shelltest::testMenuScreen();
      shelltest::invertCell(menu, 6);
      shelltest::xorStar(menu, c.x, c.y);
      EXPECT_TRUE(sameScreen(r.screen, menu));
      EXPECT_FALSE(r.program->pictureOnPad);
      EXPECT_EQ(r.program->selection, 6);
    }
  }
}

// The press that chose Return to Menu acts on the picture menu only: held
// on, it does not pick the colour box or step the background colours that
// lie under the pointer on the menu.
TEST(PictureMenu, AHeldReturnPressDoesNotPickOnTheMenu) {
  for (const int x : {233, 300}) {
    SCOPED_TRACE(x);
    const PictureDisks disks(lineSet(16));
    const ScenarioResult r = disks.run(openPictureMenu() + stickAt(x, 185) +
                                       "wait 100\npress bottom\nwait 2000\nrelease bottom\nwait "
                                       "500\n");
    ASSERT_TRUE(r.program);
    EXPECT_EQ(r.program->selection, 6);
    EXPECT_EQ(r.program->drawColour, 3);
    EXPECT_EQ(r.program->backgroundColour, 0);
    EXPECT_EQ(shelltest::countEvents(r, "beep"), 3) << "the picks before the picture menu only";
  }
}

// The pages Get More has turned since the menu came up, read from the
// screen: in a set of 30 the first pictures of the pages differ for 15
// pages, and each is short enough to be told by its cell.
constexpr int kThirty = 30;
int pagesTurned(const ScreenMemory& s) {
  const int first = pictureInCell(s, 0, 0);
  int pages = 0;
  while (16 * pages % kThirty != first && pages < kThirty) ++pages;
  return pages;
}

// A click on Get More turns one page, however long the button stays down
// within an ordinary click.
TEST(PictureMenu, AClickOnGetMoreTurnsOnePage) {
  const PictureDisks disks(lineSet(kThirty));
  for (const int held : {30, 60, 120, 200, 300}) {
    SCOPED_TRACE(std::to_string(held) + " ms");
    const ScenarioResult r =
        disks.run(openPictureMenu() + stickAt(20, 180) + "wait 100\npress bottom\nwait " +
                  std::to_string(held) + "\nrelease bottom\nwait 1000\n");
    ASSERT_TRUE(r.program);
    EXPECT_EQ(pagesTurned(r.screen), 1);
    EXPECT_EQ(r.program->nextPicture, 32 % kThirty);
  }
}

// Held on Get More, the pages go on as a held key repeats: one at once,
// the next after a pause of half a second, then one every few tenths of a
// second until the button comes up.
TEST(PictureMenu, GetMoreHeldPagesOn) {
  const PictureDisks disks(lineSet(kThirty));
  TempDir dir;
  struct Look {
    int at;  // ms after the press
    int fewest, most;
  };
  const Look looks[] = {{50, 1, 1}, {450, 1, 1}, {650, 2, 2}, {1000, 3, 3}, {3000, 8, 10}};
  std::string script = openPictureMenu() + stickAt(20, 180) + "wait 100\npress bottom\n";
  int now = 0;
  for (const Look& look : looks) {
    script += "wait " + std::to_string(look.at - now) + "\n" +
              padtest::dumpTo(dir / std::to_string(look.at));
    now = look.at + 20;  // the dump's own wait
  }
  const ScenarioResult r = disks.run(script + "release bottom\nwait 1000\n");
  ASSERT_TRUE(r.program);
  for (const Look& look : looks) {
    SCOPED_TRACE(std::to_string(look.at) + " ms");
    const int pages = pagesTurned(readDump(dir / std::to_string(look.at)));
    EXPECT_GE(pages, look.fewest);
    EXPECT_LE(pages, look.most);
  }
  EXPECT_EQ(pagesTurned(r.screen), pagesTurned(readDump(dir / "3000")))
      << "no page after the release";
}

// To the pad and back: the same page, the same cell marked; the press that
// took the child to the pad does not bring them straight back.
TEST(PictureMenu, ThePadAndBackKeepsThePageAndTheMark) {
  const PictureDisks disks(lineSet(40));
  TempDir dir;
  const ScenarioResult r = disks.run(
      openPictureMenu() + getMore() + chooseCell(1, 1) + padtest::dumpTo(dir / "before") +
      "press top\nwait 1500\n" + padtest::dumpTo(dir / "held") + "release top\nwait 800\n" +
      padtest::dumpTo(dir / "pad") + topClick() + padtest::dumpTo(dir / "after"));
  ASSERT_TRUE(r.program);
  EXPECT_FALSE(showsPictureMenu(readDump(dir / "held")));
  EXPECT_FALSE(showsPictureMenu(readDump(dir / "pad")));
  EXPECT_TRUE(sameScreen(readDump(dir / "after"), readDump(dir / "before")));
  EXPECT_EQ(r.program->nextPicture, 32);
  EXPECT_EQ(r.program->chosenPictureIndex, 21);
  EXPECT_FALSE(r.program->pictureOnPad);
}

}  // namespace
}  // namespace cw
