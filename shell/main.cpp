// The executable: reads the options, finds the disks, makes the host (a
// window, or a script with --script) and runs the program on it.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <stdlib.h>  // mkdtemp

#include "module/printers/printers.hpp"
#include "platform/drive.hpp"
#include "platform/machine.hpp"
#include "platform/script/script.hpp"
#include "platform/script/script_host.hpp"
#include "platform/sdl/pictures_folder.hpp"  // no SDL: also without the window
#include "shell/options.hpp"
#include "shell/run.hpp"
#include "storage/export/export.hpp"
#ifdef CW_WITH_SDL
#include "platform/sdl/sdl_host.hpp"
#endif

namespace fs = std::filesystem;
using cw::Options;

namespace {

constexpr int kExitBadUsage = 2;
constexpr int kExitFailed = 1;

fs::path executableDir(const char* argv0) {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) exe = fs::absolute(argv0, error);
  return exe.parent_path();
}

// The disk that came with the program: the one beside the executable (in
// the build tree), an installed one, or the one the build made; the first
// that exists, so an installed program never reads an older build's disk.
std::optional<fs::path> findShippedDisk(const fs::path& built, const fs::path& exeDir,
                                        const char* name) {
  const fs::path candidates[] = {exeDir / "disks" / name,
                                 exeDir / ".." / "share" / "crayonwhirligig" / name, built};
  for (const fs::path& candidate : candidates) {
    std::error_code error;
    if (fs::is_directory(candidate, error)) return candidate.lexically_normal();
  }
  return std::nullopt;
}

fs::path freshTempFolder() {
  std::string pattern = (fs::temp_directory_path() / "crayonwhirligig-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a data disk folder under " +
                             fs::temp_directory_path().string());
  }
  return pattern;
}

std::optional<std::string> readText(const std::string& path) {
  std::error_code error;
  if (fs::is_directory(path, error)) return std::nullopt;  // it would open, and read as empty
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Where a parent finds the pictures: the Pictures folder's Crayonwhirligig.
fs::path picturesFolder() {
  const auto env = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  const auto read = [](const fs::path& path) { return readText(path.string()); };
  // Without a home, a fixed folder in a shared place is one another user
  // could make first: better to ask.
  const auto pictures = cw::sdl::usersPicturesFolder(env, read);
  if (!pictures) {
    throw cw::UsageError{
        "no home folder (HOME is not set) to keep the pictures in; give one with "
        "--data-disk DIR"};
  }
  return *pictures / "Crayonwhirligig";
}

void ensureFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw std::runtime_error("cannot make the folder " + folder.string());
}

struct Disks {
  fs::path program, data, addOn;
};

Disks chooseDisks(const Options& o, const char* argv0) {
  const fs::path exeDir = executableDir(argv0);
  Disks d;
  if (!o.programDisk.empty()) {
    d.program = o.programDisk;
  } else if (auto shipped = findShippedDisk(CW_BUILT_PROGRAM_DISK, exeDir, "program")) {
    d.program = *shipped;
  } else {
    throw std::runtime_error("cannot find the program disk; give it with --program-disk DIR");
  }
  // A missing add-on diskette is a normal case the program reports itself.
  d.addOn = !o.addOnDisk.empty() ? fs::path(o.addOnDisk)
                                 : findShippedDisk(CW_BUILT_ADDON_DISK, exeDir, "addon")
                                       .value_or(fs::path(CW_BUILT_ADDON_DISK));
  if (!o.dataDisk.empty()) {
    d.data = o.dataDisk;
    ensureFolder(d.data);
  } else if (!o.script.empty()) {
    d.data = freshTempFolder();
    std::cerr << "crayonwhirligig: data disk: " << d.data.string() << '\n';
  } else {
    d.data = picturesFolder();
    ensureFolder(d.data);
    std::cerr << "crayonwhirligig: pictures are kept in " << d.data.string() << '\n';
  }
  return d;
}

// A script run never reaches a real printer unless asked to.
cw::PrinterChoice printerChoice(const Options& o, const Disks& d) {
  if (!o.printer.empty()) {
    if (auto choice = cw::parsePrinterChoice(o.printer)) return *choice;
    throw cw::UsageError{"--printer needs auto, lp, lp:PRINTER or file:DIR, not \"" + o.printer +
                         "\""};
  }
  if (o.script.empty()) return {cw::PrinterChoice::Kind::Auto, {}};
  return {cw::PrinterChoice::Kind::File, cw::printsFolderBeside(d.data).string()};
}

