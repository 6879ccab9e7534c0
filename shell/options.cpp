#include "shell/options.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string_view>

#include "module/printer.hpp"

namespace fs = std::filesystem;

namespace cw {

namespace {

// ---- The one definition -----------------------------------------------------

std::string nonEmpty(const std::string& value) { return value.empty() ? "needs a value" : ""; }

std::string printerPlace(const std::string& value) {
  if (parsePrinterChoice(value)) return "";
  return "needs auto, lp, lp:PRINTER or file:DIR, not \"" + value + "\"";
}

std::string wholeScale(const std::string& value) {
  int scale = 0;
  std::istringstream in(value);
  if (!(in >> scale) || !in.eof() || scale < 1 || scale > 16) {
    return "needs a whole number from 1 to 16, not \"" + value + "\"";
  }
  return "";
}

// Options a parent may put in the settings file; the others (running a
// script, recording, asking for help) are for one run only.
enum class Where { Anywhere, CommandLineOnly };

void defineOptions(CLI::App& app, Options& o) {
  app.set_help_flag();  // --help is ours, so that it prints our help
  const CLI::Validator needsValue(nonEmpty, "", "non-empty");
  const auto value = [&](const char* name, std::string& into, const char* type, const char* what,
                         Where where) {
    app.add_option(name, into, what)
        ->type_name(type)
        ->check(needsValue)
        ->configurable(where == Where::Anywhere);
  };
  const auto flag = [&](const char* name, bool& into, const char* what, Where where) {
    app.add_flag(name, into, what)->configurable(where == Where::Anywhere);
  };
  value("--program-disk", o.programDisk, "DIR",
        "the program disk (default: the one that came with the program)", Where::Anywhere);
  value("--data-disk", o.dataDisk, "DIR",
        "where pictures are saved and loaded (default: the Crayonwhirligig folder in your "
        "Pictures folder; for a script, a fresh temporary folder)",
        Where::Anywhere);
  value("--addon-disk", o.addOnDisk, "DIR",
        "the add-on picture diskette (default: the one that came with the program)",
        Where::Anywhere);
  flag("--fullscreen", o.fullscreen, "start in full screen (F11 switches)", Where::Anywhere);
  app.add_option("--scale", o.scale, "open the window N times the screen's size (1 to 16)")
      ->type_name("N")
      ->check(CLI::Validator(wholeScale, "", "1 to 16"));
  flag("--mute", o.mute, "no sound", Where::Anywhere);
  value("--printer", o.printer, "WHERE",
        "where prints go: auto (the default printer if the system has one, else PNG files in "
        "a prints folder beside the data disk), lp, lp:PRINTER, or file:DIR (numbered PNG "
        "files); a script run's default is the prints folder",
        Where::Anywhere);
  app.get_option("--printer")->check(CLI::Validator(printerPlace, "", "a printer"));
  value("--export", o.exportDir, "DIR",
        "write every saved picture of the data disk as a PNG file into DIR, and exit",
        Where::CommandLineOnly);
  app.add_option("--export-palette", o.exportPalette,
                 "the palette of the exported pictures: 0 (green, red, brown) or 1 (cyan, "
                 "magenta, white, the default)")
      ->type_name("N")
      ->check(CLI::Range(0, 1));
  app.add_option("--export-background", o.exportBackground,
                 "the background colour of the exported pictures, 0 to 15 (default 0, black)")
      ->type_name("N")
      ->check(CLI::Range(0, 15));
  value("--record", o.record, "FILE", "write the session as a script that --script replays",
        Where::CommandLineOnly);
  flag("--allow-headless-video", o.allowHeadlessVideo,
       "run even on a video driver with no real display", Where::CommandLineOnly);
  value("--script", o.script, "FILE", "no window: run the program on the steps of FILE",
        Where::CommandLineOnly);
  value("--log", o.log, "FILE", "write the event log to FILE (default: standard error)",
        Where::CommandLineOnly);
  value("--settings", o.settings, "FILE",
        "read the settings from FILE instead of ~/.config/crayonwhirligig/settings",
        Where::CommandLineOnly);
  flag("-h,--help", o.help, "show this help and exit", Where::CommandLineOnly);
  flag("--version", o.version, "show the version and exit", Where::CommandLineOnly);
}

// CLI11's messages in the program's words: "--scale needs ...", "unknown
// option --foo".
std::string describe(const CLI::ParseError& e) {
  std::string message = e.what();
  const std::size_t colon = message.find(": ");
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr && colon != std::string::npos) {
    return "unknown option " + message.substr(colon + 2);
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr && colon != std::string::npos) {
    return message.substr(0, colon) + " needs a value";
  }
  if (dynamic_cast<const CLI::ValidationError*>(&e) != nullptr && colon != std::string::npos) {
    return message.replace(colon, 2, " ");
  }
  // Only a switch's value is converted unchecked: "Could not convert: --mute = maybe".
  const std::size_t equals = message.find(" = ");
  if (dynamic_cast<const CLI::ConversionError*>(&e) != nullptr && colon != std::string::npos &&
      equals != std::string::npos && equals > colon) {
    return message.substr(colon + 2, equals - colon - 2) + " takes yes or no, not \"" +
           message.substr(equals + 3) + "\"";
  }
  return message;
}

// Parses `args` (in order) with the options `app` defines; throws
// UsageError. The app keeps what was given.
void parse(CLI::App& app, std::vector<std::string> args) {
  std::reverse(args.begin(), args.end());  // CLI11 takes them last first
  try {
    app.parse(args);
  } catch (const CLI::ParseError& e) {
    throw UsageError{describe(e)};
  }
}

// ---- The settings file ------------------------------------------------------

struct Setting {
  int line = 0;
  std::string name, value;
};

std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// "~/" at the start of a value, or of a printer's folder after "file:", is
// the home folder: the shell does that on the command line, and a parent
// writes the file as they would type the option.
std::string withHome(const std::string& value, const std::optional<fs::path>& home) {
  if (!home) return value;
  for (const std::string prefix : {"", "file:"}) {
    if (value.starts_with(prefix + "~/")) {
      return prefix + (*home / value.substr(prefix.size() + 2)).string();
    }
  }
  return value;
}

// `name = value` lines; blank lines and lines starting with # are skipped.
// The value is the rest of the line, so a folder's name may hold blanks and
// #; quotes keep blanks at its ends. "~/" at its start is the home folder.
std::vector<Setting> readSettings(const std::string& text, const std::string& where,
                                  const std::optional<fs::path>& home) {
  std::vector<Setting> settings;
  std::istringstream in(text);
  std::string raw;
  for (int line = 1; std::getline(in, raw); ++line) {
    const std::string_view s = trimmed(raw);
    if (s.empty() || s.front() == '#') continue;
    const std::size_t equals = s.find('=');
    const std::string_view name = trimmed(s.substr(0, equals));
    if (equals == std::string_view::npos || name.empty()) {
      throw UsageError{where + ", line " + std::to_string(line) +
                       ": a setting is a line NAME = VALUE, such as: fullscreen = yes"};
    }
    std::string_view value = trimmed(s.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    settings.push_back({line, std::string(name), withHome(std::string(value), home)});
  }
  return settings;
}

// Checks one setting against the one definition, alone, so that a bad one
// is reported with its own line; returns it as a command-line argument.
std::string checkedArgument(const Setting& s, const std::map<std::string, int>& seen,
                            const std::string& where) {
  const std::string at = where + ", line " + std::to_string(s.line) + ": ";
  if (auto first = seen.find(s.name); first != seen.end()) {
    throw UsageError{at + s.name + " is set already, on line " + std::to_string(first->second)};
  }
  Options ignored;
  CLI::App probe;
  defineOptions(probe, ignored);
  const CLI::Option* option = probe.get_option_no_throw("--" + s.name);
  if (s.name.starts_with("-") || option == nullptr) {
    throw UsageError{at + "unknown setting \"" + s.name + "\""};
  }
  if (!option->get_configurable()) {
    throw UsageError{at + s.name + " is given on the command line only, not in the settings"};
  }
  // CLI11 takes "--mute=" as a plain --mute; in a file it is a slip.
  if (s.value.empty()) throw UsageError{at + s.name + " needs a value"};
  const std::string argument = "--" + s.name + "=" + s.value;
  try {
    parse(probe, {argument});
  } catch (const UsageError& e) {
    // The message names the option as on the command line.
    throw UsageError{at + (e.message.starts_with("--") ? e.message.substr(2) : e.message)};
  }
  return argument;
}

std::optional<std::string> readText(const fs::path& path) {
  std::error_code error;
  if (fs::is_directory(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// The settings of the file as arguments, leaving out what the command line
// (parsed into `given`) sets itself.
std::vector<std::string> settingsArguments(const fs::path& file, const CLI::App& given,
                                           const std::optional<fs::path>& home) {
  const auto text = readText(file);
  if (!text) throw UsageError{"cannot read the settings file " + file.string()};
  std::vector<std::string> arguments;
  std::map<std::string, int> seen;
  for (const Setting& s : readSettings(*text, file.string(), home)) {
    std::string argument = checkedArgument(s, seen, file.string());
    seen.emplace(s.name, s.line);
    if (given.get_option("--" + s.name)->count() == 0) arguments.push_back(std::move(argument));
  }
  return arguments;
}

// ---- Help -------------------------------------------------------------------

constexpr std::size_t kHelpWidth = 78, kDescriptionColumn = 26;

// `text` in lines of at most kHelpWidth, the first continuing `start`, every
// other one indented to kDescriptionColumn.
std::string wrapped(std::string start, const std::string& text) {
  std::istringstream words(text);
  std::string out, word, line = std::move(start);
  while (words >> word) {
    if (line.size() + 1 + word.size() > kHelpWidth && trimmed(line).size() > 0) {
      out += line + '\n';
      line = std::string(kDescriptionColumn, ' ');
    }
    if (line.size() < kDescriptionColumn) line.resize(kDescriptionColumn, ' ');
    if (line.back() != ' ') line += ' ';
    line += word;
  }
  return out + line + '\n';
}

std::string optionsHelp() {
  Options ignored;
  CLI::App app;
  defineOptions(app, ignored);
  std::string out;
  for (const CLI::Option* option : app.get_options()) {
    std::string name = "  --" + option->get_lnames().front();
    // CLI11 adds a validator's own words after a colon ("N:INT in [0 - 1]");
    // the description says the range in ours.
    const std::string type = option->get_type_name();
    if (!type.empty()) name += " " + type.substr(0, type.find(':'));
    if (name.size() + 2 > kDescriptionColumn) {
      out += name + '\n';
      name.clear();
    }
    out += wrapped(name, option->get_description());
  }
  return out;
}

constexpr std::string_view kAbout = R"(Usage: crayonwhirligig [OPTION]...
A drawing program for young children: a flashing star steered with the
mouse, a joystick, a finger or the arrow keys, a menu of drawing tools,
stamps and pictures, and pictures saved to a folder.

Options:
)";

constexpr std::string_view kSettingsHelp = R"(
Settings file:
  ~/.config/crayonwhirligig/settings (in $XDG_CONFIG_HOME when that is set)
  holds the options a parent sets once, one "name = value" line each, such
  as "fullscreen = yes", "scale = 3" or "data-disk = ~/Pictures/Kids"; lines
  starting with # are comments. A switch takes yes or no. The command line
  wins over the file (--fullscreen=no undoes "fullscreen = yes"). An unknown
  name or a bad value is reported with the file's name and line number, and
  the program does not start (exit status 2). A script run reads a settings
  file only when --settings names it.
)";

constexpr std::string_view kControlsHelp = R"(
Controls:
  Move the mouse to steer the star; the left button is the bottom (pick)
  button, the right button the top (flip to the pad and back) button.
  The arrow keys move the star one pixel at a time; on the calibration
  screens, held, they move it like a joystick (Left+Up, then Right+Down).
  Page Down is the bottom button and Page Up the top button. A gamepad's
  left stick steers, A is the bottom button and B the top button; any other
  joystick steers with its stick and its first two buttons. On a touch
  screen a finger steers and holds the bottom button; a two-finger tap is
  the top button.
  F11 switches full screen. Closing the window keeps the drawing.
)";

constexpr std::string_view kScriptHelp = R"(
Script format (one step a line, # starts a comment):
  wait MS             let the program run MS milliseconds of its virtual
                      clock (a fraction is allowed: wait 2.5)
  stick X Y           the raw joystick reading from now on
  press bottom|top    hold a button down
  release bottom|top  let it go
  click bottom|top    a press that exactly one read of the button sees
  key TEXT            type TEXT ("quoted text" may hold blanks; "" is a
                      quote)
  key <Enter>         one special key: <Enter> <Esc> <Backspace> <Tab>
                      <Left> <Right> <Up> <Down> <Home> <End> <PgUp> <PgDn>
                      <Ins> <Del> <F1>..<F10>, <Code N> (character N),
                      <Ext N> (NUL and character N)
  dump FILE           write the screen memory as a memory-image file
  png FILE            write what the screen shows as a 320x200 PNG
  quit                close the program as a closed window would
A step's time is the sum of the waits before it, counted from the start;
it happens at the program's first input at or after that time. At the
first input after the last step's time the program is closed. A malformed
script is reported with its line number and nothing runs (exit status 2).

Event log: one line per event, virtual milliseconds first:
  1234 beep | save PATH | print PATH | print-failed WHY | fatal CODE MESSAGE |
  autosave-failed CODE MESSAGE
)";

constexpr std::string_view kExitHelp = R"(
Exit status: 0 when closed, 1 after a fatal error or when the drawing could
not be kept as AUTOSAVE, 2 for bad options, a bad settings file or a
malformed script. A pad with anything on it is kept as the picture AUTOSAVE
whenever the program ends; when the data disk cannot take it, it goes to
$XDG_STATE_HOME/crayonwhirligig (else ~/.local/state/crayonwhirligig).
)";

}  // namespace

