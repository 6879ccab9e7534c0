/*
 * Runs the program from its first frame through the title, the two-corner stick calibration and
 * the menu, and checks the screen, the stored readings and the logged events at each stage. Most
 * tests build a script of timed stick and button steps, play it against a disk of small test files
 * and inspect the program left at the end. Others use the built program disk, or load picture sets
 * directly into a `Program` without a run. Data files that are missing, damaged or too large must
 * end the run with a report that names the file, and a refused picture set must leave the one
 * loaded before it untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "pictures/picture_set.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "shell/program.hpp"
#include "shell/run.hpp"
#include "tests/shell_fixture.hpp"

namespace cw {
namespace {

using namespace shelltest;

// Gives one complete script line, line end included, so that results can be joined directly with
// further steps.
std::string stick(int x, int y) {
  return "stick " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

// The first corner is clicked once the title and the files are done.
std::string twoCorners(int x1, int y1, int x2, int y2) {
  // The first click must be over before the stick moves, or the second position could be read for
  // the first corner. The last wait is long enough for either outcome, the menu or the error, to
  // be on the screen when the run ends.
  return stick(x1, y1) + "wait 5000\nclick bottom\nwait 100\n" + stick(x2, y2) +
         "click bottom\nwait 3000\n";
}

// The second line has the same words in both prompts, so its row is what tells this prompt from
// the lower right one.
bool showsUpperLeftPrompt(const ScreenMemory& s) {
  return showsText(s, 8, 4, "Move joystick to upper left corner") &&
         showsText(s, 9, 4, "and press lower button.");
}
// Same wording as the other prompt's second line, three rows further down. Both prompts can be on
// the screen together.
bool showsLowerRightPrompt(const ScreenMemory& s) {
  return showsText(s, 11, 4, "Move joystick to lower right corner") &&
         showsText(s, 12, 4, "and press lower button.");
}

// The span is the second reading minus the first, with its sign. From 100 to 120 is just enough
// and 100 to 119 is not; 500 to 100 gives -400 and fails however far the stick moved. Both axes
// must pass.
TEST(Calibration, EachAxisMustSpanTwentyRawUnits) {
  struct Case {
    // Raw stick readings: the first pair at the upper left corner, the second at the lower right.
    int x1, y1, x2, y2;
    bool passes;
    const char* what;
  };
  const Case cases[] = {
      {100, 100, 120, 120, true, "exactly +20 on both axes"},
      {100, 100, 119, 120, false, "+19 across"},
      {100, 100, 120, 119, false, "+19 down"},
      {500, 500, 100, 100, false, "axes reversed"},
      {100, 500, 500, 100, false, "one axis reversed"},
      {300, 300, 300, 300, false, "no stick: the same reading at both corners"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScenarioResult r = runOnTestDisk(twoCorners(c.x1, c.y1, c.x2, c.y2));
    // The program's state is read through this pointer below, so the test must stop here if the
    // run left none.
    ASSERT_TRUE(r.program);
    EXPECT_EQ(r.exitCode, 0);
    // The four readings are stored even when they are refused, so these checks hold for passing
    // and failing cases alike.
    EXPECT_EQ(r.program->joyLeft, c.x1);
    EXPECT_EQ(r.program->joyTop, c.y1);
    EXPECT_EQ(r.program->joyRight, c.x2);
    EXPECT_EQ(r.program->joyBottom, c.y2);
    // One beep either way: the error's, or the menu's first pick.
    EXPECT_EQ(countEvents(r, "beep"), 1);
    if (c.passes) {
      // The pixel lies just inside cell 0, which spans 20 to 89 across and 22 to 61 down.
      // Highlighting inverts the cell, so colour 0 there shows as 3.
      EXPECT_EQ(pixelAt(r.screen, 21, 23), 3) << "the menu is up with cell 0 highlighted";
      EXPECT_FALSE(showsText(r.screen, 14, 8, "Joystick error"));
    } else {
      // After an error the message stays while the first corner is asked for again. The checks
      // below tell this fresh start from a screen where the old prompts were simply left standing.
      EXPECT_TRUE(showsText(r.screen, 14, 8, "Joystick error"));
      EXPECT_TRUE(showsUpperLeftPrompt(r.screen)) << "asked again";
      EXPECT_EQ(pixelAt(r.screen, 40, 40), 3) << "the frame is drawn again";
      EXPECT_EQ(pixelAt(r.screen, 44, 12), 3) << "with the upper left square";
      EXPECT_TRUE(blankFrom(r.screen, 11, 1)) << "the lower right prompt is not up yet";
    }
  }
}

// The first click reads 100, 100 and the press reads 110, 110, a span of 10, which is refused. The
// button is still down, so 110, 110 is taken again as the new first corner. Moving to 400, 400
// during the hold changes nothing, and the click at 900, 800 completes a span of 790 by 690.
TEST(Calibration, ARepeatedAttemptKeepsTheMessageAndAHeldButtonReadsAtOnce) {
  TempDir out;
  // The second corner is pressed and held too close: error, and the held
  // button takes the next upper-left reading at once, before the stick moves.
  const std::string script =
      stick(100, 100) + "wait 5000\nclick bottom\nwait 100\n" + stick(110, 110) +
      "press bottom\nwait 1000\n" + stick(400, 400) + "wait 500\nrelease bottom\nwait 500\ndump " +
      (out / "again.dump").string() + "\n" + stick(900, 800) + "click bottom\nwait 3000\n";
  const ScenarioResult r = runOnTestDisk(script);
  ASSERT_TRUE(r.program);
  // Neither 100, from the refused attempt, nor 400, where the stick stood when the button was let
  // go.
  EXPECT_EQ(r.program->joyLeft, 110);
  EXPECT_EQ(r.program->joyTop, 110);
  EXPECT_EQ(r.program->joyRight, 900);
  EXPECT_EQ(r.program->joyBottom, 800);
  EXPECT_EQ(countEvents(r, "beep"), 2) << "the error's and the menu's";

  // The dump was taken after the release and before the last click, so it shows the second attempt
  // half done. The final screen can no longer show this.
  const ScreenMemory again = readDump(out / "again.dump");
  EXPECT_TRUE(showsText(again, 14, 8, "Joystick error"));
  EXPECT_TRUE(showsUpperLeftPrompt(again));
  EXPECT_TRUE(showsLowerRightPrompt(again)) << "the held press already took the first corner";
  // The square sits against the frame. This pixel and the one four columns to its left show that
  // erasing the square does not take the frame with it.
  EXPECT_EQ(pixelAt(again, 44, 12), 0) << "its square is erased";
  EXPECT_EQ(pixelAt(again, 40, 12), 3) << "the frame's edge stays";
  EXPECT_EQ(pixelAt(again, 68, 36), 3) << "the lower right square";
}

// In an attempt that has not failed, a press counts for one corner only. The stick moves to 600,
// 600 with the button still down, and neither the hold nor the release may be taken as the second
// reading.
TEST(Calibration, ALongPressAtTheFirstCornerTakesOneReading) {
  const std::string script = stick(100, 100) + "wait 5000\npress bottom\nwait 500\n" +
                             stick(600, 600) + "wait 500\nrelease bottom\nwait 2000\n";
  const ScenarioResult r = runOnTestDisk(script);
  ASSERT_TRUE(r.program);
  EXPECT_EQ(r.program->joyLeft, 100);
  EXPECT_EQ(r.program->joyRight, 0) << "the lower right corner waits for a fresh press";
  EXPECT_TRUE(showsLowerRightPrompt(r.screen));
  // A beep would mean an error or the menu, and the run should have reached neither.
  EXPECT_EQ(countEvents(r, "beep"), 0);
}

// Calibrates over 0 to 1024 and then places the star at 150, 120. The expected screen is built up
// from the menu, the inverted cell and one star, and compared as a whole, so a stray mark anywhere
// fails the test.
TEST(StartUp, TheMenuComesUpWithCellZeroPickedAndTheStarWhereTheStickPoints) {
  const std::string script =
      "stick 0 0\nwait 5000\nclick bottom\nwait 100\nstick 1024 1024\n"
      "click bottom\nwait 10\n" +
      stickAt(150, 120) + "wait 3000\n";
  const ScenarioResult r = runOnTestDisk(script);
  ASSERT_TRUE(r.program);
  EXPECT_EQ(r.exitCode, 0);
  ScreenMemory expected = testMenuScreen();
  invertBox(expected, 20, 22, 89, 61);
  xorStar(expected, 150, 120);  // and none left at 0, 0
  EXPECT_TRUE(sameScreen(r.screen, expected));
  const Program& p = *r.program;
  EXPECT_EQ(p.selection, 0);
  EXPECT_TRUE(p.cellHighlighted);
  // The menu's own pointer position stays at 0, 0 although the star has moved to 150, 120; the two
  // are kept apart.
  EXPECT_EQ(p.menuPointerX, 0);
  EXPECT_EQ(p.menuPointerY, 0);
  EXPECT_EQ(p.pointerX, 150);
  EXPECT_EQ(p.pointerY, 120);
  EXPECT_EQ(p.drawColour, 3);
  EXPECT_EQ(p.colourPickX, 254);
  EXPECT_EQ(p.backgroundColour, 0);
  EXPECT_EQ(p.paletteNumber, -1);
  EXPECT_EQ(p.pictureCount, 2);
  EXPECT_EQ(p.pictureStrings[1], "e3f3g3h3");
  EXPECT_EQ(p.lineModule[0], 0x5A);
  EXPECT_EQ(r.colours.background, 0);
  EXPECT_EQ(r.colours.palette, 1);
  EXPECT_EQ(countEvents(r, "beep"), 1);
  // The pad captured at start-up is the blank screen.
  EXPECT_EQ(p.padImage[0] | (p.padImage[1] << 8), 640);
  // The block starts with two 16-bit words, low byte first: the width in bits and the height in
  // rows. At two bits a pixel, 320 pixels make 640, stored as 0x80 and 0x02.
  EXPECT_EQ(p.padImage[2] | (p.padImage[3] << 8), 200);
  // The pixels begin after the four header bytes.
  for (std::size_t i = 4; i < p.padImage.size(); ++i) ASSERT_EQ(p.padImage[i], 0);
}

// The same start-up with the real data files instead of the small test ones. What is expected is
// worked out from MENU.PIC itself, so a redrawn menu needs no change here.
TEST(StartUp, TheBuiltProgramDiskStartsWithCellZeroHighlighted) {
  const std::string script =
      "stick 0 0\nwait 5000\nclick bottom\nwait 100\nstick 1024 1024\n"
      "click bottom\nwait 3000\n";
  const ScenarioResult r = runScenario(script);
  ASSERT_TRUE(r.program);
  EXPECT_EQ(r.exitCode, 0);
  const std::vector<std::uint8_t> file =
      readFileBytes(std::filesystem::path(CW_BUILT_PROGRAM_DISK) / "MENU.PIC");
  const ImageFileView image = parseImageFile(file, "MENU.PIC");
  const std::vector<std::uint8_t> menu(image.data.begin(), image.data.end());
  for (int y = 0; y < 200; ++y) {
    // The menu picture is 300 pixels wide and begins at column 19, hence the `x - 19` when its own
    // pixels are looked up.
    for (int x = 19; x < 319; ++x) {
      const bool inCellZero = x >= 20 && x <= 89 && y >= 22 && y <= 61;
      const int shown = blockPixel(menu, x - 19, y);
      // Inside cell 0 each colour is inverted within its two bits, so 0 shows as 3 and 1 as 2.
      // Elsewhere the picture must appear unchanged.
      ASSERT_EQ(pixelAt(r.screen, x, y), inCellZero ? 3 - shown : shown) << x << ", " << y;
    }
  }
}

// The display as a child sees it while the program starts, from the frames
// the clock sends; the stick is never pressed, so start-up stops at the
// calibration screen.
struct StartWatcher : NullHost {
  // The test fills this in before the run; each frame is compared with it whole.
  ScreenMemory title{};
  // -1 stands for never seen. The first matching frame sets `titleFrom` once, while `titleUntil`
  // moves on with each later match and so ends at the last one.
  VirtualNs titleFrom = -1, titleUntil = -1;
  void frame(const ScreenMemory& s, const Colours&, VirtualNs now) override {
    if (s != title) return;
    if (titleFrom < 0) titleFrom = now;
    titleUntil = now;
  }
  bool buttonDown(Button, VirtualNs now) override {
    // Ends the run after eight virtual seconds. With no button ever down, the calibration would
    // otherwise wait for its first press without end.
    if (now > 8'000'000'000) throw WindowClosed{};
    return false;
  }
};

// The title comes at once (a file costs what a modern disk takes) and stays
// up as a splash until 1.5 s after the start.
TEST(StartUp, TheTitleComesAtOnceAndStaysUpOneAndAHalfSeconds) {
  const std::filesystem::path disk = CW_BUILT_PROGRAM_DISK;
  const std::vector<std::uint8_t> file = readFileBytes(disk / "MAIN.PIC");
  const ImageFileView image = parseImageFile(file, "MAIN.PIC");
  StartWatcher host;
  // Has to happen before `runProgram`, as the frames are compared while the program runs.
  std::copy(image.data.begin(), image.data.end(), host.title.begin());
  TempDir data;
  Machine m(host, DiskDrive(disk, data.path(), data.path()));
  // Closing the window is an ordinary end, so the exit code is 0 although the run was cut short by
  // an exception.
  EXPECT_EQ(runProgram(m), 0);
  ASSERT_GE(host.titleFrom, 0) << "the title was never on the screen";
  // Frames come every 1/60 s: the first after the title was drawn shows it.
  EXPECT_LE(host.titleFrom, 50'000'000) << host.titleFrom;
  // The last frame with the title can come up to one frame before it is taken down: 1.5 s less
  // 1/60 s is about 1.483 s, just above this limit.
  EXPECT_GE(host.titleUntil, 1'480'000'000) << host.titleUntil;
  EXPECT_LE(host.titleUntil, 1'600'000'000) << host.titleUntil;
  EXPECT_TRUE(showsUpperLeftPrompt(m.screen)) << "the calibration comes after it";
}

// In a window the report would vanish with the program: it stays up until a
// key or a fresh press.
TEST(StartUp, TheReportStaysUpUntilAKeyOrAPress) {
  TestDisk disk;
  // Any missing start-up file would do; the run only has to end in a report.
  std::filesystem::remove(disk / "cross.dat");
  TempDir out;
  // The button goes down before the report appears and is held for 20 seconds, so it is no fresh
  // press. Releasing it must not end the wait either, which the first dump proves by being
  // written. The key then ends the program, and the second dump is never reached.
  const std::string script = "press bottom\nwait 20000\nrelease bottom\nwait 1000\ndump " +
                             (out / "still").string() + "\nkey x\nwait 1000\ndump " +
                             (out / "after").string() + "\n";
  ::testing::internal::CaptureStderr();
  const ScenarioResult r = runOnTestDisk(script, &disk);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.exitCode, 1);
  ASSERT_TRUE(std::filesystem::exists(out / "still")) << "the held press did not end the wait";
  EXPECT_TRUE(showsText(readDump(out / "still"), 23, 2, "Press a key or a button to end."));
  EXPECT_FALSE(std::filesystem::exists(out / "after")) << "the key ended it";
}

// Damages one file at a time and checks that the error code and the file's name reach both the
// event log and standard error, and that the report is on the screen.
TEST(StartUp, AMissingOrBrokenDataFileEndsTheProgramWithAReport) {
  struct Case {
    const char* file;
    std::vector<std::uint8_t> bytes;  // empty: the file is missing
    int code;
    bool afterCalibration;  // only the menu picture is read once the stick is calibrated
  };
  const std::vector<std::uint8_t> notAnImage(200, 0x41);
  std::vector<std::uint8_t> truncatedStar = makeImageFile(0, 0, testStar());
  truncatedStar.resize(30);
  const std::vector<std::uint8_t> bigModule = makeImageFile(0, 0, std::vector<std::uint8_t>(423));
  // Headers that claim more than their buffer or the screen holds.
  std::vector<std::uint8_t> starBlock = testStar();
  starBlock[0] = 80;  // 40 pixels wide: 134 bytes, in a 62-byte buffer
  const std::vector<std::uint8_t> wideStar = makeImageFile(0, 0, starBlock);
  // Placed at column 19 like the real menu, 302 columns would end at 321, one more than the
  // screen's 320.
  const std::vector<std::uint8_t> wideMenu =
      makeImageFile(0, 0, makeBlock(302, 10, [](int, int) { return 1; }));
  const std::vector<std::uint8_t> emptySet{};
  const Case cases[] = {
      {"MAIN.PIC", {}, 53, false},
      {"set1.stm", {}, 53, false},
      {"xlr.sbr", {}, 53, false},
      {"cross.dat", {}, 53, false},
      {"MENU.PIC", {}, 53, true},
      {"MENU.PIC", notAnImage, 54, true},
      {"cross.dat", truncatedStar, 62, false},
      {"xlr.sbr", bigModule, 50, false},
      {"cross.dat", wideStar, 54, false},
      {"MENU.PIC", wideMenu, 54, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.code));
    // A fresh disk for each case, so that the damage from one does not carry over to the next.
    TestDisk disk;
    if (c.bytes.empty()) {
      std::filesystem::remove(disk / c.file);
    } else {
      disk.write(c.file, c.bytes);
    }
    ::testing::internal::CaptureStderr();
    // The corners are far enough apart to pass, so that the cases with a bad menu picture get as
    // far as reading it.
    const ScenarioResult r = runOnTestDisk(twoCorners(0, 0, 500, 500), &disk);
    const std::string stderrText = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.exitCode, 1);
    const std::vector<std::string> events = r.events();
    ASSERT_FALSE(events.empty());
    const std::string& fatal = events.back();
    // `rfind` with position 0 can match only at the start of the event. The blank after the code
    // keeps a longer number with the same first digits from matching.
    EXPECT_EQ(fatal.rfind("fatal " + std::to_string(c.code) + " ", 0), 0U) << fatal;
    EXPECT_NE(fatal.find(c.file), std::string::npos) << fatal;
    EXPECT_NE(stderrText.find(c.file), std::string::npos) << stderrText;
    EXPECT_NE(stderrText.find("error " + std::to_string(c.code)), std::string::npos) << stderrText;
    EXPECT_TRUE(showsText(r.screen, 8, 2, "Crayonwhirligig had to stop."));
    EXPECT_TRUE(std::filesystem::is_empty(r.dataDisk)) << "a blank pad is not kept";
    ASSERT_TRUE(r.program);
    // Shows how far start-up came: 500 once the second corner was read, 0 when the program stopped
    // before calibration.
    EXPECT_EQ(r.program->joyRight, c.afterCalibration ? 500 : 0);
  }
}

// The file exists and can be read, but holds only blanks and line ends. That is reported as a set
// without pictures, not as a disk error.
TEST(StartUp, AnEmptyPictureSetIsReportedByName) {
  TestDisk disk;
  writeTextFile(disk / "set1.stm", "\r\n  \r\n");
  ::testing::internal::CaptureStderr();
  const ScenarioResult r = runOnTestDisk(twoCorners(0, 0, 500, 500), &disk);
  const std::string stderrText = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(stderrText.find("set1.stm"), std::string::npos);
  EXPECT_NE(stderrText.find("no pictures"), std::string::npos);
}

// The order of the members matters: the machine is built from the host and the disk's path, and
// the program from the machine. They are destroyed in reverse, so none outlives what it refers to.
struct PictureSetTest : ::testing::Test {
  TestDisk disk;
  NullHost host;
  Machine m{host, DiskDrive(disk.path(), disk.path(), disk.path())};
  Program p{m};
  // Overwrites the same file each time but keeps the same `Program`, so a second call shows what a
  // new set does to the one already loaded.
  void load(const std::string& text) {
    writeTextFile(disk / "pics.stm", text);
    loadPictureSet(p, "pics.stm");
  }
};

// Each item is different and valid as a picture, so a set is refused for its length alone and a
// slot shows which item it received.
std::string numberedSet(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "r" + std::to_string(i) + "\r\n";
  return text;
}

TEST_F(PictureSetTest, ItemsAreReadInOrderUpToTheEightyOneSlots) {
  // The last item has no line end and must still count.
  load("u5r5\r\ne3f3\r\nbu9l2");
  EXPECT_EQ(p.pictureCount, 3);
  EXPECT_EQ(p.pictureStrings[0], "u5r5");
  EXPECT_EQ(p.pictureStrings[2], "bu9l2");

  // 81 items fill every slot, the last going into slot 80; one more is refused in a later test.
  load(numberedSet(81));
  EXPECT_EQ(p.pictureCount, 81);
  EXPECT_EQ(p.pictureStrings[80], "r81");
  EXPECT_FALSE(m.textFile) << "the file is closed";
}

TEST_F(PictureSetTest, AByteOrderMarkBeforeTheFirstPictureIsNoPartOfIt) {
  // The three bytes are the UTF-8 byte order mark some editors write. Kept as part of the item,
  // they would not be letters an outline can use.
  load("\xEF\xBB\xBFu5r5\r\ne3f3\r\n");
  EXPECT_EQ(p.pictureCount, 2);
  EXPECT_EQ(p.pictureStrings[0], "u5r5");
  load(std::string(255, 'r') + "\r\n");
  EXPECT_EQ(p.pictureStrings[0].size(), 255u) << "255 characters are a whole picture";
}

// `pictureCount` alone says which slots belong to the set. After four items and then two, slots 0
// and 1 are new while 2 and 3 still hold `r3` and `r4`.
TEST_F(PictureSetTest, AShorterSetLeavesTheHigherSlotsAsTheyWere) {
  load("r1\r\nr2\r\nr3\r\nr4\r\n");
  load("l1\r\nl2\r\n");
  EXPECT_EQ(p.pictureCount, 2);
  EXPECT_EQ(p.pictureStrings[1], "l2");
  EXPECT_EQ(p.pictureStrings[2], "r3");
  EXPECT_EQ(p.pictureStrings[3], "r4");
}

// A set is taken whole or not at all: whatever is wrong with it, the set
// loaded before stays, and no file is left open.
TEST_F(PictureSetTest, ARefusedSetChangesNothingAndLeavesNoFileOpen) {
  struct Case {
    const char* what;
    std::string text;  // empty: no file at all
    // Must appear in the report beside the file's name. Pictures are numbered from 1 there, unlike
    // the slots, so "picture 2" is the second item of the file.
    const char* reason;
  };
  const Case cases[] = {
      {"no pictures", "\r\n  \r\n", "no pictures"},
      {"more than 81", numberedSet(82), "more than 81"},
      {"a letter the outline has no move for", "u5\r\nr5x2\r\n", "picture 2"},
      {"a capital", "U5\r\n", "picture 1"},
      {"a count of 0", "u5\r\nr0\r\n", "picture 2"},
      {"a blank inside a quoted item", "u5\r\n\"r5 u5\"\r\n", "picture 2"},
      {"a picture the reader would cut", "u5\r\n" + std::string(256, 'r') + "\r\n",
       "picture 2: more than 255 characters"},
      {"a quoted picture the reader would cut", "\"" + std::string(300, 'l') + "\"\r\nu5",
       "picture 1: more than 255 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Loads a good set first, so that the checks after the refusal have something that could have
    // been damaged.
    load("u1\r\nu2\r\n");
    writeTextFile(disk / "bad.stm", c.text);
    try {
      loadPictureSet(p, "bad.stm");
      // Reached only when the bad set was accepted, which would otherwise pass unnoticed.
      ADD_FAILURE() << "loaded";
    } catch (const FatalError& e) {
      EXPECT_NE(e.what.find("bad.stm"), std::string::npos) << e.what;
      EXPECT_NE(e.what.find(c.reason), std::string::npos) << e.what;
    }
    EXPECT_EQ(p.pictureCount, 2);
    EXPECT_EQ(p.pictureStrings[0], "u1");
    // The check after the `catch` covers the way out by exception, where a file opened for reading
    // is most easily left open.
    EXPECT_FALSE(m.textFile);
  }
  // A file that is missing or cannot be read gives a `DiskError`; the `FatalError` above is for
  // one that was read and found wrong.
  EXPECT_THROW(loadPictureSet(p, "none.stm"), DiskError);
  // `bad.stm` still holds the last refused set, yet a `DiskError` is expected: the failed read
  // comes before the contents can be judged.
  m.drive.injectFault({DriveFault::When::Read, errc::kDeviceIoError, 1});
  EXPECT_THROW(loadPictureSet(p, "bad.stm"), DiskError);
  EXPECT_EQ(p.pictureCount, 2);
  EXPECT_FALSE(m.textFile);
}

TEST(StartUp, ABrokenPictureSetEndsTheRunWithAReportNamingIt) {
  TestDisk disk;
  // The escape sequence is quoted escaped, never sent to the terminal.
  writeTextFile(disk / "set1.stm", "u5r5\r\nu5\x1b[2J\r\n");
  ::testing::internal::CaptureStderr();
  const ScenarioResult r = runOnTestDisk(twoCorners(0, 0, 500, 500), &disk);
  const std::string stderrText = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(stderrText.find("set1.stm"), std::string::npos) << stderrText;
  // The escape byte is the third character of `u5\x1b[2J`, and positions count from 1. It appears
  // in the report as the four characters `\x1B`.
  EXPECT_NE(stderrText.find("picture 2: \"\\x1B\" at character 3"), std::string::npos)
      << stderrText;
  EXPECT_EQ(stderrText.find('\x1b'), std::string::npos) << stderrText;
}

}  // namespace
}  // namespace cw
