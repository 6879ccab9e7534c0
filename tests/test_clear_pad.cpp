#include <gtest/gtest.h>

#include <string>

#include "storage/disk_prompts.hpp"
#include "tests/shell_fixture.hpp"
#include "tests/test_pad_fixture.hpp"

namespace cw {
namespace {

using namespace shelltest;
using namespace padtest;

// A dot on the pad, back on the menu, then the clear cell's question with
// the star moved to (x, y) and `answer` given there.
// The screen then goes to `shown` (at its end the program pastes a pad
// with anything on it, to keep it).
std::string clearWith(bool drawFirst, int x, int y, const std::string& answer,
                      const std::filesystem::path& shown = {}) {
  return calibrated() + (drawFirst ? toolAt(2, 200, 120) + click() + flip() : "") + pickCell(9) +
         "wait 2000\n" + moveTo(x, y) + answer + "wait 3000\n" +
         (shown.empty() ? "" : dumpTo(shown));
}

ScenarioResult runWithAPictureSaved(const std::string& script) {
  TestDisk disk;
  TempDir data;
  writeTextFile(data / "CAT", "a picture saved earlier");
  ScenarioOptions options;
  options.programDisk = disk.path();
  options.dataDisk = data.path();
  ScenarioResult r = runScenario(script, options);
  r.ownDataDisk.emplace(std::move(data));
  return r;
}

TEST(ClearPad, OnlyABottomPressOnYesClearsThePad) {
  const struct {
    int x, y;
    std::string answer;
    bool clears;
  } cases[] = {
      {53, 59, "click bottom\n", true},   {119, 121, "click bottom\n", true},
      {86, 90, "click bottom\n", true},   {52, 59, "click bottom\n", false},
      {120, 59, "click bottom\n", false}, {53, 58, "click bottom\n", false},
      {53, 122, "click bottom\n", false}, {200, 90, "click bottom\n", false},
      {86, 90, "click top\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + " " + c.answer);
    TempDir out;
    const ScenarioResult r =
        runWithAPictureSaved(clearWith(true, c.x, c.y, c.answer, out / "shown.dump"));
    ASSERT_TRUE(r.program);
    EXPECT_EQ(countColour(padOf(r), 0) == kScreenWidth * kScreenHeight, c.clears);
    // The menu is back, with the trap left armed.
    EXPECT_FALSE(r.program->padActive);
    EXPECT_EQ(r.program->trap.handler, &programDiskErrorHandler);
    const ScreenMemory shown = readDump(out / "shown.dump");
    EXPECT_EQ(pixelAt(shown, 27, 175), testMenuPixel(27, 175)) << "the menu, not the question";
    EXPECT_EQ(readFileBytes(r.dataDisk / "CAT").size(), 23u) << "a saved picture stays";
  }
}

TEST(ClearPad, ClearingAnEmptyPadLeavesItEmpty) {
  const ScenarioResult r = runWithAPictureSaved(clearWith(false, 86, 90, "click bottom\n"));
  ASSERT_TRUE(r.program);
  EXPECT_EQ(countColour(padOf(r), 0), kScreenWidth * kScreenHeight);
  EXPECT_FALSE(std::filesystem::exists(r.dataDisk / "AUTOSAVE")) << "nothing to keep";
}

TEST(ClearPad, AfterAClearThePadShowsEmpty) {
  const ScenarioResult r =
      runWithAPictureSaved(clearWith(true, 86, 90, "click bottom\n") + pickCell(1) +
                           moveTo(150, 150) + flip() + "wait 500\n");
  ASSERT_TRUE(r.program);
  EXPECT_TRUE(r.program->padActive);
  // The run ends on the pad, which it shows without the star.
  EXPECT_EQ(countColour(r.screen, 0), kScreenWidth * kScreenHeight);
}

}  // namespace
}  // namespace cw