std::optional<fs::path> defaultSettingsFile(const Environment& env) {
  const fs::path tail = fs::path("crayonwhirligig") / "settings";
  if (auto config = env("XDG_CONFIG_HOME"); config && fs::path(*config).is_absolute()) {
    return fs::path(*config) / tail;
  }
  if (auto home = env("HOME"); home && !home->empty()) return fs::path(*home) / ".config" / tail;
  return std::nullopt;
}

Options parseOptions(const std::vector<std::string>& args,
                     const std::optional<fs::path>& defaultSettings,
                     const std::optional<fs::path>& home) {
  // The command line alone first: it says whether and which settings file
  // to read, and a parent asking for --help gets it even with a broken one.
  Options alone;
  CLI::App given;
  defineOptions(given, alone);
  parse(given, args);
  if (alone.help || alone.version) return alone;
  // A script run (a test, a demonstration, a replay) must not save into the
  // child's folder because of the parents' settings: it reads a settings
  // file only when it is named.
  if (!alone.script.empty() && alone.settings.empty()) return alone;
  std::optional<fs::path> file;
  if (!alone.settings.empty()) {
    file = alone.settings;
  } else if (std::error_code error; defaultSettings && fs::exists(*defaultSettings, error)) {
    file = defaultSettings;
  }
  if (!file) return alone;
  // The file's settings go first, so that what the command line gives
  // itself is left out of them and wins.
  std::vector<std::string> merged = settingsArguments(*file, given, home);
  merged.insert(merged.end(), args.begin(), args.end());
  Options options;
  CLI::App app;
  defineOptions(app, options);
  parse(app, merged);
  return options;
}

std::string helpText() {
  return std::string(kAbout) + optionsHelp() + std::string(kSettingsHelp) +
         std::string(kControlsHelp) + std::string(kScriptHelp) + std::string(kExitHelp);
}

}  // namespace cw
