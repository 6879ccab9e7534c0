// The executable: reads the options, finds the disks, makes the host (a
// window, or a script with --script) and runs the program on it.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <stdlib.h>  // mkdtemp

#include "module/printers/printers.hpp"
#include "platform/account.hpp"
#include "platform/catalogue.hpp"
#include "platform/drive.hpp"
#include "platform/errors.hpp"
#include "platform/file_writes.hpp"
#include "platform/history.hpp"
#include "platform/machine.hpp"
#include "platform/outside_text.hpp"
#include "platform/run_lock.hpp"
#include "platform/script/script.hpp"
#include "platform/script/script_host.hpp"
#include "platform/sdl/pictures_folder.hpp"  // no SDL: also without the window
#include "shell/options.hpp"
#include "shell/run.hpp"
#include "storage/export/export.hpp"
#include "storage/export/picture_png.hpp"
#ifdef CW_WITH_SDL
#include "platform/sdl/error_box.hpp"
#include "platform/sdl/sdl_host.hpp"
#endif

namespace fs = std::filesystem;
using cw::Options;

namespace {

// Marks a grown-up's text for the catalogue (tools/update-pot.sh); said
// through the grown-ups' catalogue where it is shown.
constexpr const char* H_(const char* english) { return english; }

// A start that cannot go on for a reason of the machine (a folder that
// cannot be made), not of what was asked: exit status 1.
struct StartFailure {
  cw::Message words;
};

constexpr int kExitBadUsage = 2;
constexpr int kExitFailed = 1;
[[maybe_unused]] constexpr int kExitRunningAlready = 3;  // a window's only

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
    // TRANSLATORS: %s is the folder of temporary files, such as /tmp.
    throw StartFailure{cw::Message(H_("cannot make a data disk folder under %s"),
                                   {fs::temp_directory_path().string()})};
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
  return std::string(cw::withoutByteOrderMark(text.str()));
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
        // TRANSLATORS: HOME and --data-disk DIR stay as they are.
        cw::Message(H_("no home folder (HOME is not set) to keep the pictures in; give one with "
                       "--data-disk DIR"),
                    {})};
  }
  return *pictures / "Crayonwhirligig";
}

// A folder made here (a pupil's own in the class's) is the class's, as the
// folder it is made in is.
void ensureFolder(const fs::path& folder) {
  if (const std::error_code error = cw::makeSharedFolders(folder)) {
    // TRANSLATORS: the first %s is the folder, the second the system's
    // words for why ("Permission denied").
    throw StartFailure{cw::Message(H_("cannot make the folder %s: %s"),
                                   {folder.string(), cw::Message(error.message(), {})})};
  }
}

std::optional<std::string> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// The texts in the language asked for; one the program has no catalogue
// for is told to the parent who asked, and the screens speak the
// environment's language instead, or English.
cw::Catalogue chooseLanguage(const Options& o) {
  cw::Catalogue c = cw::chooseCatalogue(cw::wantedLanguages(o.language, environmentValue));
  const bool english = o.language == "en" || o.language.starts_with("en_") ||
                       o.language.starts_with("en-") || o.language == "C";
  if (!o.language.empty() && !english &&
      (c.language.empty() || !o.language.starts_with(c.language))) {
    std::cerr << "crayonwhirligig: no translation for the language \"" << cw::printable(o.language)
              << "\"; the screens speak " << (c.language.empty() ? "English" : c.language) << '\n';
  }
  return c;
}

// The grown-ups' texts (--help, the message box of a failed start) in the
// language asked for, as the screens'.
cw::Catalogue grownUpsLanguage(const std::string& option) {
  return cw::grownUpsCatalogue(cw::wantedLanguages(option, environmentValue));
}

struct Disks {
  fs::path program, data, addOn;
};

