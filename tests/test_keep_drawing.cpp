// A host that asks for the drawing to be kept while the program goes on (a
// hidden browser tab): the pad as it is goes to AUTOSAVE at once, without
// the star or a band, and the program carries on exactly as if nothing had
// been asked, screen for screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/script/script.hpp"
#include "platform/script/script_host.hpp"
#include "shell/run.hpp"
#include "tests/test_pad_fixture.hpp"

namespace cw {
namespace {

using namespace shelltest;
using namespace padtest;

constexpr int kLine = 1;

// The script host, asking once, at the first input call at or after
// `askAt`, for the drawing to be kept. It copies the AUTOSAVE that this
// keeping writes, before the program's end writes it again.
class AskingHost final : public Host {
 public:
  AskingHost(ScriptHost& script, std::optional<VirtualNs> askAt, std::filesystem::path copyTo)
      : script_(script), askAt_(askAt), copyTo_(std::move(copyTo)) {}
  void watch(const Machine& machine) { machine_ = &machine; }

  RawStick readJoystick(VirtualNs now) override { return script_.readJoystick(now); }
  bool buttonDown(Button b, VirtualNs now) override { return script_.buttonDown(b, now); }
  std::string pollKey(VirtualNs now) override { return script_.pollKey(now); }
  void beep(VirtualNs now) override { script_.beep(now); }
  void frame(const ScreenMemory& s, const Colours& c, VirtualNs now) override {
    script_.frame(s, c, now);
  }
  void logEvent(VirtualNs now, const std::string& event) override {
    script_.logEvent(now, event);
    if (event.starts_with("save ")) ++saves_;
    if (keeping_ && event.ends_with("/AUTOSAVE")) {
      std::filesystem::copy_file(event.substr(5), copyTo_);
      keeping_ = false;
    }
  }
  bool keepDrawingAsked() override {
    if (asked_ || !askAt_ || machine_->clock.now < *askAt_) return false;
    asked_ = keeping_ = true;
    return true;
  }
  int saves() const { return saves_; }

 private:
  ScriptHost& script_;
  const Machine* machine_ = nullptr;
  std::optional<VirtualNs> askAt_;
  std::filesystem::path copyTo_;
  bool asked_ = false;
  bool keeping_ = false;
  int saves_ = 0;
};

struct Outcome {
  VirtualNs endedAt = 0;
  ScreenMemory screen{};    // as the program ended
  ScreenMemory autosave{};  // the AUTOSAVE the end wrote
  int saves = 0;
};

Outcome runAsking(const std::string& script, std::optional<VirtualNs> askAt,
                  const std::filesystem::path& copyTo = {}) {
  TestDisk disk;
  TempDir data;
  std::ostringstream log;
  ScriptHost steps(parseScript(script), log);
  AskingHost host(steps, askAt, copyTo);
  Machine m(host, DiskDrive(disk.path(), data.path(), CW_BUILT_ADDON_DISK));
  host.watch(m);
  steps.watch(m);
  EXPECT_EQ(runProgram(m), 0);
  return {m.clock.now, m.screen, savedScreen(data / "AUTOSAVE"), host.saves()};
}

TEST(KeepDrawingAsked, KeepsThePadAsItIsAndTheProgramGoesOnAsIfNotAsked) {
  // A first line drawn; then the second line's anchor set (the band and
  // the star show), or the menu up.
  const std::string firstLine = calibrated() + toolAt(kLine, 40, 40) + click() + moveTo(200, 60) +
                                click() + moveTo(60, 150) + click() + moveTo(250, 120);
  struct Case {
    const char* where;
    std::string until, after;
  };
  const Case cases[] = {
      {"on the pad, a band out", firstLine, "wait 3000\n" + click() + flip()},
      {"on the menu", firstLine + click() + flip(), "wait 3000\n" + pickCell(kLine) + flip()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const Outcome before = runAsking(c.until, std::nullopt);
    const Outcome plain = runAsking(c.until + c.after, std::nullopt);
    TempDir copy;
    const Outcome asked = runAsking(c.until + c.after, before.endedAt, copy / "kept");
    ASSERT_TRUE(std::filesystem::exists(copy / "kept"));
    EXPECT_TRUE(sameScreen(savedScreen(copy / "kept"), before.autosave));
    EXPECT_TRUE(sameScreen(asked.screen, plain.screen));
    EXPECT_TRUE(sameScreen(asked.autosave, plain.autosave));
    EXPECT_EQ(asked.saves, plain.saves + 1);
  }
}

}  // namespace
}  // namespace cw
