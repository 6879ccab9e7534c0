// The program disk's loaders on arbitrary files: the first byte picks the
// file that the rest replaces on a copy of the built program disk, and the
// whole program starts on it under a short script (title, calibration, the
// menu, the file menu and the clear question, which load the screen images
// and block files), or the module file is read for its print settings,
// which must be within what a page can be made of. A broken file must end the program with a disk
// error's report; an illegal call or an internal error means a header, an offset or a length got
// past the checks.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "module/print_page.hpp"
#include "platform/drive.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/machine.hpp"
#include "platform/script/script.hpp"
#include "platform/script/script_host.hpp"
#include "shell/program.hpp"
#include "shell/run.hpp"

namespace fs = std::filesystem;

namespace {

// Calibrates with corners 0, 0 and 330, 210, opens the file menu (cell 10)
// and leaves it, then the clear question (cell 9) and answers no.
constexpr const char* kScript =
    "stick 0 0\nclick bottom\nwait 1600\nstick 330 210\nclick bottom\nwait 100\n"
    "stick 205 140\nwait 100\nclick bottom\nwait 200\nkey 5\nwait 300\n"
    "stick 135 140\nwait 100\nclick bottom\nwait 200\nkey n\nwait 300\n";

constexpr const char* kFiles[] = {"MAIN.PIC",  "cross.dat", "MENU.PIC",
                                  "tools.pic", "yesno.pic", "xlr.sbr"};

fs::path gDisk, gData;

void copyDisk(const fs::path& from, const fs::path& to) {
  fs::create_directories(to);
  for (const auto& e : fs::directory_iterator(from)) {
    fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing);
  }
}

// The program's fatal error number from the event log, 0 if none.
int fatalCode(const std::string& log) {
  const std::size_t at = log.find(" fatal ");
  return at == std::string::npos ? 0 : std::atoi(log.c_str() + at + 7);
}

void runProgramOn(const std::string& name, const std::string& bytes) {
  std::ofstream(gDisk / name, std::ios::binary | std::ios::trunc) << bytes;
  std::ostringstream log;
  cw::ScriptHost host(cw::parseScript(kScript), log);
  cw::Machine machine(host, cw::DiskDrive(gDisk, gData, gData));
  machine.drive.setRescueFolders({gData});
  host.watch(machine);
  const int code = cw::runProgram(machine);
  const int fatal = fatalCode(log.str());
  if (code != 0 && code != 1) std::abort();
  if (fatal == cw::errc::kIllegalCall || fatal == cw::errc::kInternalError) std::abort();
}

void printWith(const std::string& bytes) {
  std::ofstream(gDisk / "xlr.sbr", std::ios::binary | std::ios::trunc) << bytes;
  cw::NullHost host;
  cw::Machine machine(host, cw::DiskDrive(gDisk, gData, gData));
  std::array<std::uint8_t, sizeof(cw::Program::lineModule)> module{};
  try {
    cw::loadImageFile(machine, "xlr.sbr", module);
  } catch (const cw::DiskError&) {
    return;
  }
  const cw::PrintSettings settings = cw::printSettingsFrom(module);
  // Dots in the ratio 5 across to 6 down keep the picture's shape on paper.
  if (settings.dotsAcross < 1 || settings.dotsAcross > cw::kMaxDotsAcross ||
      settings.dotsAcross * 6 != settings.dotsDown * 5) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const fs::path root = fs::temp_directory_path() / ("cw-fuzz-disk-" + std::to_string(::getpid()));
  gDisk = root / "program";
  gData = root / "data";
  copyDisk(CW_BUILT_PROGRAM_DISK, gDisk);
  fs::create_directories(gData);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string name = kFiles[data[0] % std::size(kFiles)];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if (name == "xlr.sbr") {
    printWith(bytes);
  } else {
    runProgramOn(name, bytes);
  }
  // The next input starts from the disk as it was built.
  fs::copy_file(fs::path(CW_BUILT_PROGRAM_DISK) / name, gDisk / name,
                fs::copy_options::overwrite_existing);
  return 0;
}
