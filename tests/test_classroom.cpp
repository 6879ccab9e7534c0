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

TEST(Classroom, PrintingOffTellsTheChildThereIsNoPrinter) {
  const std::string print = dotAndFileMenu() +
                            "key 1\nwait 1000\nkey 1\nwait 300\nkey <Enter>\nwait 4000\n"
                            "dump told.dump\nkey k\nwait 2000\n";
  const TempDir off, on;
  const ProcessResult r = runWithSettings(off, "printing = no\n", print);
  ASSERT_EQ(r.exitCode, 0) << r.standardError;
  EXPECT_NE(textOf(off / "events.log").find("print-failed no printer was chosen"),
            std::string::npos)
      << textOf(off / "events.log");
  EXPECT_TRUE(shelltest::showsText(shelltest::readDump(off / "told.dump"), 22, 6,
                                   "No printer here, press any key."));
  EXPECT_FALSE(fs::exists(off / "data" / "Pictures to print"));
  // The same print with printing left on makes a page.
  ASSERT_EQ(runWithSettings(on, "printer = file:" + (on / "pages").string() + "\n", print).exitCode,
            0);
  EXPECT_TRUE(fs::exists(on / "pages" / "print-0001.png"));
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

}  // namespace
}  // namespace cw
