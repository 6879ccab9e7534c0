// A classroom's settings through the real binary, as an administrator sets
// them: printing off, no disk prompts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/scenario.hpp"
#include "tests/shell_fixture.hpp"
#include "tests/test_pad_fixture.hpp"

namespace cw {
namespace {

namespace fs = std::filesystem;

// A dot on the pad, then the file menu opened.
std::string dotAndFileMenu() {
  using namespace shelltest;
  using namespace padtest;
  return calibrated() + toolAt(2, 200, 120) + click() + flip() +
         stickAt(cellPickX(10), cellPickY(10)) + "wait 50\nclick bottom\nwait 3000\n";
}

ProcessResult runWithSettings(const TempDir& dir, const std::string& settings,
                              const std::string& script) {
  writeTextFile(dir / "settings", "data-disk = " + (dir / "data").string() + "\n" + settings);
  writeTextFile(dir / "run.script", script);
  return runBinary({"--settings", (dir / "settings").string(), "--script",
                    (dir / "run.script").string(), "--log", (dir / "events.log").string()},
                   dir.path());
}

std::string textOf(const fs::path& file) {
  const auto bytes = readFileBytes(file);
  return {bytes.begin(), bytes.end()};
}

// With printing off the print choice answers at once: no printer menu to
// choose a colour scheme from, no printer to get ready.
TEST(Classroom, PrintingOffTellsTheChildThereIsNoPrinterAtOnce) {
  const std::string tryToPrint =
      dotAndFileMenu() + "key 1\nwait 1000\ndump told.dump\nkey k\nwait 2000\ndump after.dump\n";
  const TempDir off, on;
  const ProcessResult r = runWithSettings(off, "printing = no\n", tryToPrint);
  ASSERT_EQ(r.exitCode, 0) << r.standardError;
  EXPECT_NE(textOf(off / "events.log").find("print-failed no printer was chosen"),
            std::string::npos)
      << textOf(off / "events.log");
  const ScreenMemory told = shelltest::readDump(off / "told.dump");
  EXPECT_TRUE(shelltest::showsText(told, 22, 6, "No printer here, press any key."));
  EXPECT_FALSE(shelltest::showsText(told, 1, 13, "<Printer Menu>"));
  EXPECT_FALSE(shelltest::showsText(told, 20, 4, "Press <Enter> when Printer ready."));
  // The key after it closes the file menu, as leaving the printer menu does.
  EXPECT_FALSE(
      shelltest::showsText(shelltest::readDump(off / "after.dump"), 22, 6, "No printer here,"));
  EXPECT_FALSE(fs::exists(off / "data" / "Pictures to print"));
  // With printing left on, the same choice is the printer menu, and its
  // print makes a page.
  const std::string print = dotAndFileMenu() +
                            "key 1\nwait 1000\ndump menu.dump\nkey 1\nwait 300\nkey <Enter>\n"
                            "wait 4000\n";
  ASSERT_EQ(runWithSettings(on, "printer = file:" + (on / "pages").string() + "\n", print).exitCode,
            0);
  EXPECT_TRUE(shelltest::showsText(shelltest::readDump(on / "menu.dump"), 1, 13, "<Printer Menu>"));
  EXPECT_TRUE(fs::exists(on / "pages" / "print-0001.png"));
}

// A class printing one page thirty times over: a print sooner than the
// delay after the last is refused, the child told, the event log says why.
TEST(Classroom, APrintSoonerThanTheDelayIsRefused) {
  const std::string printAgain = "key 1\nwait 300\nkey <Enter>\nwait 4000\n";
  const std::string threePrints = dotAndFileMenu() + "key 1\nwait 1000\n" + printAgain +
                                  printAgain + "dump refused.dump\nkey k\nwait 12000\n" +
                                  printAgain;
  const TempDir dir;
  const ProcessResult r = runWithSettings(
      dir, "print-delay = 15\nprinter = file:" + (dir / "pages").string() + "\n", threePrints);
  ASSERT_EQ(r.exitCode, 0) << r.standardError;
  EXPECT_TRUE(shelltest::showsText(shelltest::readDump(dir / "refused.dump"), 22, 6,
                                   "Wait a little, press any key."));
  const std::string log = textOf(dir / "events.log");
  EXPECT_NE(log.find("print-failed too soon: 4 s after the last print, print-delay is 15 s"),
            std::string::npos)
      << log;
  // The first print and the one after the delay (counted from the first,
  // not from the refused try) make pages; the refused one none.
  EXPECT_TRUE(fs::exists(dir / "pages" / "print-0002.png"));
  EXPECT_FALSE(fs::exists(dir / "pages" / "print-0003.png"));
}

TEST(Classroom, NoDiskPromptsSavesWithoutAKeyForTheDisk) {
  // Save as CAT and no key for "Insert Data Disk" nor for the program disk.
  const std::string save = dotAndFileMenu() +
                           "key 3\nwait 300\nkey CAT\nwait 300\nkey <Enter>\nwait 3000\n"
                           "dump after.dump\nwait 1000\n";
  const TempDir without, with;
  ASSERT_EQ(runWithSettings(without, "disk-prompts = no\n", save).exitCode, 0);
  EXPECT_TRUE(fs::exists(without / "data" / "CAT"));
  EXPECT_NE(textOf(without / "events.log").find("save " + (without / "data" / "CAT").string()),
            std::string::npos);
  // By default the prompt waits for the key, and the save never happens.
  ASSERT_EQ(runWithSettings(with, "", save).exitCode, 0);
  EXPECT_FALSE(fs::exists(with / "data" / "CAT"));
  EXPECT_TRUE(shelltest::showsText(shelltest::readDump(with / "after.dump"), 22, 6,
                                   "Insert Data Disk and"));
}

// Without the program-disk prompt after it, the listing still stays up
// until the child has read it: a key or a press takes it away.
TEST(Classroom, NoDiskPromptsKeepsTheListingUpUntilAKeyOrAPress) {
  const std::string listing = dotAndFileMenu() + "key 4\nwait 3000\ndump listed.dump\n";
  const struct {
    const char* name;
    std::string leave;
  } cases[] = {{"a key", "key k\n"}, {"a press", "click bottom\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    fs::create_directories(dir / "data");
    writeTextFile(dir / "data" / "CAT", std::string(16384, '\0'));
    ASSERT_EQ(runWithSettings(dir, "disk-prompts = no\n",
                              listing + c.leave + "wait 3000\ndump after.dump\n")
                  .exitCode,
              0);
    const ScreenMemory listed = shelltest::readDump(dir / "listed.dump");
    EXPECT_TRUE(shelltest::showsText(listed, 4, 1, "CAT")) << "the listing is up";
    EXPECT_FALSE(shelltest::showsText(listed, 22, 6, "Type the number of your choice."));
    EXPECT_TRUE(shelltest::showsText(shelltest::readDump(dir / "after.dump"), 22, 6,
                                     "Type the number of your choice."));
  }
}

}  // namespace
}  // namespace cw