// The disks, and the places of the user's own where a drawing goes when
// the data disk cannot take it.
cw::DiskDrive makeDrive(const Disks& disks) {
  cw::DiskDrive drive(disks.program, disks.data, disks.addOn);
  drive.setRescueFolders(cw::rescueFoldersOf([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  }));
  return drive;
}

int runScript(const Options& o, const char* argv0) {
  const auto text = readText(o.script);
  if (!text) {
    std::cerr << "crayonwhirligig: cannot read the script " << o.script << '\n';
    return kExitBadUsage;
  }
  std::vector<cw::Step> steps;
  try {
    steps = cw::parseScript(*text);
  } catch (const cw::ScriptError& e) {
    std::cerr << "crayonwhirligig: " << o.script << ", " << e.what() << '\n';
    return kExitBadUsage;
  }
  std::ofstream logFile;
  if (!o.log.empty()) {
    // Missing folders are made, as for the script's dump and png files.
    std::error_code ignored;
    if (fs::path(o.log).has_parent_path())
      fs::create_directories(fs::path(o.log).parent_path(), ignored);
    logFile.open(o.log, std::ios::trunc);
    if (!logFile) {
      std::cerr << "crayonwhirligig: cannot write the log " << o.log << '\n';
      return kExitBadUsage;
    }
  }
  const Disks disks = chooseDisks(o, argv0);
  const auto printer = cw::makePrinter(printerChoice(o, disks), disks.data);
  cw::ScriptHost host(std::move(steps), o.log.empty() ? std::cerr : logFile);
  cw::Machine machine(host, makeDrive(disks));
  host.watch(machine);
  host.closeOnSignals();
  const int code = cw::runProgram(machine, {}, printer.get());
  if (!host.failure().empty()) {
    std::cerr << "crayonwhirligig: " << o.script << ", " << host.failure() << '\n';
    return kExitFailed;
  }
  return code;
}

int runWindow([[maybe_unused]] const Options& o, [[maybe_unused]] const char* argv0) {
#ifdef CW_WITH_SDL
  cw::WindowOptions window;
  window.fullscreen = o.fullscreen;
  window.scale = o.scale;
  window.mute = o.mute;
  window.recordPath = o.record;
  window.allowHeadlessVideo = o.allowHeadlessVideo;
  std::unique_ptr<cw::Host> host;
  try {
    host = cw::makeWindowHost(window);
  } catch (const std::runtime_error& e) {
    std::cerr << "crayonwhirligig: " << e.what() << '\n';
    return kExitFailed;
  }
  const Disks disks = chooseDisks(o, argv0);
  const auto printer = cw::makePrinter(printerChoice(o, disks), disks.data);
  cw::Machine machine(*host, makeDrive(disks));
  return cw::runProgram(machine, {}, printer.get());
#else
  std::cerr << "crayonwhirligig: built without the window; run a script with --script FILE\n";
  return kExitFailed;
#endif
}

// The data disk is only read: a missing one is reported, not made.
int runExport(const Options& o) {
  const fs::path data = o.dataDisk.empty() ? picturesFolder() : fs::path(o.dataDisk);
  return cw::exportPictures(data, o.exportDir, cw::Colours{o.exportBackground, o.exportPalette},
                            std::cout, std::cerr);
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    const std::optional<std::string> home = environment("HOME");
    options = cw::parseOptions(std::vector<std::string>(argv + 1, argv + argc),
                               cw::defaultSettingsFile(environment),
                               home ? std::optional<fs::path>(*home) : std::nullopt);
  } catch (const cw::UsageError& e) {
    std::cerr << "crayonwhirligig: " << e.message << " (see --help)\n";
    return kExitBadUsage;
  }
  if (options.help) {
    std::cout << cw::helpText();
    return 0;
  }
  if (options.version) {
    std::cout << "crayonwhirligig " << CW_VERSION << '\n';
    return 0;
  }
  try {
    if (!options.exportDir.empty()) return runExport(options);
    return options.script.empty() ? runWindow(options, argv[0]) : runScript(options, argv[0]);
  } catch (const cw::UsageError& e) {
    std::cerr << "crayonwhirligig: " << e.message << '\n';
    return kExitBadUsage;
  } catch (const std::exception& e) {
    std::cerr << "crayonwhirligig: " << e.what() << '\n';
    return kExitFailed;
  }
}
