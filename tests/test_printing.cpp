#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "module/print_page.hpp"
#include "module/print_screen.hpp"
#include "module/printers/printers.hpp"
#include "platform/blocks.hpp"
#include "platform/catalogue.hpp"
#include "platform/drive.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/graphics.hpp"
#include "platform/png.hpp"
#include "storage/printer_menu.hpp"
#include "tests/shell_fixture.hpp"
#include "tests/storage_fixture.hpp"

namespace cw {
namespace {

using shelltest::sameScreen;
using shelltest::showsText;
using storagetest::screenOf;

// A printer that keeps what it was given: the page and the screen it was
// made of.
struct KeepingPrinter final : PrinterBackend {
  const Machine* machine = nullptr;
  std::vector<PageImage> pages;
  std::vector<ScreenMemory> screens;
  std::string print(const PageImage& page, const WhileWaiting&) override {
    pages.push_back(page);
    screens.push_back(machine->screen);
    return "kept";
  }
};

struct FailingPrinter final : PrinterBackend {
  std::string print(const PageImage&, const WhileWaiting&) override {
    throw PrintFailure{"Printer trouble,", "the test's printer is out of paper"};
  }
};

// A backend that meets something it did not expect.
struct BrokenPrinter final : PrinterBackend {
  std::string print(const PageImage&, const WhileWaiting&) override {
    throw std::runtime_error("no temp folder");
  }
};

// Summing gives the number of printed dots only because a dot is stored as 0 or 1. A full page
// adds up to 1600 x 1200 = 1,920,000, well within an int.
int dotCount(const PageImage& page) {
  int n = 0;
  for (std::uint8_t d : page.dots) n += d;
  return n;
}

// Starts from zeroed memory and sets the visible pixels one by one, so bytes that hold no pixel
// stay zero.
ScreenMemory allColour(int colour) {
  ScreenMemory s{};
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) putPixel(s, x, y, colour);
  }
  return s;
}

// Runs the menu on the base class's machine and program, with a printer that keeps its pages. In
// these tests atKey(n) is the screen as it stood when the n-th key, counted from 0, was asked for.
class PrinterMenuTest : public storagetest::StorageTest {
 protected:
  PrinterMenuTest() {
    printer.machine = m.get();
    p->printer = &printer;
  }
  KeepingPrinter printer;
};

TEST_F(PrinterMenuTest, TheMenuIsDrawnAsLaidOut) {
  ASSERT_TRUE(run(showPrinterMenu, {"3"}));
  const ScreenMemory& s = atKey(0);
  const struct {
    int row, column;
    const char* text;
  } texts[] = {{1, 13, "<Printer Menu>"},
               {9, 8, "1 - Print Black on White"},
               {12, 8, "2 - Print White on Black"},
               {15, 8, "3 - Return to Main Menu"},
               {25, 7, "<Press number (1-3) of choice>"}};
  for (const auto& t : texts) EXPECT_TRUE(showsText(s, t.row, t.column, t.text));
  // The two outlines in colour 2, the band between them colour 1 (off the texts).
  const struct {
    int x, y, colour;
  } dots[] = {{0, 100, 2}, {319, 100, 2}, {7, 100, 2}, {312, 100, 2}, {20, 192, 2}, {1, 100, 1},
              {6, 100, 1}, {313, 50, 1},  {50, 3, 1},  {8, 100, 0},   {311, 191, 0}};
  // Across row 100 the outlines are at x = 0, 7, 312 and 319; x = 1 and 6 are the two ends of the
  // left band, and x = 8 is already inside. (20, 192) is on the inner outline's bottom edge, and
  // (311, 191) is just within its corner.
  for (const auto& d : dots) EXPECT_EQ(pixelAt(s, d.x, d.y), d.colour) << d.x << ", " << d.y;
}

TEST_F(PrinterMenuTest, OnAFrenchKeyboardTheNumberRowsThreeReturns) {
  keyboard.numberRow = "&\x82\"'(-\x8a_\x87\x85";  // its 3 types "
  ASSERT_TRUE(run(showPrinterMenu, {"3"}));
  EXPECT_EQ(p->choiceNumber, 3);
}

TEST_F(PrinterMenuTest, OnlyOneToThreeChooseAndThreeReturnsAtOnceWithItsBox) {
  ASSERT_TRUE(run(showPrinterMenu, {"0", "4", "9", "x", "<Left>", "<Enter>", "3"}));
  EXPECT_TRUE(keyboard.keys.empty());
  EXPECT_EQ(keyboard.beeps, 0);
  EXPECT_TRUE(printer.pages.empty());
  // Six refused keys come before the "3", so atKey(1) to atKey(6) each show the menu after one of
  // them: nothing may have changed.
  for (std::size_t k = 1; k < 7; ++k) EXPECT_TRUE(sameScreen(atKey(k), atKey(0)));
  // Choice 3's box, (36, 107)-(276, 126), and the menu still up.
  EXPECT_EQ(pixelAt(m->screen, 36, 107), 3);
  EXPECT_EQ(pixelAt(m->screen, 276, 126), 3);
  // One row above the box's top edge, so a box drawn too high or too thick fails here.
  EXPECT_EQ(pixelAt(m->screen, 36, 106), 0);
  EXPECT_TRUE(showsText(m->screen, 1, 13, "<Printer Menu>"));
}