// The program disk of the language, whose pictures carry its words, where
// one came with the program; else the English one.
std::optional<fs::path> findProgramDisk(const fs::path& exeDir, const std::string& language) {
  if (!language.empty()) {
    const std::string name = "program-" + language;
    if (auto own = findShippedDisk(std::string(CW_BUILT_PROGRAM_DISK) + "-" + language, exeDir,
                                   name.c_str())) {
      return own;
    }
  }
  return findShippedDisk(CW_BUILT_PROGRAM_DISK, exeDir, "program");
}

Disks chooseDisks(const Options& o, const char* argv0, const std::string& language) {
  const fs::path exeDir = executableDir(argv0);
  Disks d;
  if (!o.programDisk.empty()) {
    d.program = o.programDisk;
  } else if (auto shipped = findProgramDisk(exeDir, language)) {
    d.program = *shipped;
  } else {
    throw StartFailure{
        // TRANSLATORS: --program-disk DIR stays as it is.
        cw::Message(H_("cannot find the program disk; give it with --program-disk DIR"), {})};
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
    std::cerr << "crayonwhirligig: data disk: " << cw::printable(d.data.string()) << '\n';
  } else {
    d.data = picturesFolder();
    ensureFolder(d.data);
    std::cerr << "crayonwhirligig: pictures are kept in " << cw::printable(d.data.string()) << '\n';
  }
  return d;
}

// A script run never reaches a real printer unless asked to.
cw::PrinterChoice printerChoice(const Options& o, const Disks& d) {
  if (!o.printer.empty()) {
    if (auto choice = cw::parsePrinterChoice(o.printer)) return *choice;
    throw cw::UsageError{cw::Message(H_("%s needs auto, lp, lp:PRINTER or file:DIR, not %s"),
                                     {std::string("--printer"), "\"" + o.printer + "\""})};
  }
  if (o.script.empty()) return {cw::PrinterChoice::Kind::Auto, {}};
  return {cw::PrinterChoice::Kind::File, cw::printsFolderOf(d.data).string()};
}

// Beside each saved picture, unless the settings say no, its PNG copy for
// the desktop's file managers; one that cannot be made costs the child
// nothing (the picture is saved).
void writeCopiesOnSave(cw::Machine& machine, const Options& o) {
  if (!o.pngCopies) return;
  machine.pictureCopy = [](const cw::ScreenMemory& screen) { return cw::pictureCopyOf(screen); };
  machine.copyShows = [](std::span<const std::uint8_t> png, const cw::ScreenMemory& screen) {
    return cw::pageShows(png, screen);
  };
}

// The making-of beside a picture opened from elsewhere, named as the
// program names one ("CAT.MKO" beside "CAT", in any case) and read as the
// drive reads a file. Empty when there is none: the making-of then starts
// from the picture, as after a load of a picture without one.
std::vector<std::uint8_t> makingOfBeside(const fs::path& picture) {
  const std::string wanted = picture.filename().string() + ".MKO";
  std::error_code ec;
  const fs::path folder = picture.has_parent_path() ? picture.parent_path() : fs::path(".");
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const bool same = name.size() == wanted.size() &&
                      std::equal(name.begin(), name.end(), wanted.begin(), [](char a, char b) {
                        return std::toupper(static_cast<unsigned char>(a)) ==
                               std::toupper(static_cast<unsigned char>(b));
                      });
    if (!same) continue;
    try {
      return cw::readHistoryFile(it->path());
    } catch (const cw::DiskError&) {
      return {};
    }
  }
  return {};
}

// The saved picture to start with (crayonwhirligig PICTURE), read before a
// window opens so that a file that is none is said at once.
std::optional<cw::ScreenMemory> startPicture(const Options& o) {
  if (o.files.empty()) return std::nullopt;
  if (o.files.size() > 1) {
    // TRANSLATORS: %s is how many were given; --help stays as it is.
    throw cw::UsageError{cw::Message(H_("one picture at a time, not %s (see --help)"),
                                     {std::to_string(o.files.size())})};
  }
  try {
    return cw::readPictureFile(o.files.front());
  } catch (const std::runtime_error& e) {
    // TRANSLATORS: %s is the picture's file and why it cannot be opened
    // ("/home/kim/CAT: a folder, not a picture", in English).
    throw cw::UsageError{
        cw::Message(H_("cannot start with the picture %s"), {std::string(e.what())})};
  }
}

