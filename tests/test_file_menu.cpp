/*
 * Plays a child's key presses into the file menu and checks the screen, the picture held in memory
 * and the files on the data disk. run() takes a step of the program and a list of keys, where a
 * word such as CAT is typed as three keys. atKey(k) is the screen as it stood when key k, counted
 * from 0, was asked for, so it does not yet show what that key does. A disk prompt takes a key of
 * its own, written "k" in the lists. Further tests call the error handlers' decision functions
 * directly, and the last one runs the whole program from a script.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "module/printers/printers.hpp"
#include "platform/blocks.hpp"
#include "platform/files.hpp"
#include "platform/graphics.hpp"
#include "platform/history.hpp"
#include "platform/png.hpp"
#include "platform/text.hpp"
#include "storage/disk_prompts.hpp"
#include "storage/file_menu.hpp"
#include "tests/shell_fixture.hpp"
#include "tests/storage_fixture.hpp"
#include "tests/test_pad_fixture.hpp"

namespace cw {
namespace {

using shelltest::blankFrom;
using shelltest::sameScreen;
using shelltest::showsText;
using storagetest::screenOf;

const std::string kDashes(39, '-');

bool showsDataPrompt(const ScreenMemory& s) {
  return showsText(s, 22, 6, "Insert Data Disk and") && showsText(s, 23, 6, " press any key.");
}
bool showsProgramPrompt(const ScreenMemory& s) {
  return showsText(s, 22, 6, "Insert Crayonwhirligig disk") &&
         showsText(s, 23, 6, " and press any key.");
}

// The header is taken off and the data laid out as a screen, which can then be compared with the
// pad. A file that holds part of the screen fails the size check.
ScreenMemory pictureIn(const std::vector<std::uint8_t>& file) {
  const ImageFileView image = parseImageFile(file, "picture");
  ScreenMemory s{};
  EXPECT_EQ(image.data.size(), s.size());
  std::copy(image.data.begin(), image.data.end(), s.begin());
  return s;
}

// The screen shows the menu while the pad, the child's picture, sits in p->padImage. The two
// differ, so a test can tell a save of the pad from a save of whatever is on the screen.
class FileMenuTest : public storagetest::StorageTest {
 protected:
  FileMenuTest() {
    // A menu screen to come back to: something in every corner.
    fillBox(*m, 0, 0, 9, 9, 1);
    fillBox(*m, 310, 190, 319, 199, 2);
    menu = m->screen;
    drawPadKeepingMenu();
  }
  // drawPad() uses the screen, so the menu is put back afterwards. The expected pad is read from
  // p->padImage, which restoring the screen does not touch.
  void drawPadKeepingMenu() {
    drawPad();
    m->screen = menu;
    pad = screenOf(p->padImage);
  }
  ScreenMemory menu{};
  ScreenMemory pad{};
};

// --- the menu itself --------------------------------------------------------

TEST_F(FileMenuTest, OnlyTheFiveDigitsChooseAndTheChosenLineIsBoxed) {
  // Keys 0 to 5 are no choices, key 6 is the 3 and key 7 the Esc. The screen at key 6 was taken
  // before the 3 had any effect, which is why the loop below runs up to 6.
  ASSERT_TRUE(run(showFileMenu, {"0", "6", "9", "x", "<Left>", " ", "3", "<Esc>"}));
  EXPECT_EQ(keyboard.beeps, 0);
  EXPECT_EQ(p->choiceNumber, 3);
  const ScreenMemory& first = atKey(0);
  EXPECT_TRUE(showsText(first, 22, 6, "Type the number of your choice."));
  // Every ignored key left the instruction up and drew nothing.
  for (std::size_t k = 1; k <= 6; ++k) EXPECT_TRUE(sameScreen(atKey(k), first)) << k;
  // At the title entry: the box round choice 3, (36, 83)-(276, 102).
  const ScreenMemory& box = atKey(7);
  for (const auto& [x, y] : {std::pair{36, 83}, {276, 83}, {36, 102}, {276, 102}, {150, 83}}) {
    EXPECT_EQ(pixelAt(box, x, y), 3) << x << ", " << y;
  }
  EXPECT_EQ(pixelAt(box, 150, 84), pixelAt(first, 150, 84)) << "an outline, not a fill";
}

TEST_F(FileMenuTest, ReturnsWithTheMenuAsItWasAndTheTrapDisarmed) {
  // The cases build on one another: the load reads the CAT that the save before it wrote, and
  // without that file the program would ask whether to try again. A listing goes back to the file
  // menu and so needs a 5 to leave; the 3 in the printer menu leaves both.
  const struct {
    const char* name;
    std::initializer_list<std::string_view> keys;
  } cases[] = {
      {"5 returns", {"5"}},
      {"a cancelled save", {"3", "CAT", "<Esc>"}},
      {"a save", {"3", "CAT", "<Enter>", "k", "k"}},
      {"a load", {"2", "CAT", "<Enter>", "k", "k"}},
      {"a listing, then 5", {"4", "k", "k", "5"}},
      {"the printer menu's return", {"1", "3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m->screen = menu;
    ASSERT_TRUE(run(showFileMenu, c.keys));
    EXPECT_TRUE(keyboard.keys.empty());
    EXPECT_TRUE(sameScreen(m->screen, menu));
    EXPECT_EQ(p->trap.handler, nullptr);
    EXPECT_TRUE(sameScreen(screenOf(p->padImage), pad)) << "the picture loaded was this pad";
  }
}

// No keys are given here, so run() is true only if the button ended the menu. A button already
// down at the first read does not count: the menu wants a press that begins while it is up.
TEST_F(FileMenuTest, AFreshTopPressLeavesTheMenuForAChildWithOnlyAMouse) {
  const struct {
    const char* name;
    int topDownFrom;  // the first top-button read that finds it down
    bool leaves;
  } cases[] = {
      {"pressed after a few polls", 3, true},
      {"held from before the menu came up", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m->screen = menu;
    keyboard.topReads = 0;
    keyboard.topDownFrom = c.topDownFrom;
    keyboard.emptyPolls = 20;
    EXPECT_EQ(run(showFileMenu, {}), c.leaves);
    if (c.leaves) {
      EXPECT_EQ(p->choiceNumber, 5);
      EXPECT_TRUE(sameScreen(m->screen, menu));
    }
  }
}

TEST_F(FileMenuTest, EnterFirstOrEscTouchesNoDisk) {
  const std::initializer_list<std::string_view> cases[] = {{"3", "<Enter>"},
                                                           {"2", "<Enter>"},
                                                           {"3", "<Esc>"},
                                                           {"2", "CAT", "<Esc>"},
                                                           {"3", "DOG", "<Esc>"}};
  for (const auto& typed : cases) {
    keyboard.screenAtKey.clear();
    ASSERT_TRUE(run(showFileMenu, typed));
    // The title ends empty even where Esc came after three letters. The program disk stays the
    // current one, because the prompt for the data disk was not shown.
    EXPECT_TRUE(p->pictureTitle.empty());
    EXPECT_TRUE(dataDiskFiles().empty());
    EXPECT_EQ(m->drive.current(), Disk::Program);
    for (const ScreenMemory& s : keyboard.screenAtKey) EXPECT_FALSE(showsDataPrompt(s));
    EXPECT_TRUE(sameScreen(screenOf(p->padImage), pad));
  }
}

// --- the title ----------------------------------------------------------------

// On a French keyboard the number row types & é " ' ( ...: the menu takes
// those keys as their digits, the title as what they type (which no title
// holds: a beep each).
TEST_F(FileMenuTest, OnAFrenchKeyboardTheNumberRowChoosesAndTypesItsOwnCharactersInATitle) {
  // The string gives what the number keys type, from the 1 key on. The third types a quotation
  // mark, and the menu still takes that key as 3.
  keyboard.numberRow = "&\x82\"'(-\x8a_\x87\x85";
  ASSERT_TRUE(run(showFileMenu, {"3", "<Esc>"}));
  EXPECT_EQ(p->choiceNumber, 3);
  keyboard.beeps = 0;
  // The 1 and 2 keys now type their own characters, both refused, so A1B2 ends as AB with two
  // beeps.
  ASSERT_TRUE(run(enterTitle, {"A1B2", "<Enter>"}));
  EXPECT_EQ(p->pictureTitle, "AB");
  EXPECT_EQ(keyboard.beeps, 2);
}

TEST_F(FileMenuTest, TitleEntryTakesDigitsLettersAndSignsFromZeroUpAndBeepsAtTheRest) {
  // A refused key beeps and changes nothing. In "A.-/ B" the point, the minus, the slash and the
  // blank come before "0" in ASCII, hence four beeps and the title AB. After eight letters and a
  // Backspace, X fills the place that came free and Y is a ninth character, which gives the one
  // beep.
  const struct {
    const char* name;
    std::initializer_list<std::string_view> keys;
    std::string title;
    int beeps;
  } cases[] = {
      {"digits, letters, ? : _", {"a1?:_Z9", "<Enter>"}, "a1?:_Z9", 0},
      {"0 and ~, the lowest and the highest", {"0A~", "<Enter>"}, "0A~", 0},
      {"a ninth character", {"ABCDEFGHI", "<Enter>"}, "ABCDEFGH", 1},
      {"Backspace on an empty title", {"<Backspace>", "A", "<Enter>"}, "A", 1},
      {"Backspace takes the last off", {"ABC", "<Backspace>", "D", "<Enter>"}, "ABD", 0},
      {"Backspace, then eight again", {"ABCDEFGH", "<Backspace>", "XY", "<Enter>"}, "ABCDEFGX", 1},
      {". - / and the blank", {"A.-/ B", "<Enter>"}, "AB", 4},
      {"arrows, function keys, Tab", {"<Left>", "<F1>", "<Tab>", "X", "<Enter>"}, "X", 3},
      {"\\ and codes from 127, which no name holds",
       {"A\\", "<Code 127>", "<Code 128>", "<Code 233>", "<Code 255>", "B", "<Enter>"},
       "AB",
       5},
      {"ESC throws it all away", {"CAT", "<Esc>"}, "", 0},
      {"Enter at once", {"<Enter>"}, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    keyboard.beeps = 0;
    keyboard.screenAtKey.clear();
    clearScreen(*m);
    ASSERT_TRUE(run(enterTitle, c.keys));
    EXPECT_EQ(p->pictureTitle, c.title);
    EXPECT_EQ(keyboard.beeps, c.beeps);
    // Even Esc leaves this flag false; the empty title is what tells that the entry came to
    // nothing.
    EXPECT_FALSE(p->titleCancelled);
    EXPECT_TRUE(showsText(atKey(0), 22, 6, "Type title and press <ENTER>."));
    EXPECT_TRUE(showsText(atKey(0), 5, 6, "Your picture title? ________"));
    // The instruction is erased; the title line stays as typed.
    EXPECT_TRUE(blankFrom(m->screen, 22, 1));
    if (!c.title.empty()) {
      // The question and its blank take columns 6 to 25, so the title starts at 26. Places not
      // typed keep their underscores: AB is shown followed by six of them.
      const std::string shown = c.title + std::string(8 - c.title.size(), '_');
      EXPECT_TRUE(showsText(m->screen, 5, 26, shown));
    }
  }
}

// A translation of the instruction may run to the message area's end
// (column 39): it goes as wholly as the English, leaving nothing for the
// disk prompt that follows to stand beside.
TEST_F(FileMenuTest, TheInstructionGoesWholeInAnyLanguage) {
  const std::string longest = "Write the name, then press <Enter>";
  ASSERT_EQ(longest.size(), 34u);
  m->messages.texts["Type title and press <ENTER>."] = longest;
  ASSERT_TRUE(run(enterTitle, {"CAT", "<Enter>"}));
  EXPECT_TRUE(showsText(atKey(0), 22, 6, longest));
  EXPECT_TRUE(blankFrom(m->screen, 22, 1));
}

// Whatever a child can type into a title, the data disk can take as a name:
// a picture saved under it is listed under it and loads again. From "0" up
// the title holds exactly what the disk takes; below "0" nothing.
TEST_F(FileMenuTest, EveryCharacterATitleHoldsIsOneTheDataDiskTakes) {
  m->drive.insert(Disk::Data);
  std::map<std::string, std::uint8_t> saved;  // by the name listed; "a" and "A" are one name
  for (int code = 1; code <= 255; ++code) {
    SCOPED_TRACE(code);
    const char c = static_cast<char>(code);
    // A point and three blanks stand for an empty extension, the form in which this test also
    // reads and lists the names.
    const std::string name = std::string("A") + c + ".   ";
    bool diskTakes = true;
    try {
      DiskDrive::canonicalName(name);
    } catch (const DiskError&) {
      diskTakes = false;
    }
    // The comparison goes both ways: a title that takes a character the disk refuses fails, and so
    // does one that refuses a character from "0" up which the disk would take.
    EXPECT_EQ(titleCanHold(c), code >= '0' && diskTakes);
    if (!titleCanHold(c)) continue;
    // Each picture its own bytes, so that no title reads another's file.
    m->drive.writeFile(name, std::vector<std::uint8_t>(16, static_cast<std::uint8_t>(code)));
    // Codes 65 and 97 both give the name AA, so the second write replaces the first file and the
    // second entry replaces the first here. The map therefore expects 97, the byte last written.
    saved[DiskDrive::canonicalName(name)] = static_cast<std::uint8_t>(code);
  }
  std::vector<std::string> names;
  for (const auto& [name, code] : saved) {
    SCOPED_TRACE(name);
    EXPECT_EQ(m->drive.readFile(name + ".   "), std::vector<std::uint8_t>(16, code));
    names.push_back(name);
  }
  EXPECT_EQ(m->drive.list("*.   "), names);
}

// --- saving and loading -------------------------------------------------------

TEST_F(FileMenuTest, ASavedPictureIsTheWholeScreenUnderItsTitleAndLoadsBackWhateverTheCase) {
  // Key 0 is the 3, keys 1 to 3 are the title and key 4 is Enter, so key 5 answers the data-disk
  // prompt and key 6 the program-disk prompt.
  ASSERT_TRUE(run(showFileMenu, {"3", "Cat", "<Enter>", "k", "k"}));
  EXPECT_TRUE(showsDataPrompt(atKey(5)));
  EXPECT_TRUE(showsProgramPrompt(atKey(6)));
  // Beside it, its making-of, which has an extension and so is no picture.
  ASSERT_EQ(dataDiskFiles(), (std::vector<std::string>{"CAT", "CAT.MKO"}));
  const std::vector<std::uint8_t> file = dataFile("CAT");
  EXPECT_EQ(file.size(), 16512u);
  // The screen showed the menu when the save was chosen, so equality with the pad shows that the
  // picture came from p->padImage.
  EXPECT_TRUE(sameScreen(pictureIn(file), pad));
  EXPECT_EQ(keyboard.events, std::vector<std::string>{"save " + (data / "CAT").string()});

  // The pad is blanked first; otherwise a load that did nothing would still pass.
  clearScreen(*m);
  captureBlock(*m, 0, 0, 319, 199, p->padImage);
  m->screen = menu;
  ASSERT_TRUE(run(showFileMenu, {"2", "cAT", "<Enter>", "k", "k"}));
  EXPECT_TRUE(sameScreen(screenOf(p->padImage), pad));
  EXPECT_EQ(keyboard.beeps, 0);
}

TEST_F(FileMenuTest, SavingAgainReplacesOnlyThatFile) {
  writeDataFile("DOG", screenImageFile(ScreenMemory{}));
  writeDataFile("SET1.STM", {'A', '\r', '\n'});
  ASSERT_TRUE(run(showFileMenu, {"3", "CAT", "<Enter>", "k", "k"}));
  const std::vector<std::uint8_t> first = dataFile("CAT");
  // A picture unlike the first goes into the pad, so the file after the second save can be told
  // from the one before.
  fillBox(*m, 0, 0, 319, 199, 2);
  captureBlock(*m, 0, 0, 319, 199, p->padImage);
  const ScreenMemory second = m->screen;
  m->screen = menu;
  ASSERT_TRUE(run(showFileMenu, {"3", "cat", "<Enter>", "k", "k"}));
  // The title cat in small letters names the same file, so there is still one CAT. The .history
  // folder comes from the second save, which had something to replace.
  EXPECT_EQ(dataDiskFiles(),
            (std::vector<std::string>{".history", "CAT", "CAT.MKO", "DOG", "SET1.STM"}));
  EXPECT_TRUE(sameScreen(pictureIn(dataFile("CAT")), second));
  // The drawing it replaced is kept, as AUTOSAVE keeps one.
  const std::vector<std::filesystem::path> kept = historyFiles(data.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(readFileBytes(kept[0]), first);
  EXPECT_EQ(dataFile("DOG"), screenImageFile(ScreenMemory{}));
  EXPECT_EQ(dataFile("SET1.STM"), (std::vector<std::uint8_t>{'A', '\r', '\n'}));
}

TEST_F(FileMenuTest, SaveErrorsSayWhatWentWrongAndYRetriesWithThePadAlone) {
  const struct {
    int code;
    std::string message;
  } cases[] = {
      {errc::kDiskFull, "Disk is full. "},   {errc::kWriteProtected, "Write protected. "},
      {errc::kDiskNotReady, "Disk error. "}, {errc::kDeviceIoError, "Disk error. "},
      {errc::kBadFileName, "Disk error. "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // Starting without CAT means that the file read at the end can only come from this case's
    // retry.
    std::filesystem::remove(data / "CAT");
    keyboard.beeps = 0;
    keyboard.screenAtKey.clear();
    m->drive.injectFault({DriveFault::When::Write, c.code, 1});
    ASSERT_TRUE(run(showFileMenu, {"3", "CAT", "<Enter>", "k", "x", "?", "Y", "k"}));
    EXPECT_EQ(keyboard.beeps, 1);
    // The message over the pad, then erased by the first key that is no answer.
    const ScreenMemory& asked = atKey(6);
    // Key 5 answered the data-disk prompt, so key 6 is the first one typed at the error message.
    // Row 22 begins at pixel row 168, after 21 rows of 8, which is where the comparison with the
    // pad below stops.
    EXPECT_TRUE(showsText(asked, 22, 6, c.message + "Try again (Y/N)?"));
    EXPECT_TRUE(showsText(atKey(7), 22, 6, std::string(34, ' ')));
    EXPECT_TRUE(showsText(atKey(8), 22, 6, std::string(34, ' ')));
    // Above the message the screen is the pad.
    for (int y = 0; y < 168; y += 7) EXPECT_EQ(pixelAt(asked, y, y), pixelAt(pad, y, y));
    EXPECT_TRUE(showsProgramPrompt(atKey(9)));
    EXPECT_TRUE(sameScreen(pictureIn(dataFile("CAT")), pad)) << "the retry saved the pad alone";
  }
}

TEST_F(FileMenuTest, NGivesTheSaveUpAndAFailedSaveLeavesTheEarlierPictureWhole) {
  writeDataFile("CAT", screenImageFile(ScreenMemory{}));
  m->drive.injectFault({DriveFault::When::Write, errc::kDiskFull, -1});
  ASSERT_TRUE(run(showFileMenu, {"3", "CAT", "<Enter>", "k", "n", "k"}));
  EXPECT_TRUE(showsProgramPrompt(atKey(7)));
  EXPECT_EQ(dataDiskFiles(), std::vector<std::string>{"CAT"}) << "no partial file is left";
  EXPECT_EQ(dataFile("CAT"), screenImageFile(ScreenMemory{}));
  EXPECT_EQ(keyboard.events, std::vector<std::string>{"beep"}) << "and no save";
}

// No fault is injected here: the refusal comes from the permissions of the file on the host, and
// the child sees the same message as for a protected disk.
TEST_F(FileMenuTest, AReadOnlyPictureIsWriteProtected) {
  writeDataFile("CAT", screenImageFile(ScreenMemory{}));
  std::filesystem::permissions(data / "CAT", std::filesystem::perms::owner_read);
  ASSERT_TRUE(run(showFileMenu, {"3", "CAT", "<Enter>", "k", "N", "k"}));
  EXPECT_TRUE(showsText(atKey(6), 22, 6, "Write protected. Try again (Y/N)?"));
  EXPECT_EQ(dataFile("CAT"), screenImageFile(ScreenMemory{}));
}

TEST_F(FileMenuTest, ALoadOfAMissingTitleAsksUntilTheDiskHasIt) {
  // The child puts in the right disk before the second "Y".
  keyboard.onKey = [&](std::size_t k) {
    // Counted from 0, the keys are the 2, four letters, Enter, k, Y, x and then the second Y as
    // key 9. The file has its name in small letters, and the title NOPE must still find it.
    if (k == 9) writeDataFile("nope", screenImageFile(pad));
  };
  clearScreen(*m);
  captureBlock(*m, 0, 0, 319, 199, p->padImage);
  m->screen = menu;
  ASSERT_TRUE(run(showFileMenu, {"2", "NOPE", "<Enter>", "k", "Y", "x", "Y", "k"}));
  EXPECT_EQ(keyboard.beeps, 2);
  for (const std::size_t k : {7u, 8u}) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(showsText(atKey(k), 22, 6, "File NOPE not found."));
    EXPECT_TRUE(showsText(atKey(k), 23, 6, " Try again (Y/N)?"));
  }
  // Any other key erases row 22 only; no data-disk prompt between the tries.
  EXPECT_TRUE(showsText(atKey(9), 22, 6, std::string(34, ' ')));
  EXPECT_TRUE(showsText(atKey(9), 23, 6, " Try again (Y/N)?"));
  EXPECT_TRUE(showsProgramPrompt(atKey(10)));
  EXPECT_TRUE(sameScreen(screenOf(p->padImage), pad));
}

TEST_F(FileMenuTest, NAfterAMissingTitleKeepsThePad) {
  ASSERT_TRUE(run(showFileMenu, {"2", "NOPE", "<Enter>", "k", "N", "k"}));
  EXPECT_TRUE(showsText(atKey(7), 23, 6, " Try again (Y/N)?"));
  EXPECT_TRUE(showsProgramPrompt(atKey(8)));
  EXPECT_TRUE(sameScreen(screenOf(p->padImage), pad));
}

// A message stands alone in the message area (rows 22 and 23, columns 5
// to 39): a short one after the data-disk prompt shows nothing of the
// prompt ("File DIR not found." with no "d" of "Insert Data Disk and"
// after it), and a save message over the pad shows none of the pad there.
TEST_F(FileMenuTest, AMessageNeverShowsTheEndOfTheOneBefore) {
  const struct {
    const char* name;
    std::initializer_list<std::string_view> keys;  // the seventh answers the message
    int writeFault;
    std::string row22, row23;
  } cases[] = {
      {"a short title not found",
       {"2", "DIR", "<Enter>", "k", "N", "k"},
       0,
       "File DIR not found.",
       " Try again (Y/N)?"},
      {"a save on a full disk",
       {"3", "CAT", "<Enter>", "k", "N", "k"},
       errc::kDiskFull,
       "Disk is full. Try again (Y/N)?",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    keyboard.screenAtKey.clear();
    if (c.writeFault != 0) m->drive.injectFault({DriveFault::When::Write, c.writeFault, 1});
    ASSERT_TRUE(run(showFileMenu, c.keys));
    // Builds what columns 5 to 39 should show: a blank in column 5, then the text filled up with
    // blanks to 34 columns. A text longer than 34 would make the unsigned count of blanks wrap
    // round.
    const auto area = [](const std::string& text) {
      return " " + text + std::string(34 - text.size(), ' ');
    };
    EXPECT_TRUE(showsText(atKey(6), 22, 5, area(c.row22)));
    EXPECT_TRUE(showsText(atKey(6), 23, 5, area(c.row23)));
  }
}

TEST_F(FileMenuTest, OtherLoadErrorsGoStraightToTheProgramDiskPromptAndKeepThePad) {
  std::vector<std::uint8_t> cutShort = screenImageFile(ScreenMemory{});
  cutShort.resize(2000);
  const struct {
    const char* name;
    std::string title;
    std::vector<std::uint8_t> file;  // under the title; none when empty
    int readFault;
  } cases[] = {
      {"not a memory image", "JUNK", std::vector<std::uint8_t>(300, 'j'), 0},
      {"cut short", "SHORT", cutShort, 0},
      {"drive not ready", "CAT", screenImageFile(ScreenMemory{}), errc::kDiskNotReady},
      {"a name the disk refuses", "CAT", screenImageFile(ScreenMemory{}), errc::kBadFileName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.file.empty()) writeDataFile(c.title, c.file);
    // At the data-disk prompt: "tools.pic" was read before it.
    keyboard.onKey = [&](std::size_t k) {
      // For CAT this is key 5, after the 2, three letters and Enter. A fault set earlier would be
      // used up by the read of "tools.pic", and the load under test would succeed.
      if (c.readFault != 0 && k == c.title.size() + 2) {
        m->drive.injectFault({DriveFault::When::Read, c.readFault, 1});
      }
    };
    keyboard.beeps = 0;
    keyboard.screenAtKey.clear();
    m->screen = menu;
    ASSERT_TRUE(run(showFileMenu, {"2", c.title, "<Enter>", "k", "k"}));
    EXPECT_EQ(keyboard.beeps, 1);
    // This is the key straight after the one at the data-disk prompt, so the program asks no
    // question in between.
    const ScreenMemory& after = atKey(3 + c.title.size());
    EXPECT_TRUE(showsProgramPrompt(after));
    EXPECT_TRUE(sameScreen(screenOf(p->padImage), pad));
  }
}

// --- listing ----------------------------------------------------------------

// The rows of the screen that hold the dashed line.
std::vector<int> dashedRows(const ScreenMemory& s) {
  std::vector<int> rows;
  for (int row = 1; row <= 25; ++row) {
    if (showsText(s, row, 1, kDashes)) rows.push_back(row);
  }
  return rows;
}

TEST_F(FileMenuTest, AnEmptyDiskListsAsTwoDashedLinesWithNothingBetween) {
  writeDataFile("SET1.STM", {'x'});
  ASSERT_TRUE(run(showFileMenu, {"4", "k", "k", "5"}));
  const ScreenMemory& listed = atKey(2);
  EXPECT_TRUE(showsProgramPrompt(listed));
  const std::vector<int> rows = dashedRows(listed);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1] - rows[0], 2);
  EXPECT_TRUE(blankFrom(listed, rows[0] + 1, 1));
  // Then the file menu again.
  EXPECT_TRUE(showsText(atKey(3), 22, 6, "Type the number of your choice."));
}

TEST_F(FileMenuTest, TheListingShowsThePicturesInCapitalsThreeToALine) {
  // SET1.STM and notes.txt have endings and "my picture" has a blank in it, so four of the seven
  // names are left for the list.
  for (const char* name : {"DOG", "cat", "Bird", "ZEBRA", "SET1.STM", "notes.txt", "my picture"})
    writeDataFile(name, screenImageFile(ScreenMemory{}));
  ASSERT_TRUE(run(showFileMenu, {"4", "k", "k", "5"}));
  const ScreenMemory& listed = atKey(2);
  const std::vector<int> rows = dashedRows(listed);
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[1] - rows[0], 4);  // two lines of names and an empty one
  // A name takes 13 columns, so the three start at columns 1, 14 and 27.
  EXPECT_TRUE(showsText(listed, rows[0] + 1, 1, "BIRD         CAT          DOG         "));
  EXPECT_TRUE(showsText(listed, rows[0] + 2, 1, "ZEBRA       "));
  EXPECT_TRUE(blankFrom(listed, rows[0] + 2, 13));
  EXPECT_TRUE(blankFrom(listed, rows[0] + 3, 1));
}

TEST_F(FileMenuTest, ALongListingScrollsItsFirstLinesOffTheTop) {
  for (int i = 0; i < 90; ++i) {
    writeDataFile("P" + std::to_string(100 + i), screenImageFile(ScreenMemory{}));
  }
  ASSERT_TRUE(run(showFileMenu, {"4", "k", "k", "5"}));
  const ScreenMemory& listed = atKey(2);
  const std::vector<int> rows = dashedRows(listed);
  ASSERT_EQ(rows.size(), 1u) << "the first dashed line is gone";
  EXPECT_TRUE(showsText(listed, rows[0] - 2, 1, "P187         P188         P189"));
  // Thirty lines of three; the line on row 1 is the one that many rows above.
  const int first = 100 + 3 * (30 - (rows[0] - 2));
  EXPECT_TRUE(showsText(listed, 1, 1,
                        "P" + std::to_string(first) + "         P" + std::to_string(first + 1) +
                            "         P" + std::to_string(first + 2)));
}

// --- the trap while the menu runs ----------------------------------------------

TEST_F(FileMenuTest, EachStepLeavesItsOwnHandlerArmed) {
  // The steps are called without the menu, so the title and the file that typing and saving would
  // have supplied are set here.
  writeDataFile("CAT", screenImageFile(pad));
  p->pictureTitle = "CAT";
  const struct {
    const char* name;
    void (*step)(Program&);
    TrapHandler armed;
  } cases[] = {
      {"save", savePicture, saveErrorHandler},
      {"load", loadPicture, loadErrorHandler},
      {"list", listPictures, listErrorHandler},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the handler of the case before would still be armed and could hide a step that
    // sets none. The steps themselves do not disarm the trap; the menu has done so by the time it
    // returns.
    disarmErrorTrap(*p);
    ASSERT_TRUE(run(c.step, {"k", "k"}));
    EXPECT_EQ(p->trap.handler, c.armed);
  }
}

// --- the handlers' decisions, in full --------------------------------------------

TEST(FileMenuHandlers, AnswerKeys) {
  using Kind = TrapOutcome::Kind;
  // No value means that the key is no answer. N after a failed save goes on with what comes next,
  // while N after a failed load jumps to a named step. The string with the zero byte needs its
  // length given, or the literal would end at the zero; its second byte is a Y, but it must not
  // pass for the plain key.
  const struct {
    std::string key;
    std::optional<Kind> save, load;
  } cases[] = {
      {"y", Kind::Retry, Kind::Retry},      {"Y", Kind::Retry, Kind::Retry},
      {"n", Kind::Next, Kind::ContinueAt},  {"N", Kind::Next, Kind::ContinueAt},
      {"x", std::nullopt, std::nullopt},    {"\r", std::nullopt, std::nullopt},
      {"\x1b", std::nullopt, std::nullopt}, {std::string("\0Y", 2), std::nullopt, std::nullopt},
      {"yes", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const auto save = saveErrorAnswer(c.key);
    const auto load = loadErrorAnswer(c.key);
    EXPECT_EQ(save ? std::optional(save->kind) : std::nullopt, c.save);
    EXPECT_EQ(load ? std::optional(load->kind) : std::nullopt, c.load);
    if (load && load->kind == Kind::ContinueAt) {
      EXPECT_EQ(load->step, TrapStep::AfterLoad);
    }
  }
}

TEST(FileMenuHandlers, ErrorCodes) {
  // A missing file is the one error in this list that makes a load ask. Codes that have no wording
  // of their own give "Disk error. " on a save.
  const struct {
    int code;
    std::string_view saveMessage;
    bool loadAsks;
  } cases[] = {
      {errc::kFileNotFound, "Disk error. ", true},
      {errc::kDiskFull, "Disk is full. ", false},
      {errc::kWriteProtected, "Write protected. ", false},
      {errc::kDiskNotReady, "Disk error. ", false},
      {errc::kBadFileMode, "Disk error. ", false},
      {errc::kBadFileName, "Disk error. ", false},
      {errc::kDeviceIoError, "Disk error. ", false},
      {errc::kInputPastEnd, "Disk error. ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(saveErrorMessage(c.code), c.saveMessage);
    // An empty result means that the child is asked; otherwise the load is given up at once.
    const auto atOnce = loadErrorAtOnce(c.code);
    EXPECT_EQ(!atOnce.has_value(), c.loadAsks);
    if (atOnce) {
      EXPECT_EQ(*atOnce, TrapOutcome::continueAt(TrapStep::AfterLoad));
    }
    EXPECT_EQ(listErrorDecision(c.code), TrapOutcome::next());
  }
}

}  // namespace
}  // namespace cw

namespace cw {
namespace {

// The whole program on the built disks: a dot drawn, saved, printed both
// ways into a prints folder, listed, as a child would with the keyboard.
TEST(FileMenuScenario, SavePrintAndListFromTheMenu) {
  using namespace shelltest;
  using namespace padtest;
  TempDir prints, out;
  FilePrinter printer(prints.path());
  ScenarioOptions options;
  options.printer = &printer;
  const std::string openFileMenu = "click bottom\nwait 3000\n";
  // In the file menu 1 opens the printer menu, where 1 and Enter print as drawn, 2 and Enter print
  // inverted and 3 goes back. The dump is taken before the key that answers the program-disk
  // prompt, while the listing is still on the screen.
  const std::string script =
      calibrated() + toolAt(2, 200, 120) + click() + flip() +
      stickAt(cellPickX(10), cellPickY(10)) + "wait 50\n" + openFileMenu +
      "key 3\nwait 300\nkey CAT\nwait 300\nkey <Enter>\nwait 3000\nkey k\nwait 3000\n"
      "key k\nwait 3000\n" +
      openFileMenu +
      "key 1\nwait 1000\nkey 1\nwait 300\nkey <Enter>\nwait 4000\n"
      "key 2\nwait 300\nkey <Enter>\nwait 4000\nkey 3\nwait 3000\n" +
      openFileMenu + "key 4\nwait 1000\nkey k\nwait 3000\n" + dumpTo(out / "listed.dump") +
      "key k\nwait 3000\nkey 5\nwait 3000\n";
  const ScenarioResult r = runScenario(script, options);
  ASSERT_TRUE(r.program);
  std::vector<std::string> events = r.events();
  std::erase(events, "beep");
  EXPECT_EQ(events, (std::vector<std::string>{
                        "save " + (r.dataDisk / "CAT").string(),
                        "print " + (prints / "print-0001.png").string(),
                        "print " + (prints / "print-0002.png").string(),
                        "save " + (r.dataDisk / "AUTOSAVE").string(),  // as the program ends
                    }));
  const auto asDrawn = readPng(prints / "print-0001.png");
  const auto inverted = readPng(prints / "print-0002.png");
  ASSERT_TRUE(asDrawn && inverted);
  // A black dot is three zero bytes and a white one has none, so a third of the zero bytes is the
  // number of black dots. With 5 by 6 dots to a pixel, one drawn pixel gives 30 black dots, and
  // the inverted page has 1,920,000 - 30.
  const auto dots = [](const DecodedPng& page) {
    return std::count(page.image.rgb.begin(), page.image.rgb.end(), 0) / 3;
  };
  EXPECT_EQ(dots(*asDrawn), 30) << "one pixel, 5 by 6 dots";
  EXPECT_EQ(dots(*inverted), 1600 * 1200 - 30);
  const ScreenMemory listed = readDump(out / "listed.dump");
  EXPECT_TRUE(showsText(listed, 18, 1, "CAT         "));
  EXPECT_EQ(readFileBytes(r.dataDisk / "CAT").size(), 16512u);
  EXPECT_EQ(countColour(padOf(r), 3), 1);
}

}  // namespace
}  // namespace cw