TEST_F(PrinterMenuTest, AnythingTypedBeforeEnterCancelsThePrint) {
  // "no" counts as two keys, n and o. The waits are therefore 0 for "1", 1 and 2 for the blank and
  // Enter, 3 for "2", 4 to 6 for n, o and Enter, and 7 for the final "3". That makes 3 and 7 the
  // menus that follow the two cancels.
  ASSERT_TRUE(run(showPrinterMenu, {"1", " ", "<Enter>", "2", "no", "<Enter>", "3"}));
  EXPECT_TRUE(printer.pages.empty());
  const ScreenMemory& asked = atKey(1);
  EXPECT_TRUE(showsText(asked, 20, 4, "Press <Enter> when Printer ready."));
  EXPECT_EQ(pixelAt(asked, 36, 59), 3);  // choice 1's box (36, 59)-(276, 78)
  EXPECT_EQ(pixelAt(asked, 276, 78), 3);
  // A fresh menu after each cancel: no box, no prompt.
  EXPECT_TRUE(sameScreen(atKey(3), atKey(0)));
  EXPECT_TRUE(sameScreen(atKey(7), atKey(0)));
}

TEST_F(PrinterMenuTest, ABlankPadPrintsBlankAsDrawnAndAllDotsInverted) {
  ASSERT_TRUE(run(showPrinterMenu, {"1", "<Enter>", "2", "<Enter>", "3"}));
  ASSERT_EQ(printer.pages.size(), 2u);
  EXPECT_TRUE(sameScreen(printer.screens[0], allColour(0)));
  // Inverting turns colour 0 into 3, and colour 3 prints solid, hence a dot at each place of the
  // second page.
  EXPECT_TRUE(sameScreen(printer.screens[1], allColour(3)));
  EXPECT_EQ(dotCount(printer.pages[0]), 0);
  EXPECT_EQ(dotCount(printer.pages[1]), 1600 * 1200);
  EXPECT_EQ(keyboard.events, (std::vector<std::string>{"print kept", "print kept"}));
  // The menu is drawn afresh after each print.
  EXPECT_TRUE(sameScreen(atKey(2), atKey(0)));
  // The inverted picture is only for the print; the stored pad must still be blank.
  EXPECT_TRUE(sameScreen(screenOf(p->padImage), allColour(0)));
}

TEST_F(PrinterMenuTest, PrintingTwiceInvertedPrintsTheSamePadAndLeavesPadImageAlone) {
  drawPad();
  const std::vector<std::uint8_t> before(p->padImage.begin(), p->padImage.end());
  ScreenMemory inverted = screenOf(p->padImage);
  // A byte holds four pixels of two bits, so flipping its bits turns colour c into 3 - c: 0x1B,
  // the colours 0, 1, 2, 3, becomes 0xE4, the colours 3, 2, 1, 0. The cast is needed because ~
  // works on an int.
  for (auto& b : inverted) b = static_cast<std::uint8_t>(~b);
  // Two inverted prints in a row matter: had the first one inverted padImage itself, the second
  // would turn it back and print the pad as drawn.
  ASSERT_TRUE(run(showPrinterMenu, {"2", "<Enter>", "2", "<Enter>", "1", "<Enter>", "3"}));
  ASSERT_EQ(printer.screens.size(), 3u);
  EXPECT_TRUE(sameScreen(printer.screens[0], inverted));
  EXPECT_TRUE(sameScreen(printer.screens[1], inverted));
  EXPECT_TRUE(sameScreen(printer.screens[2], screenOf(p->padImage)));
  EXPECT_EQ(printer.pages[0].dots, printer.pages[1].dots);
  EXPECT_EQ(std::vector<std::uint8_t>(p->padImage.begin(), p->padImage.end()), before);
}

