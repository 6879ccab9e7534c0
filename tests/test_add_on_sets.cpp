#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

#include "pictures/add_on_sets.hpp"
#include "pictures/names_header.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "tests/picture_fixture.hpp"

namespace cw {
namespace {

using namespace picturetest;
using padtest::dumpTo;
using shelltest::countEvents;
using shelltest::readDump;
using shelltest::showsText;

const std::string kHeader(namesHeader);

std::string namesFile(std::initializer_list<std::string> items) { return setFile(items); }

// Three sets of 20, 30 and 50 lines; the old set is 40 lines.
struct AddOnDisks : PictureDisks {
  AddOnDisks() : PictureDisks(lineSet(40)) {
    writeAddOn("NAMES.stm",
               namesFile({kHeader, "Animals", "animals", "Boats", "boats", "Cars", "cars"}));
    writeAddOn("animals.stm", setFile({"u1", "u2", "u3"}));
    writeAddOn("boats.stm", lineSet(30));
    writeAddOn("cars.stm", lineSet(20));
  }
};

// The picture menu on its second page with the cell of picture 21 chosen,
// then the middle bar.
std::string toTheAddOnQuestion() {
  return openPictureMenu() + getMore() + chooseCell(1, 1) + clickAt(150, 180);
}
std::string key(const std::string& k) { return "key " + k + "\nwait 500\n"; }
std::string toTheList() { return toTheAddOnQuestion() + key("y") + key("x"); }
std::string answer(int n) { return key(std::to_string(n)) + "key <Enter>\nwait 3000\n" + park(); }

// The picture menu as it was before the dialog: the page it showed, the
// same picture marked, the old set in place, no file left open.
void expectPictureMenuAsBefore(const ScenarioResult& r) {
  ASSERT_TRUE(r.program);
  EXPECT_TRUE(showsPictureMenu(r.screen));
  EXPECT_EQ(r.program->pictureCount, 40);
  EXPECT_EQ(r.program->pictureStrings[0], "r1");
  EXPECT_EQ(r.program->nextPicture, 32);
  EXPECT_TRUE(r.program->pictureChosen);
  EXPECT_EQ(r.program->chosenPictureIndex, 21);
  EXPECT_EQ(markedPictureInCell(r.screen, 1, 1), 21);
  EXPECT_EQ(pictureInCell(r.screen, 0, 0), 16);
  EXPECT_FALSE(r.program->machine.textFile);
}

void expectFirstPageOf(const ScenarioResult& r, int count) {
  ASSERT_TRUE(r.program);
  EXPECT_TRUE(showsPictureMenu(r.screen));
  EXPECT_EQ(r.program->pictureCount, count);
  EXPECT_FALSE(r.program->pictureChosen);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(pictureInCell(r.screen, k % 4, k / 4), k % count) << k;
  EXPECT_FALSE(r.program->machine.textFile);
}

TEST(AddOnDialog, AnotherKeyAsksAgainAndNGoesBackToTheFirstPage) {
  const AddOnDisks disks;
  TempDir dir;
  const ScenarioResult r =
      disks.run(toTheAddOnQuestion() + key("x") + dumpTo(dir / "asked") + key("N") + park());
  const ScreenMemory asked = readDump(dir / "asked");
  EXPECT_TRUE(showsText(asked, 4, 1, "Do you have a GLIMMERSTACK diskette?"));
  EXPECT_TRUE(showsText(asked, 5, 1, "Do you have a GLIMMERSTACK diskette?"));
  EXPECT_TRUE(shelltest::blankFrom(asked, 6, 1));
  expectFirstPageOf(r, 40);
}

// Only keys answer the questions; a child with only a mouse who clicked
// the middle bar gets back with a click of either button, which then does
// nothing on the picture menu.
TEST(AddOnDialog, AClickAtTheQuestionGoesBackWithoutAKeyboard) {
  for (const char* button : {"bottom", "top"}) {
    SCOPED_TRACE(button);
    const AddOnDisks disks;
    const ScenarioResult r = disks.run(toTheAddOnQuestion() + "press " + std::string(button) +
                                       "\nwait 400\nrelease " + button + "\nwait 1500\n");
    expectFirstPageOf(r, 40);
    EXPECT_FALSE(r.program->pictureOnPad);
  }
}

TEST(AddOnDialog, ListsTheSetsTwoToALineAndLoadsTheOneChosen) {
  const AddOnDisks disks;
  TempDir dir;
  const ScenarioResult r =
      disks.run(toTheAddOnQuestion() + key("Y") + dumpTo(dir / "insert") + key("x") +
                dumpTo(dir / "list") + answer(0) + answer(4) + dumpTo(dir / "again") + answer(2));
  const ScreenMemory insert = readDump(dir / "insert");
  EXPECT_TRUE(showsText(insert, 6, 1, "Please insert GLIMMERSTACK diskette."));
  EXPECT_TRUE(showsText(insert, 8, 1, "    <press any key when done>"));
  const ScreenMemory list = readDump(dir / "list");
  EXPECT_TRUE(showsText(list, 2, 10, "MENU of NAMES"));
  EXPECT_TRUE(showsText(list, 5, 1, " 1 Animals"));
  EXPECT_TRUE(showsText(list, 5, 20, " 2 Boats"));
  EXPECT_TRUE(showsText(list, 6, 1, " 3 Cars"));
  EXPECT_TRUE(shelltest::blankFrom(list, 6, 8));
  EXPECT_TRUE(showsText(list, 22, 1, "Enter number of the set you want loaded? "));
  // 0 and 4 were refused: the question stands alone on its row again.
  EXPECT_TRUE(
      showsText(readDump(dir / "again"), 22, 1, "Enter number of the set you want loaded? "));
  EXPECT_TRUE(shelltest::blankFrom(readDump(dir / "again"), 22, 42 - 1));
  expectFirstPageOf(r, 30);

  const ScenarioResult direct = disks.run(toTheList() + answer(2));
  EXPECT_EQ(countEvents(r, "beep") - countEvents(direct, "beep"), 2) << "one beep each for 0 and 4";
}

// As an editor on another system saves them: each file begins with a
// byte-order mark, which is no part of the header or of the first picture.
TEST(AddOnDialog, FilesBeginningWithAByteOrderMarkAreRead) {
  const std::string mark = "\xEF\xBB\xBF";
  const AddOnDisks disks;
  disks.writeAddOn("NAMES.stm", mark + namesFile({kHeader, "Animals", "animals"}));
  disks.writeAddOn("animals.stm", mark + setFile({"u1", "u2", "u3"}));
  const ScenarioResult r = disks.run(toTheList() + answer(1));
  expectFirstPageOf(r, 3);
  EXPECT_EQ(r.program->pictureStrings[0], "u1");
}

// A missing names file and one that does not begin with the header are
// both "not found"; "N" goes back to the first page, leaving no file open.
TEST(AddOnDialog, AMissingOrStrangeNamesFileIsNotFound) {
  struct Case {
    const char* what;
    std::string names;  // empty: no NAMES.stm
    int messageRow;
  };
  const Case cases[] = {
      {"missing", "", 11},
      {"another header", namesFile({"GLIMMERSTACK PICTURE DISK", "Boats", "boats"}), 6},
      {"more after the header", namesFile({kHeader + " 2", "Boats", "boats"}), 6},
      {"the header in small letters",
       namesFile({"glimmerstack picture diskette", "Boats", "boats"}), 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AddOnDisks disks;
    std::filesystem::remove(disks.addOn() / "NAMES.stm");
    if (!c.names.empty()) disks.writeAddOn("NAMES.stm", c.names);
    TempDir dir;
    const ScenarioResult r = disks.run(toTheList() + dumpTo(dir / "message") + key("q") + key("y") +
                                       dumpTo(dir / "again") + key("n") + park());
    for (const char* dump : {"message", "again"}) {
      const ScreenMemory s = readDump(dir / dump);
      EXPECT_TRUE(showsText(s, c.messageRow, 1, "GLIMMERSTACK diskette not found"));
      EXPECT_TRUE(showsText(s, c.messageRow + 1, 1, "Try again (Y/N)?"));
    }
    expectFirstPageOf(r, 40);
  }
}

// Whatever is wrong with the diskette after its header, the set loaded
// before stays, and the picture menu comes back as it was.
TEST(AddOnDialog, EveryRefusedSetLeavesTheOldOneInPlace) {
  std::string fortyOneSets;
  for (int k = 1; k <= 41; ++k) fortyOneSets += "Set" + std::to_string(k) + "\r\nboats\r\n";
  struct Case {
    const char* what;
    std::string names;
  };
  const Case cases[] = {
      {"an odd number of items", namesFile({kHeader, "Boats", "boats", "Cars"})},
      {"more than 40 sets", kHeader + "\r\n" + fortyOneSets},
      {"no sets", namesFile({kHeader})},
      {"an empty names file", ""},
      {"a missing set file", namesFile({kHeader, "Trains", "trains"})},
      {"a set that breaks the rules", namesFile({kHeader, "Broken", "broken"})},
      {"a set too big", namesFile({kHeader, "Big", "big"})},
      {"a set outside the diskette", namesFile({kHeader, "Outside", "../outside"})},
      {"a set in a folder", namesFile({kHeader, "Folder", "sub/boats"})},
      {"a name too long", namesFile({kHeader, "Long", "verylongname"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AddOnDisks disks;
    writeTextFile(disks.addOn() / "NAMES.stm", c.names);
    disks.writeAddOn("broken.stm", setFile({"u5", "U5"}));
    disks.writeAddOn("big.stm", lineSet(82));
    writeTextFile(disks.addOnRoot / "outside.stm", lineSet(10));
    std::filesystem::create_directories(disks.addOn() / "sub");
    writeTextFile(disks.addOn() / "sub" / "boats.stm", lineSet(10));
    expectPictureMenuAsBefore(disks.run(toTheList() + answer(1)));
  }
}

// The dialog driven directly, with a hand that changes the diskette while
// the child is asked to try again: a retry reads the names file afresh.
struct KeyHost final : NullHost {
  std::deque<std::string> keys;
  std::function<void(const std::string&)> onKey;
  std::string pollKey(VirtualNs) override {
    if (keys.empty()) throw WindowClosed{};
    std::string k = keys.front();
    keys.pop_front();
    if (onKey) onKey(k);
    return k;
  }
};

TEST(AddOnDialog, ARetryReadsTheDisketteAgain) {
  struct Case {
    const char* what;
    std::string before;  // NAMES.stm until the child answers "y"; empty: none
  };
  const Case cases[] = {
      {"no names file", ""},
      {"a wrong header", namesFile({"SOME OTHER DISKETTE", "Boats", "boats"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AddOnDisks disks;
    std::filesystem::remove(disks.addOn() / "NAMES.stm");
    if (!c.before.empty()) disks.writeAddOn("NAMES.stm", c.before);
    KeyHost host;
    host.keys = {"y", " ", "y", "1", "\r"};
    int answered = 0;
    host.onKey = [&](const std::string& k) {
      if (k == "y" && ++answered == 2) {
        disks.writeAddOn("NAMES.stm", namesFile({kHeader, "Boats", "boats"}));
      }
    };
    Machine m(host, DiskDrive(disks.program.path(), disks.program.path(), disks.addOn()));
    Program p(m);
    p.pictureStrings[0] = "r1";
    p.pictureCount = 1;
    EXPECT_EQ(askForAddOnSet(p), Screen::PictureMenuFirstPage);
    EXPECT_EQ(p.pictureCount, 30);
    EXPECT_FALSE(m.textFile);
    EXPECT_EQ(p.trap.handler, nullptr);
  }
}

// "Disk error" stands where the dialog had got to, with a beep, long
// enough to be read: about two seconds, or until a key or a click, which
// then does nothing on the picture menu. The picture menu comes back on
// the page it showed, with the same cell marked.
TEST(AddOnDialog, ADiskErrorIsShownUntilSeenAndThePictureMenuComesBackOnItsPage) {
  struct Case {
    const char* what;
    std::string names;  // NAMES.stm
    std::string typed;  // after the last key of toTheList, to half a second after the message
    int row;            // where the message stands
  };
  const Case cases[] = {
      {"an empty names file", "", "", 5},
      {"a list cut short", namesFile({kHeader, "Boats", "boats", "Cars"}), "", 5},
      {"a set file missing", namesFile({kHeader, "Trains", "trains"}),
       "key 1\nkey <Enter>\nwait 500\n", 24},
  };
  struct Ending {
    const char* what;
    std::string script;
    bool heldOn;  // the message still up 1.7 s after it came
  };
  const Ending endings[] = {
      {"left alone", "wait 1200\n", true},
      {"a key", "key q\nwait 300\n", false},
      {"a click", "click bottom\nwait 300\n", false},
  };
  const AddOnDisks disks;
  const int beepsBefore = countEvents(disks.run(toTheAddOnQuestion() + key("N")), "beep");
  for (const Case& c : cases) {
    for (const Ending& e : endings) {
      SCOPED_TRACE(std::string(c.what) + ", " + e.what);
      writeTextFile(disks.addOn() / "NAMES.stm", c.names);
      TempDir dir;
      const ScenarioResult r = disks.run(toTheList() + c.typed + dumpTo(dir / "shown") + e.script +
                                         dumpTo(dir / "later") + "wait 1000\n");
      EXPECT_TRUE(showsText(readDump(dir / "shown"), c.row, 1, "Disk error"));
      const ScreenMemory later = readDump(dir / "later");
      EXPECT_EQ(showsText(later, c.row, 1, "Disk error"), e.heldOn);
      EXPECT_EQ(showsPictureMenu(later), !e.heldOn);
      EXPECT_EQ(countEvents(r, "beep"), beepsBefore + 1);
      expectPictureMenuAsBefore(r);
    }
  }
}

// The handler's answer to "Try again (Y/N)?", for every kind of key.
TEST(AddOnDialog, TheRetryAnswerTakesYAndNInEitherCase) {
  struct Case {
    std::string key;
    std::optional<TrapOutcome> outcome;
  };
  const TrapOutcome retry = TrapOutcome::retry();
  const TrapOutcome giveUp = TrapOutcome::continueAt(TrapStep::ResetPictureMenu);
  const Case cases[] = {
      {"y", retry},           {"Y", retry},         {"n", giveUp},
      {"N", giveUp},          {"x", std::nullopt},  {"\r", std::nullopt},
      {"\x1b", std::nullopt}, {"yy", std::nullopt}, {std::string("\0Y", 2), std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(addOnRetryAnswer(c.key), c.outcome);
  }
}

}  // namespace
}  // namespace cw
