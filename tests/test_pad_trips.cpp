#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "pad/pad.hpp"
#include "pad/stamps.hpp"
#include "platform/graphics.hpp"
#include "platform/text.hpp"
#include "shell/pointer.hpp"
#include "tests/test_pad_fixture.hpp"

namespace cw {
namespace {

using namespace padtest;
using shelltest::calibrated;
using shelltest::readDump;
using shelltest::runOnTestDisk;
using shelltest::sameScreen;
using shelltest::xorStar;

// One visit to the pad: pick the cell (or the stamp), flip with the
// pointer at the start position, act, flip back.
struct Trip {
  const char* name;
  std::string pick;
  int startX, startY;
  std::string action;
  std::function<void(Machine&)> drawsOnPad;
  std::string back = flip();
};

// The picture cell opens the picture menu, and the picture tool's top
// button goes there too: Return to Menu brings the menu back.
std::string returnFromPictureMenu() { return moveTo(280, 180) + "click bottom\nwait 600\n"; }

void stamp0At(Machine& m, int x, int y) {
  for (int j = 0; j < 13; ++j) {
    for (int i = 0; i < 13; ++i) {
      if (shelltest::stampPixel(0, i, j)) setPixel(m, x + i, y + j, 3);
    }
  }
}

std::vector<Trip> everyTool() {
  const std::string pageTurns =
      "click bottom\nwait 300\nclick bottom\nwait 300\n"
      "click bottom\nwait 300\n";
  return {
      {"freehand", pickCell(0), 10, 10, hold(100), [](Machine& m) { setPixel(m, 16, 16, 3); }},
      {"line", pickCell(1), 20, 10, click() + moveTo(60, 10) + click(),
       [](Machine& m) { drawLine(m, 26, 16, 66, 16, 3); }},
      {"dots", pickCell(2), 70, 10, click(), [](Machine& m) { setPixel(m, 76, 16, 3); }},
      {"box", pickCell(3), 80, 10, click() + moveTo(100, 30) + click(),
       [](Machine& m) { drawBox(m, 86, 16, 106, 36, 3); }},
      // Erases the freehand pixel: the pad came back from the earlier trips.
      {"eraser", pickCell(4), 10, 10, click(), [](Machine& m) { fillBox(m, 10, 10, 16, 16, 0); }},
      {"connected lines", pickCell(5), 120, 10,
       click() + moveTo(140, 30) + click() + moveTo(160, 10) + click() + flip(),
       [](Machine& m) {
         drawLine(m, 126, 16, 146, 36, 3);
         drawLine(m, 146, 36, 166, 16, 3);
       }},
      {"picture", pickCell(6) + returnFromPictureMenu(), 200, 60, "", [](Machine&) {},
       flip() + returnFromPictureMenu()},
      {"fill", pickCell(7), 90, 20, click(), [](Machine& m) { fillBox(m, 86, 16, 106, 36, 3); }},
      {"text", pickCell(8), 0, 100, click() + "key Hi\nkey <Esc>\nwait 200\n",
       [](Machine& m) {
         setTextPosition(m, 13, 1);
         printText(m, "Hi ");
       }},
      {"help", pickCell(11) + pageTurns, 250, 60, "", [](Machine&) {}},
      {"stamp", pickStamp(0), 200, 100, click(), [](Machine& m) { stamp0At(m, 200, 100); }},
  };
}

// Every flip keeps both screens: the menu comes back exactly as it was left,
// highlights included, and each visit finds the pad as the last one left it.
TEST(PadTrips, TheMenuAndThePadSurviveEveryTrip) {
  TempDir dir;
  const std::vector<Trip> trips = everyTool();
  std::string script = calibrated();
  for (std::size_t i = 0; i < trips.size(); ++i) {
    const Trip& t = trips[i];
    const std::string n = std::to_string(i);
    script += t.pick + moveTo(t.startX, t.startY) + dumpTo(dir / ("before" + n)) + flip() +
              t.action + t.back + moveTo(t.startX, t.startY) + dumpTo(dir / ("after" + n));
  }
  const auto r = runOnTestDisk(script);
  ASSERT_TRUE(r.program);
  EXPECT_FALSE(r.program->padActive);
  NullHost host;
  Machine expected(host);
  for (std::size_t i = 0; i < trips.size(); ++i) {
    SCOPED_TRACE(trips[i].name);
    const std::string n = std::to_string(i);
    EXPECT_TRUE(sameScreen(readDump(dir / ("after" + n)), readDump(dir / ("before" + n))));
    trips[i].drawsOnPad(expected);
  }
  EXPECT_TRUE(sameScreen(padOf(r), expected.screen));
  // The eraser and the stamp gave the star back.
  const std::vector<std::uint8_t> star = shelltest::testStar();
  EXPECT_TRUE(std::equal(star.begin(), star.end(), r.program->starImage.begin()));
}

bool showsMenu(const ScreenMemory& s) {
  // Inside colour box 1 of the test menu, far from the pointer.
  return pixelAt(s, 200, 176) == 1;
}

// While the top button is held on an idle tool: the box and connected-lines
// tools wait for its release on the pad, every other tool is back on the
// menu at once.
TEST(PadTrips, WhichToolsWaitForTheTopButtonsRelease) {
  struct Case {
    const char* name;
    std::string pick;
    bool waits;
  };
  const Case cases[] = {
      {"freehand", pickCell(0), false}, {"line", pickCell(1), false},
      {"dots", pickCell(2), false},     {"box", pickCell(3), true},
      {"eraser", pickCell(4), false},   {"connected lines", pickCell(5), true},
      {"fill", pickCell(7), false},     {"text", pickCell(8), false},
      {"stamp", pickStamp(2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto r =
        runOnTestDisk(calibrated() + c.pick + moveTo(100, 60) + flip() + "press top\nwait 150\n" +
                      dumpTo(dir / "held") + "release top\nwait 800\n");
    ASSERT_TRUE(r.program);
    EXPECT_EQ(showsMenu(readDump(dir / "held")), !c.waits);
    EXPECT_FALSE(r.program->padActive);
  }
}

// The help cell has no tool: the pad shows for one poll and the menu is back.
TEST(PadTrips, TheHelpCellShowsThePadForOnePoll) {
  TempDir dir;
  const auto r = runOnTestDisk(
      calibrated() + pickCell(0) + moveTo(100, 100) + flip() + hold(100) + flip() + pickCell(11) +
      "click bottom\nwait 300\nclick bottom\nwait 300\n" + "click bottom\nwait 300\n" +
      moveTo(100, 60) + dumpTo(dir / "before") + "click top\nwait 200\n" + dumpTo(dir / "during") +
      "wait 600\n" + dumpTo(dir / "after"));
  ASSERT_TRUE(r.program);
  EXPECT_FALSE(r.program->padActive);
  ScreenMemory pad = drawn([](Machine& m) { setPixel(m, 106, 106, 3); });
  // Taken at the key read of that one poll: the star still stands where
  // the flip put it, at (0, 0), before the poll moves it to the pointer.
  xorStar(pad, 0, 0);
  EXPECT_TRUE(sameScreen(readDump(dir / "during"), pad));
  EXPECT_TRUE(sameScreen(readDump(dir / "after"), readDump(dir / "before")));
  EXPECT_TRUE(sameScreen(padOf(r), drawn([](Machine& m) { setPixel(m, 106, 106, 3); })));
}

// The menu never flips to the pad for a selection without a tool, but
// should it, the menu comes back whole and the pad is left untouched.
TEST(PadTrips, ASelectionWithoutAToolGoesBackToTheMenu) {
  for (const int selection : {9, 10, 17, 22, -1}) {
    SCOPED_TRACE(selection);
    // The stick keeps the pointer where the menu left it.
    struct StillStick final : NullHost {
      RawStick readJoystick(VirtualNs) override { return {60, 50}; }
    } host;
    Machine m(host);
    Program p(m);
    p.joyRight = 330;
    p.joyBottom = 210;
    const std::vector<std::uint8_t> star = shelltest::testStar();
    std::copy(star.begin(), star.end(), p.starImage.begin());
    captureBlock(m, 0, 0, 319, 199, p.padImage);  // the blank pad
    const std::vector<std::uint8_t> padBefore(p.padImage.begin(), p.padImage.end());
    fillBox(m, 30, 30, 200, 150, 2);  // the menu
    p.pointerX = p.lastPointerX = 50;
    p.pointerY = p.lastPointerY = 40;
    togglePointer(p);
    const ScreenMemory menu = m.screen;
    p.selection = selection;
    enterPad(p);
    EXPECT_FALSE(p.padActive);
    EXPECT_TRUE(sameScreen(m.screen, menu));
    EXPECT_TRUE(std::equal(padBefore.begin(), padBefore.end(), p.padImage.begin()));
  }
}

// ESC while a chosen picture follows the pointer, with the stick moved on
// in that same poll: the pad comes back with the one image at the pointer,
// none left where it was before.
TEST(PadRestore, APictureFollowingThePointerComesBackOnlyAtThePointer) {
  struct MovedStick final : NullHost {
    RawStick stick{60, 50};
    std::string key;
    RawStick readJoystick(VirtualNs) override { return stick; }
    std::string pollKey(VirtualNs) override { return std::exchange(key, ""); }
  } host;
  Machine m(host);
  Program p(m);
  p.joyRight = 330;  // raw - 10 is the pointer
  p.joyBottom = 210;
  captureBlock(m, 0, 0, 319, 199, p.padImage);  // the blank pad
  fillBox(m, 0, 0, 9, 9, 3);
  captureBlock(m, 0, 0, 9, 9, p.workBlock);  // the picture's image
  fillBox(m, 0, 0, 9, 9, 0);
  p.padActive = p.pictureChosen = p.pictureOnPad = true;
  p.pointerX = p.lastPointerX = 50;  // where the last poll put the image
  p.pointerY = p.lastPointerY = 40;
  pasteClamped(p, 50, 40, p.workBlock, PasteAction::Xor);
  host.stick = {130, 100};
  host.key = "\x1b";
  pollPointer(p);
  EXPECT_TRUE(sameScreen(m.screen, drawn([](Machine& d) { fillBox(d, 120, 90, 129, 99, 3); })));
}

}  // namespace
}  // namespace cw