TEST_F(PrinterMenuTest, AFailingPrinterBeepsSaysSoWaitsForAKeyAndTheMenuComesBack) {
  FailingPrinter failing;
  BrokenPrinter broken;
  const struct {
    const char* name;
    PrinterBackend* printer;
    std::string message;
  } cases[] = {
      {"a printer that fails", &failing, "Printer trouble, press any key."},
      {"no printer at all", nullptr, "No printer here, press any key."},
      {"a backend's own fault", &broken, "Printer trouble, press any key."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A null pointer stands for having no printer, which the menu must report rather than follow.
    p->printer = c.printer;
    // The recorder goes on collecting from run to run. Without these resets atKey(2) would still
    // be the first case's screen, and the beeps and events would add up over the cases.
    keyboard.beeps = 0;
    keyboard.events.clear();
    keyboard.screenAtKey.clear();
    ASSERT_TRUE(run(showPrinterMenu, {"1", "<Enter>", "k", "3"}));
    EXPECT_EQ(keyboard.beeps, 1);
    // The waits are 0 for "1", 1 for Enter, 2 for the key that dismisses the message, and 3 for
    // the menu again.
    const ScreenMemory& told = atKey(2);
    EXPECT_TRUE(showsText(told, 22, 6, c.message));
    EXPECT_EQ(pixelAt(told, 0, 0), 0) << "over the pad, not the menu";
    EXPECT_TRUE(sameScreen(atKey(3), atKey(0)));
    ASSERT_EQ(keyboard.events.size(), 2u);
    // The order counts: the beep is logged before the failure.
    EXPECT_EQ(keyboard.events[0], "beep");
    EXPECT_TRUE(keyboard.events[1].starts_with("print-failed ")) << keyboard.events[1];
  }
}

// --- while a page is printed ----------------------------------------------------

// A host that counts its reads and can be closed at a given read; it keeps
// what the title was given.
struct WatchingHost final : NullHost {
  int reads = 0;
  int closeAtRead = -1;  // -1: never
  std::vector<std::string> titles, events;
  RawStick readJoystick(VirtualNs) override {
    if (reads++ == closeAtRead) throw WindowClosed{};
    return {};
  }
  void showInTitle(const std::string& words) override { titles.push_back(words); }
  void logEvent(VirtualNs, const std::string& event) override { events.push_back(event); }
};

// A printer that takes its time: it waits `looks` times, 10 ms each, and
// keeps the screen as it was at the middle one.
struct SlowPrinter final : PrinterBackend {
  const Machine* machine = nullptr;
  int looks = 6;
  ScreenMemory during{};
  std::string print(const PageImage&, const WhileWaiting& whileWaiting) override {
    for (int i = 0; i < looks; ++i) {
      whileWaiting(std::chrono::milliseconds(10));
      if (i == looks / 2) during = machine->screen;
    }
    return "slow";
  }
};

TEST(PrintScreen, WhileAPrinterTakesItsTimeTheChildSeesItAndTheWindowIsAnswered) {
  WatchingHost host;
  Machine m(host);
  SlowPrinter printer;
  printer.machine = &m;
  printScreen(m, {}, &printer);
  EXPECT_TRUE(showsText(printer.during, 22, 6, "Printing, please wait."));
  EXPECT_GE(host.reads, printer.looks) << "a read at each look";
  EXPECT_GE(m.clock.now, 6 * 10'000'000) << "the clock ran with the printer";
  EXPECT_EQ(host.events, std::vector<std::string>{"print slow"});
  EXPECT_TRUE(host.titles.empty()) << "a printer is not a folder";
}

TEST(PrintScreen, ClosingTheWindowWhileAPrinterWaitsEndsThePrintAtOnce) {
  WatchingHost host;
  host.closeAtRead = 2;
  Machine m(host);
  SlowPrinter printer;
  printer.machine = &m;
  EXPECT_THROW(printScreen(m, {}, &printer), WindowClosed);
  EXPECT_EQ(host.reads, 3);
  EXPECT_TRUE(host.events.empty()) << "nothing printed, nothing reported as failed";
}

// A page that went to the prints folder says so on row 22 and names the
// folder in the title; a page that went to a printer leaves the pad alone.
TEST(PrintScreen, APageKeptInAFolderSaysSoAndNamesTheFolder) {
  TempDir dir;
  FilePrinter folder(dir / "prints");
  KeepingPrinter printer;
  const struct {
    const char* name;
    PrinterBackend* printer;
    bool kept;
  } cases[] = {{"the prints folder", &folder, true}, {"a printer", &printer, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WatchingHost host;
    Machine m(host);
    printer.machine = &m;
    printScreen(m, {}, c.printer);
    EXPECT_EQ(showsText(m.screen, 22, 6, "Picture kept to print later."), c.kept);
    if (c.kept) {
      EXPECT_EQ(host.titles,
                std::vector<std::string>{"prints are kept in " + (dir / "prints").string()});
    } else {
      EXPECT_TRUE(sameScreen(m.screen, allColour(0))) << "printing stays silent";
      EXPECT_TRUE(host.titles.empty());
    }
  }
}

// The title's note in the child's language, in UTF-8 as a window's title is;
// the folder goes where the translation puts it.
TEST(PrintScreen, TheTitlesNoteIsTranslatedIntoUtf8) {
  TempDir dir;
  FilePrinter folder(dir / "prints");
  WatchingHost host;
  Machine m(host);
  m.messages.texts["prints are kept in %s"] = utf8ToCodePage437("%s: ici sont gard\xc3\xa9s");
  printScreen(m, {}, &folder);
  EXPECT_EQ(host.titles,
            std::vector<std::string>{(dir / "prints").string() + ": ici sont gard\xc3\xa9s"});
}

// --- the page ------------------------------------------------------------------

TEST(PrintPage, EachColourPrintsAsItsOwnPatternAtTheFourToThreeShape) {
  NullHost host;
  Machine m(host);
  // Stripe c covers columns 80c to 80c + 79. At 1600 / 320 = 5 dots per pixel it is 400 dots wide,
  // so x / 400 below gives the colour back.
  for (int c = 0; c < 4; ++c) fillBox(m, 80 * c, 0, 80 * c + 79, 199, c);
  const PageImage page = makePage(m.screen, builtInPrintSettings());
  ASSERT_EQ(page.width, 1600);
  ASSERT_EQ(page.height, 1200);
  // Dots per colour stripe (400 x 1200 dots each).
  int dots[4] = {};
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) dots[x / 400] += page.dotAt(x, y) ? 1 : 0;
  }
  EXPECT_EQ(dots[0], 0);
  EXPECT_EQ(dots[3], 400 * 1200);
  EXPECT_GT(dots[1], 0);
  EXPECT_GT(dots[2], dots[1]) << "colour 2 prints darker than colour 1";
  EXPECT_LT(dots[2], dots[3]);
}