cw::StartSettings startSettings(const Options& o) {
  cw::StartSettings start{startPicture(o), {}, o.diskPrompts, o.printDelay};
  if (start.picture) start.pictureMakingOf = makingOfBeside(o.files.front());
  return start;
}

// A locked setting someone tried to change goes into the event log too,
// where a grown-up looking at what happened in a run finds it.
void logRefusals(cw::Machine& machine, const Options& o) {
  for (const std::string& refusal : o.refused) machine.host.logEvent(0, "refused " + refusal);
}

// With printing off (a classroom's setting) there is no backend at all, and
// the print choice tells the child there is no printer.
std::unique_ptr<cw::PrinterBackend> choosePrinter(const Options& o, const Disks& d) {
  if (!o.printing) return nullptr;
  return cw::makePrinter(printerChoice(o, d), d.data);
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

// Where the event log goes: --log FILE, or standard error for "-" and for
// no --log at all. Nothing when FILE cannot be written (said on standard
// error).
std::ostream* openLog(const std::string& path, std::ofstream& file) {
  if (path.empty() || path == "-") return &std::cerr;
  // Missing folders are made, as for the script's dump and png files.
  std::error_code ignored;
  if (fs::path(path).has_parent_path())
    fs::create_directories(fs::path(path).parent_path(), ignored);
  file.open(path, std::ios::trunc);
  if (!file) {
    std::cerr << "crayonwhirligig: cannot write the log " << cw::printable(path) << '\n';
    return nullptr;
  }
  return &file;
}

int runScript(const Options& o, const char* argv0) {
  const auto text = readText(o.script);
  if (!text) {
    std::cerr << "crayonwhirligig: cannot read the script " << cw::printable(o.script) << '\n';
    return kExitBadUsage;
  }
  std::vector<cw::Step> steps;
  try {
    steps = cw::parseScript(*text);
  } catch (const cw::ScriptError& e) {
    std::cerr << "crayonwhirligig: " << cw::printable(o.script) << ", " << e.what() << '\n';
    return kExitBadUsage;
  }
  std::ofstream logFile;
  std::ostream* log = openLog(o.log, logFile);
  if (log == nullptr) return kExitBadUsage;
  const cw::StartSettings start = startSettings(o);
  cw::Catalogue language = chooseLanguage(o);
  const Disks disks = chooseDisks(o, argv0, language.language);
  const auto printer = choosePrinter(o, disks);
  cw::ScriptHost host(std::move(steps), *log);
  cw::Machine machine(host, makeDrive(disks));
  machine.messages = std::move(language);
  machine.speech.on = o.speak;
  writeCopiesOnSave(machine, o);
  logRefusals(machine, o);
  host.watch(machine);
  host.closeOnSignals();
  const int code = cw::runProgram(machine, {}, printer.get(), start);
  if (!host.failure().empty()) {
    std::cerr << "crayonwhirligig: " << cw::printable(o.script) << ", "
              << cw::printable(host.failure()) << '\n';
    return kExitFailed;
  }
  return code;
}

// Started from the desktop's menu, a window run has no terminal: an error
// that ends it before the program runs is shown in a message box too, in
// the same words, and the program ends with the same status. In another
// language than English the box says first, in that language, that the
// program could not start.
// The reason is said in that language too, on standard error as in the box.
int failedStart(const cw::Message& message, int status, [[maybe_unused]] bool window,
                const std::string& language = {}) {
  const cw::Catalogue grownUps = grownUpsLanguage(language);
  const std::string words = cw::printable(
      message.said([&](std::string_view english) { return cw::translated(grownUps, english); }));
  std::cerr << "crayonwhirligig: " << words << '\n';
#ifdef CW_WITH_SDL
  if (window) {
    const std::string_view lead = cw::translated(grownUps, cw::N_("Crayonwhirligig cannot start:"));
    cw::showErrorBox(grownUps.language.empty() ? words : std::string(lead) + "\n\n" + words);
  }
#endif
  return status;
}

#ifdef CW_WITH_SDL
// A second window on the same data disk would draw over the first one's
// AUTOSAVE: the start that finds the lock taken says so and ends. Where
// no lock can be kept the program runs without one, as it did before.
bool runsAlready(cw::RunLock& lock, const fs::path& dataDisk) {
  const auto folder = cw::runLockFolder(environmentValue);
  if (!folder) return false;
  std::string problem;
  switch (lock.take(*folder, dataDisk, problem)) {
    case cw::RunLock::Outcome::Taken: return false;
    case cw::RunLock::Outcome::Held: return true;
    case cw::RunLock::Outcome::Unavailable:
      std::cerr << "crayonwhirligig: running without a lock against a second start: "
                << cw::printable(problem) << '\n';
      return false;
  }
  return false;
}

// TRANSLATORS: FOLDER stands for the folder of the pictures, as it is.
constexpr const char* kOpenAlready = cw::N_(
    "Crayonwhirligig is open already on the pictures in FOLDER; this start ends, and the open "
    "window goes on.");

// Said on standard error, and in the box in the grown-ups' language.
int sayOpenAlready(const fs::path& dataDisk, const std::string& language) {
  const auto withFolder = [&](std::string_view text) {
    std::string words(text);
    if (const std::size_t at = words.find("FOLDER"); at != std::string::npos) {
      words.replace(at, 6, cw::printable(dataDisk.string()));
    }
    return words;
  };
  std::cerr << "crayonwhirligig: " << withFolder(kOpenAlready) << '\n';
  cw::showErrorBox(withFolder(cw::translated(grownUpsLanguage(language), kOpenAlready)));
  return kExitRunningAlready;
}
#endif

int runWindow([[maybe_unused]] const Options& o, [[maybe_unused]] const char* argv0) {
#ifdef CW_WITH_SDL
  cw::WindowOptions window;
  window.fullscreen = o.fullscreen;
  window.scale = o.scale;
  window.mute = o.mute;
  window.recordPath = o.record;
  window.allowHeadlessVideo = o.allowHeadlessVideo;
  window.keepFullscreen = o.keepFullscreen;
  window.closeButton = o.closeButton;
  window.grabKeyboard = o.grabKeyboard;
  // A child's window keeps its terminal quiet: the event log only when asked.
  std::ofstream logFile;
  if (!o.log.empty()) {
    window.eventLog = openLog(o.log, logFile);
    if (window.eventLog == nullptr) return kExitBadUsage;
  }
  const cw::StartSettings start = startSettings(o);
  // The disks first: a data disk that cannot be made is told before a
  // window opens only to close again.
  cw::Catalogue language = chooseLanguage(o);
  const Disks disks = chooseDisks(o, argv0, language.language);
  const cw::PrinterChoice printerPlace = printerChoice(o, disks);
  cw::RunLock lock;
  if (runsAlready(lock, disks.data)) return sayOpenAlready(disks.data, o.language);
  std::unique_ptr<cw::Host> host;
  try {
    host = cw::makeWindowHost(window);
  } catch (const cw::WindowError& e) {
    return failedStart(
        cw::Message(e.english, std::vector<cw::Message>(e.names.begin(), e.names.end())),
        kExitFailed, true, o.language);
  } catch (const std::runtime_error& e) {
    return failedStart(std::string(e.what()), kExitFailed, true, o.language);
  }
  // With printing off (a classroom's setting) there is no backend at all.
  const auto printer = o.printing ? cw::makePrinter(printerPlace, disks.data) : nullptr;
  cw::Machine machine(*host, makeDrive(disks));
  machine.messages = std::move(language);
  machine.speech.on = o.speak;
  writeCopiesOnSave(machine, o);
  logRefusals(machine, o);
  return cw::runProgram(machine, {}, printer.get(), start);
#else
  std::cerr << "crayonwhirligig: built without the window; run a script with --script FILE\n";
  return kExitFailed;
#endif
}

// The data disk is only read: a missing one is reported, not made.
int runExport(const Options& o) {
  const fs::path data = o.dataDisk.empty() ? picturesFolder() : fs::path(o.dataDisk);
  const cw::Colours colours{o.exportBackground, o.exportPalette};
  int status = cw::exportPictures(data, o.exportDir, colours, std::cout, std::cerr);
  if (o.exportHistory) {
    const fs::path history = fs::path(o.exportDir) / "history";
    status = std::max(status, cw::exportHistory(data, history, colours, std::cout, std::cerr));
  }
  return status;
}

int runThumbnail(const Options& o) {
  if (o.files.size() != 2) {
    throw cw::UsageError{cw::Message(
        // TRANSLATORS: --thumbnail N stays as it is.
        H_("--thumbnail N needs two files, the picture and the thumbnail to write"), {})};
  }
  return cw::writeThumbnail(o.thumbnail, o.files[0], o.files[1], std::cerr);
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// A HOME that is unset or no folder is the password database's home
// folder for everything that reads it (the settings, the Pictures folder,
// the state folder, the window's libraries); with neither, none.
void settleHome() {
  if (const auto home = cw::homeFolder(environment)) {
    if (environment("HOME") != home->string()) ::setenv("HOME", home->c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const std::vector<std::string> args(argv + 1, argv + argc);
  settleHome();
  try {
    const std::optional<std::string> home = environment("HOME");
    options = cw::parseOptions(args,
                               cw::SettingsFiles{cw::systemSettingsFiles(environment),
                                                 cw::defaultSettingsFile(environment)},
                               home ? std::optional<fs::path>(*home) : std::nullopt);
  } catch (const cw::UsageError& e) {
    // TRANSLATORS: %s is the reason the program cannot start; --help
    // stays as it is.
    return failedStart(cw::Message(H_("%s (see --help)"), {e.words}), kExitBadUsage,
                       cw::opensWindow(args));
  }
  // A locked setting is no reason not to start: the program runs with the
  // administrator's values, and says what it left out.
  if (!options.refusedWords.empty()) {
    const cw::Catalogue grownUps = grownUpsLanguage(options.language);
    for (const cw::Message& refusal : options.refusedWords) {
      std::cerr << "crayonwhirligig: " << refusal.said([&](std::string_view english) {
        return cw::translated(grownUps, english);
      }) << '\n';
    }
  }
  if (options.help) {
    const cw::Catalogue grownUps = grownUpsLanguage(options.language);
    std::cout << cw::helpText(
        [&](std::string_view english) { return cw::translated(grownUps, english); });
    return 0;
  }
  if (options.version) {
    std::cout << "crayonwhirligig " << CW_VERSION << '\n';
    return 0;
  }
  const bool window = options.exportDir.empty() && options.script.empty();
  try {
    if (options.thumbnail != 0) return runThumbnail(options);
    if (!options.exportDir.empty()) return runExport(options);
    return window ? runWindow(options, argv[0]) : runScript(options, argv[0]);
  } catch (const cw::UsageError& e) {
    return failedStart(e.words, kExitBadUsage, window, options.language);
  } catch (const StartFailure& e) {
    return failedStart(e.words, kExitFailed, window, options.language);
  } catch (const std::exception& e) {
    return failedStart(std::string(e.what()), kExitFailed, window, options.language);
  }
}
