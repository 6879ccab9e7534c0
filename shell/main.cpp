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

#include "platform/drive.hpp"
#include "platform/machine.hpp"
#include "platform/script/script.hpp"
#include "platform/script/script_host.hpp"
#include "platform/sdl/pictures_folder.hpp"  // no SDL: also without the window
#include "shell/run.hpp"
#ifdef CW_WITH_SDL
#include "platform/sdl/sdl_host.hpp"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kExitBadUsage = 2;
constexpr int kExitFailed = 1;

constexpr std::string_view kHelp = R"(Usage: crayonwhirligig [OPTION]...
A drawing program for young children: a flashing star steered with the
mouse, a gamepad or the arrow keys, a menu of drawing tools, stamps and
pictures, and pictures saved to a folder.

Options:
  --program-disk DIR      the program disk (default: the one that came with
                          the program)
  --data-disk DIR         where pictures are saved and loaded (default: the
                          Crayonwhirligig folder in your Pictures folder; for
                          a script, a fresh temporary folder)
  --addon-disk DIR        the add-on picture diskette (default: the one that
                          came with the program)
  --fullscreen            start in full screen (F11 switches)
  --scale N               open the window N times the screen's size
  --mute                  no sound
  --record FILE           write the session as a script that --script replays
  --allow-headless-video  run even on a video driver with no real display
  --script FILE           no window: run the program on the steps of FILE
  --log FILE              write the event log to FILE (default: standard error)
  --help                  show this help and exit
  --version               show the version and exit

Controls:
  Move the mouse to steer the star; the left button is the bottom (pick)
  button, the right button the top (flip to the pad and back) button.
  The arrow keys move the star one pixel at a time.
  Page Down is the bottom button and Page Up the top button. A gamepad's
  left stick steers, A is the bottom button and B the top button.
  F11 switches full screen. Closing the window keeps the drawing.

Script format (one step a line, # starts a comment):
  wait MS            let the program run MS milliseconds of its virtual clock
                     (a fraction is allowed: wait 2.5)
  stick X Y          the raw joystick reading from now on
  press bottom|top   hold a button down
  release bottom|top let it go
  click bottom|top   a press that exactly one read of the button sees
  key TEXT           type TEXT ("quoted text" may hold blanks; "" is a quote)
  key <Enter>        one special key: <Enter> <Esc> <Backspace> <Tab> <Left>
                     <Right> <Up> <Down> <Home> <End> <PgUp> <PgDn> <Ins>
                     <Del> <F1>..<F10>, <Code N> (character N), <Ext N>
                     (NUL and character N)
  dump FILE          write the screen memory as a memory-image file
  png FILE           write what the screen shows as a 320x200 PNG
  quit               close the program as a closed window would
A step's time is the sum of the waits before it, counted from the start;
it happens at the program's first input at or after that time. At the
first input after the last step's time the program is closed. A malformed
script is reported with its line number and nothing runs (exit status 2).

Event log: one line per event, virtual milliseconds first:
  1234 beep | save PATH | print PATH | fatal CODE MESSAGE

Exit status: 0 when closed, 1 after a fatal error, 2 for bad options or a
malformed script. A pad with anything on it is kept as the picture AUTOSAVE
whenever the program ends.
)";

struct Options {
  std::string script;
  std::string log;
  std::string programDisk, dataDisk, addOnDisk;
  bool help = false;
  bool version = false;
  // For the window; a script run has no use for them.
  bool fullscreen = false, mute = false, allowHeadlessVideo = false;
  int scale = 0;
  std::string record;
};

struct UsageError {
  std::string message;
};

// "--name VALUE" or "--name=VALUE".
std::optional<std::string> takeValue(std::string_view arg, std::string_view name, int& i, int argc,
                                     char** argv) {
  if (arg == name) {
    if (i + 1 >= argc) throw UsageError{std::string(name) + " needs a value"};
    return std::string(argv[++i]);
  }
  if (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=') {
    return std::string(arg.substr(name.size() + 1));
  }
  return std::nullopt;
}

int parseScale(const std::string& text) {
  int scale = 0;
  std::istringstream in(text);
  if (!(in >> scale) || !in.eof() || scale < 1 || scale > 16) {
    throw UsageError{"--scale needs a whole number from 1 to 16, not \"" + text + "\""};
  }
  return scale;
}

Options parseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const std::pair<std::string_view, std::string*> valued[] = {
        {"--script", &o.script},
        {"--log", &o.log},
        {"--program-disk", &o.programDisk},
        {"--data-disk", &o.dataDisk},
        {"--addon-disk", &o.addOnDisk},
    };
    bool taken = false;
    for (const auto& [name, into] : valued) {
      if (auto value = takeValue(arg, name, i, argc, argv)) {
        if (value->empty()) throw UsageError{std::string(name) + " needs a value"};
        *into = *value;
        taken = true;
        break;
      }
    }
    if (taken) continue;
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "--fullscreen") {
      o.fullscreen = true;
    } else if (arg == "--mute") {
      o.mute = true;
    } else if (arg == "--allow-headless-video") {
      o.allowHeadlessVideo = true;
    } else if (auto scale = takeValue(arg, "--scale", i, argc, argv)) {
      o.scale = parseScale(*scale);
    } else if (auto record = takeValue(arg, "--record", i, argc, argv)) {
      if (record->empty()) throw UsageError{"--record needs a value"};
      o.record = *record;
    } else {
      throw UsageError{"unknown option " + std::string(arg)};
    }
  }
  return o;
}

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
  return cw::sdl::usersPicturesFolder(env, read).value_or(fs::temp_directory_path()) /
         "Crayonwhirligig";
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
  cw::ScriptHost host(std::move(steps), o.log.empty() ? std::cerr : logFile);
  cw::Machine machine(host, cw::DiskDrive(disks.program, disks.data, disks.addOn));
  host.watch(machine);
  const int code = cw::runProgram(machine);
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
  cw::Machine machine(*host, cw::DiskDrive(disks.program, disks.data, disks.addOn));
  return cw::runProgram(machine);
#else
  std::cerr << "crayonwhirligig: built without the window; run a script with --script FILE\n";
  return kExitFailed;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = parseOptions(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << "crayonwhirligig: " << e.message << " (see --help)\n";
    return kExitBadUsage;
  }
  if (options.help) {
    std::cout << kHelp;
    return 0;
  }
  if (options.version) {
    std::cout << "crayonwhirligig " << CW_VERSION << '\n';
    return 0;
  }
  try {
    return options.script.empty() ? runWindow(options, argv[0]) : runScript(options, argv[0]);
  } catch (const std::exception& e) {
    std::cerr << "crayonwhirligig: " << e.what() << '\n';
    return kExitFailed;
  }
}