TEST(PrintPage, SettingsComeFromTheModuleWhenTheyKeepTheShape) {
  // The layout read here is four signature bytes, dots across, dots down, then eight pattern bytes
  // for each of the four colours, 38 bytes in all. 10 by 12 dots a pixel gives 3200 x 2400, which
  // is still four to three.
  std::vector<std::uint8_t> module = {'X', 'L', 'R', '1', 10, 12};
  // Each colour's pattern gets a value of its own, 0x00, 0x11, 0x22 and 0x33, so a pattern read
  // from the wrong place shows.
  for (int c = 0; c < 4; ++c) module.insert(module.end(), 8, static_cast<std::uint8_t>(c * 0x11));
  const PrintSettings taken = printSettingsFrom(module);
  EXPECT_EQ(taken.dotsAcross, 10);
  EXPECT_EQ(taken.dotsDown, 12);
  EXPECT_EQ(taken.patterns[2][0], 0x22);

  const PrintSettings builtIn = builtInPrintSettings();
  std::vector<std::uint8_t> squashed = module;
  // 10 by 10 dots would make the page 3200 x 2000, no longer four to three. The settings are then
  // refused as a whole: the patterns fall back as well, though they were readable.
  squashed[5] = 10;
  const std::vector<std::uint8_t> cases[] = {squashed, std::vector<std::uint8_t>(400, 0x5A),
                                             std::vector<std::uint8_t>(6, 0)};
  for (const auto& bytes : cases) {
    const PrintSettings s = printSettingsFrom(bytes);
    EXPECT_EQ(s.dotsAcross, builtIn.dotsAcross);
    EXPECT_EQ(s.dotsDown, builtIn.dotsDown);
    EXPECT_EQ(s.patterns, builtIn.patterns);
  }
}

// The same settings live in two places, the module on the program disk and the built-in table. A
// change to one has to be made in the other, or this test fails.
TEST(PrintPage, TheProgramDisksModuleHoldsTheBuiltInSettings) {
  NullHost host;
  Machine m(host, DiskDrive(CW_BUILT_PROGRAM_DISK, {}, {}));
  std::array<std::uint8_t, 422> module{};
  loadImageFile(m, "xlr.sbr", module);
  const PrintSettings fromDisk = printSettingsFrom(module);
  const PrintSettings builtIn = builtInPrintSettings();
  EXPECT_EQ(fromDisk.dotsAcross, builtIn.dotsAcross);
  EXPECT_EQ(fromDisk.dotsDown, builtIn.dotsDown);
  EXPECT_EQ(fromDisk.patterns, builtIn.patterns);
}

TEST(PrintPage, ThePngIsBlackDotsOnWhiteWithSquarePixels) {
  ScreenMemory s{};
  // At 5 by 6 dots a pixel, (1, 2) covers dots 5 to 9 across and 12 to 17 down. The four dots
  // tested below are its first, its last, and the nearest ones outside to the right and
  // underneath.
  putPixel(s, 1, 2, 3);
  const PageImage page = makePage(s, builtInPrintSettings());
  const auto decoded = decodePng(pagePng(page));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->image.width, 1600);
  EXPECT_EQ(decoded->image.height, 1200);
  EXPECT_DOUBLE_EQ(decoded->pixelAspect, 1.0);
  // Reads only the first of a pixel's three colour bytes, which is enough to tell black from
  // white: (5, 12) is at 3 x (12 x 1600 + 5) = 57615.
  const auto at = [&](int x, int y) { return decoded->image.rgb[3 * (y * 1600 + x)]; };
  EXPECT_EQ(at(5, 12), 0x00);  // the first dot of screen pixel (1, 2)
  EXPECT_EQ(at(9, 17), 0x00);  // its last
  EXPECT_EQ(at(10, 12), 0xFF);
  EXPECT_EQ(at(5, 18), 0xFF);
}

// A one-pixel line in any colour but the paper's prints unbroken: every
// row of dots a vertical line covers, and every column of dots a
// horizontal one covers, holds a dot, and the dots of neighbouring rows
// (columns) touch, at least at a corner. Tried at every place a line can
// take against the 8 x 8 patterns.
TEST(PrintPage, AOnePixelLineOfAnyColourPrintsUnbroken) {
  const PrintSettings settings = builtInPrintSettings();
  // The columns (rows) of dots holding a dot in one row (column) of a line.
  using Dots = std::vector<int>;
  const auto touch = [](const Dots& a, const Dots& b) {
    for (int i : a) {
      for (int j : b) {
        if (std::abs(i - j) <= 1) return true;
      }
    }
    return false;
  };
  const auto unbroken = [&](const std::vector<Dots>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].empty()) return false;
      if (i > 0 && !touch(lines[i - 1], lines[i])) return false;
    }
    return true;
  };
  for (int colour = 1; colour < 4; ++colour) {
    for (int at = 0; at < 8; ++at) {
      SCOPED_TRACE("colour " + std::to_string(colour) + " at " + std::to_string(at));
      ScreenMemory s{};
      for (int y = 0; y < kScreenHeight; ++y) putPixel(s, 100 + at, y, colour);  // vertical
      for (int x = 0; x < kScreenWidth; ++x) putPixel(s, x, 50 + at, colour);    // horizontal
      const PageImage page = makePage(s, settings);
      std::vector<Dots> rows, columns;
      for (int y = 0; y < page.height; ++y) {
        if (y / settings.dotsDown == 50 + at) continue;  // the crossing
        Dots& row = rows.emplace_back();
        for (int x = 0; x < page.width; ++x) {
          if (x / settings.dotsAcross == 100 + at && page.dotAt(x, y)) row.push_back(x);
        }
      }
      for (int x = 0; x < page.width; ++x) {
        if (x / settings.dotsAcross == 100 + at) continue;
        Dots& column = columns.emplace_back();
        for (int y = 0; y < page.height; ++y) {
          if (y / settings.dotsDown == 50 + at && page.dotAt(x, y)) column.push_back(y);
        }
      }
      EXPECT_TRUE(unbroken(rows)) << "the vertical line";
      EXPECT_TRUE(unbroken(columns)) << "the horizontal line";
    }
  }
}

