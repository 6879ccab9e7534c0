// The script host's scheduling of steps with the whole program on it: an
// arbitrary script that parses is played against the program for at most
// half a minute of virtual time (its dump and png steps write into one
// scratch file, so a fuzzed path reaches nowhere else). The program must
// end as it does for a closed window or a fatal disk error, never on an
// illegal call or a fault of its own, whatever the steps' order, timing
// and keys.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors.hpp"
#include "platform/machine.hpp"
#include "platform/script/script.hpp"
#include "platform/script/script_host.hpp"
#include "shell/run.hpp"

namespace fs = std::filesystem;

namespace {

constexpr cw::VirtualNs kLongestRun = 30'000'000'000;

fs::path gScratch;

// The script host, closed once the run has taken its time.
class BoundedHost final : public cw::Host {
 public:
  BoundedHost(std::vector<cw::Step> steps, std::ostream& log) : script_(std::move(steps), log) {}
  cw::ScriptHost& script() { return script_; }

  cw::RawStick readJoystick(cw::VirtualNs now) override {
    limit(now);
    return script_.readJoystick(now);
  }
  bool buttonDown(cw::Button b, cw::VirtualNs now) override {
    limit(now);
    return script_.buttonDown(b, now);
  }
  std::string pollKey(cw::VirtualNs now) override {
    limit(now);
    return script_.pollKey(now);
  }
  void beep(cw::VirtualNs now) override { script_.beep(now); }
  void frame(const cw::ScreenMemory& s, const cw::Colours& c, cw::VirtualNs now) override {
    script_.frame(s, c, now);
  }
  void logEvent(cw::VirtualNs now, const std::string& event) override {
    script_.logEvent(now, event);
  }

 private:
  void limit(cw::VirtualNs now) {
    if (now > kLongestRun) throw cw::WindowClosed{};
  }
  cw::ScriptHost script_;
};

int fatalCode(const std::string& log) {
  const std::size_t at = log.find(" fatal ");
  return at == std::string::npos ? 0 : std::atoi(log.c_str() + at + 7);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gScratch = fs::temp_directory_path() / ("cw-fuzz-run-" + std::to_string(::getpid()));
  fs::create_directories(gScratch / "data");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<cw::Step> steps;
  try {
    steps = cw::parseScript(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const cw::ScriptError&) {
    return 0;  // the parser's own fuzzer looks after these
  }
  // Encoding a PNG costs more than the rest of a run: the first png step of
  // a run makes one, as the script host does; the later ones take the same
  // path as a dump, which writes the screen as it is.
  bool pngMade = false;
  for (cw::Step& step : steps) {
    if (step.kind == cw::StepKind::Png && pngMade) step.kind = cw::StepKind::Dump;
    if (step.kind == cw::StepKind::Png) pngMade = true;
    if (step.kind == cw::StepKind::Dump || step.kind == cw::StepKind::Png) {
      step.path = (gScratch / "screen").string();
    }
  }
  std::ostringstream log;
  BoundedHost host(std::move(steps), log);
  const fs::path dataDisk = gScratch / "data";
  fs::remove_all(dataDisk);  // each run on an empty data disk
  fs::create_directories(dataDisk);
  cw::Machine machine(host, cw::DiskDrive(CW_BUILT_PROGRAM_DISK, dataDisk, CW_BUILT_ADDON_DISK));
  machine.drive.setRescueFolders({gScratch});
  host.script().watch(machine);
  const int code = cw::runProgram(machine);
  const int fatal = fatalCode(log.str());
  if (code != 0 && code != 1) std::abort();
  if (fatal == cw::errc::kIllegalCall || fatal == cw::errc::kInternalError) std::abort();
  return 0;
}