// --- the desktop's printers ------------------------------------------------------

PageImage smallPage() {
  // Small in content only: one solid pixel of 5 x 6 dots in the corner of a page that still
  // measures 1600 x 1200.
  ScreenMemory s{};
  putPixel(s, 0, 0, 3);
  return makePage(s, builtInPrintSettings());
}

TEST(FilePrinter, NumbersItsPagesAndNeverOverwritesOne) {
  TempDir dir;
  const std::filesystem::path folder = dir / "prints";  // made by the first print
  FilePrinter printer(folder);
  EXPECT_EQ(printer.print(smallPage()), (folder / "print-0001.png").string());
  // The next number is one above the highest found, not the first one free: with 1 and 7 present
  // the page becomes 8, though 2 to 6 are unused.
  writeTextFile(folder / "print-0007.png", "a parent's file");
  writeTextFile(folder / "print-x.png", "not a number");
  EXPECT_EQ(printer.print(smallPage()), (folder / "print-0008.png").string());
  // The 15 characters written above are still there, so the page did not go over them.
  EXPECT_EQ(readFileBytes(folder / "print-0007.png").size(), 15u);
  const auto page = readPng(folder / "print-0008.png");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->image.width, 1600);
}

TEST(FilePrinter, AFolderThatCannotBeMadeIsAFailureForTheChild) {
  TempDir dir;
  // A plain file stands where the parent folder should be, so creating "prints" below it must
  // fail.
  writeTextFile(dir / "file", "x");
  FilePrinter printer(dir / "file" / "prints");
  try {
    printer.print(smallPage());
    ADD_FAILURE() << "printed";
  } catch (const PrintFailure& f) {
    // The text ends in a comma because the menu puts "press any key." after it.
    EXPECT_EQ(f.forChild, "Print not kept,");
    EXPECT_NE(f.detail.find("prints"), std::string::npos) << f.detail;
  }
}

// A bare "lp" is accepted, but a colon must be followed by something, and capitals are not folded.
// Whatever follows the first colon is taken whole, blanks included.
TEST(PrinterChoice, ParsesWhatPrinterNames) {
  using Kind = PrinterChoice::Kind;
  const struct {
    std::string text;
    std::optional<Kind> kind;
    std::string argument;
  } cases[] = {
      {"auto", Kind::Auto, ""},
      {"lp", Kind::Lp, ""},
      {"lp:Office Jet", Kind::Lp, "Office Jet"},
      {"file:/tmp/p q", Kind::File, "/tmp/p q"},
      {"file:", std::nullopt, ""},
      {"lp:", std::nullopt, ""},
      {"", std::nullopt, ""},
      {"printer", std::nullopt, ""},
      {"LP", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto choice = parsePrinterChoice(c.text);
    EXPECT_EQ(choice ? std::optional(choice->kind) : std::nullopt, c.kind);
    if (choice) {
      EXPECT_EQ(choice->argument, c.argument);
    }
  }
}

// Inside the data disk, where whoever can save can keep a print; a folder
// the child's listing never shows and no title can be saved over.
TEST(PrinterChoice, TheAutoPrintsFolderIsInsideTheDataDiskAndNoPicture) {
  TempDir disk;
  EXPECT_EQ(printsFolderOf(disk.path()), disk / "Pictures to print");
  FilePrinter printer(printsFolderOf(disk.path()));
  printer.print(smallPage());
  DiskDrive drive({}, disk.path(), {});
  drive.insert(Disk::Data);
  EXPECT_TRUE(drive.list("*.*").empty());
  EXPECT_THROW(DiskDrive::canonicalName(kPrintsFolderName), DiskError);
}

// A time limit for a command that answers: however busy the machine, it
// answers well within this, so that only the answer decides a test.
constexpr std::chrono::milliseconds kNoMachineIsThatSlow{120'000};

// Fake `lp` and `lpstat` first on PATH: each writes its arguments, one a
// line, into the folder and keeps a copy of the file it was given.
class FakeLpTest : public ::testing::Test {
 protected:
  // getenv may return null, which a std::string must not be built from. The old PATH stays behind
  // the fakes because their scripts need commands such as cp.
  FakeLpTest() : oldPath(std::getenv("PATH") ? std::getenv("PATH") : "") {
    setenv("PATH", (bin.path().string() + ":" + oldPath).c_str(), 1);
  }
  // The environment belongs to the whole process, and some tests cut PATH down to this folder,
  // which is about to be deleted; later tests need the old value back.
  ~FakeLpTest() override { setenv("PATH", oldPath.c_str(), 1); }

  // The script names its shell by full path, so it starts even when PATH holds only this folder.
  // The execute permission is what lets it be run as a command.
  void fake(const std::string& name, const std::string& body) const {
    const std::filesystem::path path = bin / name;
    writeTextFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
  }
  // The empty loop leaves the last argument, the page file, in $last. It has to be copied while lp
  // runs, since the printer removes the file afterwards. The text in says is put between single
  // quotes, so it must not contain one.
  void fakeLp(int exitStatus, const std::string& says = "") const {
    fake("lp", "printf '%s\\n' \"$@\" > \"" + (bin / "lp.args").string() +
                   "\"\nfor last; do :; done\ncp \"$last\" \"" + (bin / "lp.page").string() +
                   "\"\n" + (says.empty() ? "" : "echo '" + says + "' >&2\n") + "exit " +
                   std::to_string(exitStatus) + "\n");
  }
  // Valid only after the fake lp has run. An argument comes back as one line, so one with blanks
  // in it is still a single entry.
  std::vector<std::string> lpArguments() const {
    const std::vector<std::uint8_t> bytes = readFileBytes(bin / "lp.args");
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  TempDir bin;
  std::string oldPath;
};

TEST_F(FakeLpTest, LpGetsThePageWithAnArgumentListAndTheFileIsRemovedAfter) {
  fakeLp(0);
  const struct {
    std::string destination;
    std::string where;
    std::vector<std::string> before;  // the arguments before the page file
  } cases[] = {
      {"", "lp", {"-t", "Crayonwhirligig", "-o", "fit-to-page", "--"}},
      {"Office; rm -rf ~",
       "lp:Office; rm -rf ~",
       {"-d", "Office; rm -rf ~", "-t", "Crayonwhirligig", "-o", "fit-to-page", "--"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    LpPrinter printer(c.destination, kNoMachineIsThatSlow);
    EXPECT_EQ(printer.print(smallPage()), c.where);
    std::vector<std::string> args = lpArguments();
    ASSERT_EQ(args.size(), c.before.size() + 1);
    const std::string file = args.back();
    args.pop_back();
    EXPECT_EQ(args, c.before);
    EXPECT_FALSE(std::filesystem::exists(file)) << "the page file is removed";
    const auto page = readPng(bin / "lp.page");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->image.width, 1600);
    EXPECT_EQ(page->image.height, 1200);
  }
}

TEST_F(FakeLpTest, ALpThatFailsOrIsMissingIsAFailureForTheChild) {
  fakeLp(1, "lp: The printer or class does not exist.");
  try {
    LpPrinter("Nowhere", kNoMachineIsThatSlow).print(smallPage());
    ADD_FAILURE() << "printed";
  } catch (const PrintFailure& f) {
    EXPECT_EQ(f.forChild, "Printer trouble,");
    EXPECT_EQ(f.detail, "lp exited with status 1: lp: The printer or class does not exist.");
  }
  setenv("PATH", bin.path().string().c_str(), 1);
  // No lp at all, and one that is no program (it cannot be run).
  for (const bool present : {false, true}) {
    SCOPED_TRACE(present ? "not a program" : "missing");
    std::filesystem::remove(bin / "lp");
    if (present) {
      writeTextFile(bin / "lp", std::string("\x7F"
                                            "ELF but no more",
                                            16));
      ::chmod((bin / "lp").c_str(), 0755);
    }
    try {
      LpPrinter().print(smallPage());
      ADD_FAILURE() << "printed";
    } catch (const PrintFailure& f) {
      EXPECT_EQ(f.forChild, "No printer here,");
      EXPECT_TRUE(f.detail.starts_with("cannot run lp: ")) << f.detail;
    }
  }
}

TEST_F(FakeLpTest, TheDefaultPrinterIsWhatLpstatNames) {
  const struct {
    const char* name;
    std::string script;  // empty: no lpstat at all
    std::optional<std::string> printer;
  } cases[] = {
      {"a default", "echo 'system default destination: Office_Jet'\n", "Office_Jet"},
      {"none", "echo 'no system default destination'\nexit 1\n", std::nullopt},
      {"no lpstat", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(bin / "lpstat");
    if (!c.script.empty()) fake("lpstat", c.script);
    if (c.script.empty()) setenv("PATH", bin.path().string().c_str(), 1);
    EXPECT_EQ(systemDefaultPrinter(kNoMachineIsThatSlow), c.printer);
  }
}

// The whole program: lp:DEST from the option or the settings file reaches
// lp as it is, and standard error and the log say so, a name that would
// move the terminal or split the log's line escaped.
TEST_F(FakeLpTest, TheBinaryPrintsThroughLpWhenToldTo) {
  fakeLp(0);
  const struct {
    const char* name;
    std::string printer;
    bool fromSettings;
    std::string shown;  // on standard error and in the log
  } cases[] = {
      {"a plain name", "Office", false, "Office"},
      {"a title-setting escape sequence", "Class\033]0;X\007", true, "Class\\x1B]0;X\\x07"},
      {"a line end", "Two\nLines", false, "Two\\nLines"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir data, work;
    const std::string script =
        shelltest::calibrated() +
        shelltest::stickAt(shelltest::cellPickX(10), shelltest::cellPickY(10)) +
        "wait 50\nclick bottom\nwait 3000\n"
        "key 1\nwait 500\nkey 1\nwait 500\nkey <Enter>\nwait 3000\n"
        "key 3\nwait 3000\n";
    writeTextFile(work / "print.script", script);
    writeTextFile(work / "settings", "printer = lp:" + c.printer + "\n");
    BinaryRun run;
    run.workingDir = work.path();
    run.environment = {{"PATH", bin.path().string() + ":" + oldPath}};
    std::vector<std::string> args = {"--script",           "print.script", "--data-disk",
                                     data.path().string(), "--log",        "log.txt"};
    if (c.fromSettings) {
      args.insert(args.end(), {"--settings", "settings"});
    } else {
      args.insert(args.end(), {"--printer", "lp:" + c.printer});
    }
    const ProcessResult r = runBinary(args, run);
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    EXPECT_NE(r.standardError.find("prints go to the printer " + c.shown + "\n"), std::string::npos)
        << r.standardError;
    EXPECT_EQ(r.standardError.find('\033'), std::string::npos);
    const std::vector<std::uint8_t> log = readFileBytes(work / "log.txt");
    const std::string logText(log.begin(), log.end());
    EXPECT_NE(logText.find(" print lp:" + c.shown + "\n"), std::string::npos) << logText;
    EXPECT_EQ(logText.find('\033'), std::string::npos);
    const std::vector<std::uint8_t> given = readFileBytes(bin / "lp.args");
    EXPECT_TRUE(std::string(given.begin(), given.end()).starts_with("-d\n" + c.printer + "\n"))
        << "lp gets the name as it is";
  }
}

// Whether the process is still there to do anything (a zombie is not).
bool stillRunning(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t paren = line.rfind(')');
  return paren == std::string::npos || line.substr(paren + 2, 1) != "Z";
}

// The pids a fake wrote into `name` (itself and the helper it started).
std::vector<std::string> pidsIn(const std::filesystem::path& file) {
  const std::vector<std::uint8_t> bytes = readFileBytes(file);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::vector<std::string> pids;
  for (std::string pid; in >> pid;) pids.push_back(pid);
  return pids;
}

// Every process named in the file is gone, allowing the system the time
// it takes to take them off (however busy the machine, well under this
// and under the fakes' own 600 s).
::testing::AssertionResult allEnded(const std::filesystem::path& file, std::size_t count = 2) {
  const std::vector<std::string> pids = pidsIn(file);
  if (pids.size() != count) return ::testing::AssertionFailure() << pids.size() << " pids written";
  for (int tries = 0; tries < 3000; ++tries) {
    bool any = false;
    for (const std::string& pid : pids) any = any || stillRunning(pid);
    if (!any) return ::testing::AssertionSuccess();
    ::usleep(10'000);
  }
  return ::testing::AssertionFailure() << "still running: " << pids[0] << " or " << pids.back();
}

// A command that starts a helper of its own (as lp may start a filter),
// writes both pids, then does what `then` says.
std::string withHelper(const std::filesystem::path& pids, const std::string& then) {
  return "sleep 600 &\necho $$ $! > \"" + pids.string() + ".part\"\nmv \"" + pids.string() +
         ".part\" \"" + pids.string() + "\"\n" + then;
}

TEST_F(FakeLpTest, ACommandGivenUpOnEndsWithEverythingItStarted) {
  struct Stop {};
  const struct {
    const char* name;
    std::string then;  // after starting its helper
    WhileWaiting whileWaiting;
    bool timedOut;
  } cases[] = {
      {"it outlives its time", "sleep 600\n", {}, true},
      {"the wait is ended from outside (the window closed)", "sleep 600\n",
       [this](std::chrono::nanoseconds) {
         if (std::filesystem::exists(bin / "pids")) throw Stop{};
       },
       false},
      {"it ends and leaves its helper", "exit 3\n", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(bin / "pids");
    fake("slow", withHelper(bin / "pids", c.then));
    CommandResult result;
    try {
      // Only the command that outlives its time meets the limit.
      const std::chrono::milliseconds limit =
          c.timedOut ? std::chrono::milliseconds(500) : kNoMachineIsThatSlow;
      result = runCommand({"slow"}, limit, {}, c.whileWaiting);
      EXPECT_EQ(result.timedOut, c.timedOut);
      if (!c.timedOut) {
        EXPECT_EQ(result.exitStatus, 3);
      }
    } catch (const Stop&) {
      EXPECT_TRUE(c.whileWaiting);
    }
    EXPECT_TRUE(allEnded(bin / "pids"));
  }
}

TEST_F(FakeLpTest, ALpThatDoesNotFinishIsGivenUpAndTheChildIsTold) {
  fake("lp", withHelper(bin / "pids", "sleep 600\n"));
  int looks = 0;
  try {
    LpPrinter("", std::chrono::milliseconds(300)).print(smallPage(), [&](std::chrono::nanoseconds) {
      ++looks;
    });
    ADD_FAILURE() << "printed";
  } catch (const PrintFailure& f) {
    EXPECT_EQ(f.forChild, "Printer trouble,");
    EXPECT_EQ(f.detail, "lp did not finish within 0.3 seconds");
  }
  EXPECT_GT(looks, 1) << "the program was answered while lp ran";
  EXPECT_TRUE(allEnded(bin / "pids"));
}

// `auto` asks lpstat as it is made, without waiting for it, and takes the
// answer at the first print: a printer it names, or the prints folder when
// there is none or lpstat says nothing in time. Only a hanging lpstat
// meets its time limit; the others are given one that no machine reaches.
TEST_F(FakeLpTest, AutoPrintsWhereLpstatSaysOrKeepsThePagesInTheFolder) {
  fakeLp(0);
  constexpr std::chrono::milliseconds kNever = kNoMachineIsThatSlow, kShort{300};
  // lpstat writes its pid and its parent's (which started it for us).
  const std::string pids = "echo $$ $PPID > \"" + (bin / "pids").string() + "\"\n";
  const struct {
    const char* name;
    std::string lpstat;  // empty: none
    bool printer;
    std::chrono::milliseconds limit;
    bool printAfterItEnded = false;  // and after the limit
  } cases[] = {
      {"a default printer named long before the print",
       pids + "echo 'system default destination: Office'\n", true, kShort, true},
      // It answers only once the printer has been made: were lpstat waited
      // for then, it would wait for ever.
      {"a default printer",
       "while [ ! -e \"" + (bin / "go").string() +
           "\" ]; do sleep 0.01; done\necho 'system default destination: Office'\n",
       true, kNever},
      {"no default", "echo 'no system default destination'\nexit 1\n", false, kNever},
      {"an lpstat that hangs", withHelper(bin / "pids", "sleep 600\n"), false, kShort},
      {"no lpstat", "", false, kNever},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(bin / "lpstat");
    std::filesystem::remove(bin / "go");
    std::filesystem::remove(bin / "pids");
    if (!c.lpstat.empty()) fake("lpstat", c.lpstat);
    TempDir prints;
    std::string where;
    {
      AutoPrinter printer(prints.path(), c.limit);
      writeTextFile(bin / "go", "");
      EXPECT_EQ(printer.folderForLater(), "") << "not known before the first print";
      if (c.printAfterItEnded) {
        for (int tries = 0; tries < 6000 && !std::filesystem::exists(bin / "pids"); ++tries) {
          ::usleep(10'000);
        }
        ASSERT_TRUE(allEnded(bin / "pids"));
        std::this_thread::sleep_for(c.limit);
      }
      where = printer.print(smallPage(), [](std::chrono::nanoseconds) {});
      EXPECT_EQ(printer.folderForLater(), c.printer ? "" : prints.path().string());
    }
    EXPECT_EQ(where, c.printer ? "lp" : (prints / "print-0001.png").string());
    if (c.lpstat.find("sleep 600") != std::string::npos) {
      EXPECT_TRUE(allEnded(bin / "pids"));
    }
  }
}

// lpstat's time is counted from the start, when it was asked: a first
// print that comes after that time does not wait for it at all.
TEST_F(FakeLpTest, AutoDoesNotWaitAtAPrintAfterLpstatsTimeRanOut) {
  fake("lpstat", withHelper(bin / "pids", "sleep 600\n"));
  constexpr std::chrono::milliseconds kLimit{300};
  TempDir prints;
  AutoPrinter printer(prints.path(), kLimit);
  std::this_thread::sleep_for(kLimit);
  int looks = 0;
  EXPECT_EQ(printer.print(smallPage(), [&](std::chrono::nanoseconds) { ++looks; }),
            (prints / "print-0001.png").string());
  EXPECT_EQ(looks, 0) << "the print waited for lpstat";
  EXPECT_TRUE(allEnded(bin / "pids"));
}

// Page files in the temporary folder: those a killed run left are
// removed, the one a running print holds and anything else stay.
TEST(LpPages, AStartRemovesOnlyThePagesNoPrintHolds) {
  TempDir tmp;
  const auto page = [&](const char* name) { return tmp / name; };
  writeTextFile(page("crayonwhirligig-page-a1b2c3.png"), "left by a killed run");
  writeTextFile(page("crayonwhirligig-page-held01.png"), "being printed");
  writeTextFile(page("crayonwhirligig-page-notes.txt"), "not a page");
  writeTextFile(page("holiday.png"), "a parent's");
  std::filesystem::create_symlink(page("holiday.png"), page("crayonwhirligig-page-link01.png"));
  const int held = ::open(page("crayonwhirligig-page-held01.png").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);
  removePagesLeftBehind(tmp.path());
  ::close(held);
  const struct {
    const char* name;
    bool stays;
  } cases[] = {{"crayonwhirligig-page-a1b2c3.png", false},
               {"crayonwhirligig-page-held01.png", true},
               {"crayonwhirligig-page-notes.txt", true},
               {"holiday.png", true},
               {"crayonwhirligig-page-link01.png", true}};
  for (const auto& c : cases) {
    EXPECT_EQ(std::filesystem::is_symlink(page(c.name)) || std::filesystem::exists(page(c.name)),
              c.stays)
        << c.name;
  }
}

// The program killed while lp hangs (the power cut, a kill -9): lp and
// what it started end with it, and the page it was given, left in the
// temporary folder, is gone after the next start.
TEST_F(FakeLpTest, AKilledProgramLeavesNoLpRunningAndItsPageGoesAtTheNextStart) {
  fake("lp", withHelper(bin / "pids", "sleep 600\n"));
  TempDir data, work, tmp;
  const std::string print =
      shelltest::calibrated() +
      shelltest::stickAt(shelltest::cellPickX(10), shelltest::cellPickY(10)) +
      "wait 50\nclick bottom\nwait 3000\nkey 1\nwait 500\nkey 1\nwait 500\nkey <Enter>\n"
      "wait 60000\n";
  writeTextFile(work / "print.script", print);
  writeTextFile(work / "quit.script", "wait 100\n");
  BinaryRun run;
  run.workingDir = work.path();
  run.environment = {{"PATH", bin.path().string() + ":" + oldPath},
                     {"TMPDIR", tmp.path().string()}};
  run.signal = SIGKILL;
  run.signalWhen = [&](const ProcessResult&) { return std::filesystem::exists(bin / "pids"); };
  const std::vector<std::string> disk = {"--data-disk", data.path().string(), "--printer", "lp"};
  std::vector<std::string> args = {"--script", "print.script"};
  args.insert(args.end(), disk.begin(), disk.end());
  const ProcessResult killed = runBinary(args, run);
  ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << killed.standardError;
  EXPECT_TRUE(allEnded(bin / "pids"));
  const auto pages = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path())) {
      names.push_back(e.path().filename().string());
    }
    return names;
  };
  ASSERT_EQ(pages().size(), 1u) << "the page the killed run gave lp";
  EXPECT_TRUE(pages()[0].starts_with("crayonwhirligig-page-")) << pages()[0];

  run.signal = 0;
  args = {"--script", "quit.script"};
  args.insert(args.end(), disk.begin(), disk.end());
  const ProcessResult next = runBinary(args, run);
  EXPECT_EQ(next.exitCode, 0) << next.standardError;
  EXPECT_TRUE(pages().empty());
}

}  // namespace
}  // namespace cw
