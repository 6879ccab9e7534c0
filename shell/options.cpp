#include "shell/options.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

#include "module/printer.hpp"
#include "platform/account.hpp"
#include "platform/catalogue.hpp"
#include "platform/errors.hpp"
#include "platform/outside_text.hpp"

namespace fs = std::filesystem;

namespace cw {

namespace {

// ---- The one definition -----------------------------------------------------

// Marks a text of --help for the catalogue (tools/update-pot.sh); helpText
// translates it as it writes it.
constexpr const char* H_(const char* english) { return english; }

// What a validator refused last, in words of the catalogue whose first
// "%s" is the option's name (given by describe, which knows it): CLI11
// passes a validator's words on as English only.
struct Refusal {
  const char* english;
  std::vector<Message> parts;  // the ones after the name
};
thread_local std::optional<Refusal> refusedValue;

// The validator's answer to CLI11: the English words after the name (CLI11
// puts the name and a colon before them).
std::string refusing(const char* english, std::vector<Message> parts) {
  refusedValue = Refusal{english, parts};
  parts.insert(parts.begin(), Message(std::string("%s")));
  return Message(english, std::move(parts)).said().substr(3);
}

// TRANSLATORS: %s is an option (--data-disk) or a setting (data-disk).
constexpr const char* kNeedsAValue = H_("%s needs a value");
// TRANSLATORS: %s is what was given, such as --scael.
constexpr const char* kUnknownOption = H_("unknown option %s");

std::string nonEmpty(const std::string& value) {
  return value.empty() ? refusing(kNeedsAValue, {}) : "";
}

// TRANSLATORS: %s is the option or the setting (printer); the words
// auto, lp, lp:PRINTER and file:DIR stay as they are.
constexpr const char* kNeedsAPrinter = H_("%s needs auto, lp, lp:PRINTER or file:DIR, not %s");

// A value quoted back: escaped, as it may hold anything a file holds.
std::string inQuotes(const std::string& value) { return "\"" + printable(value) + "\""; }

std::optional<int> wholeNumber(const std::string& value) {
  int n = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (error != std::errc{} || end != value.data() + value.size()) return std::nullopt;
  return n;
}

std::string printerPlace(const std::string& value) {
  if (parsePrinterChoice(value)) return "";
  return refusing(kNeedsAPrinter, {inQuotes(value)});
}

// "needs a whole number from 1 to 16, not \"20\"" (--scale, --thumbnail).
CLI::Validator wholeNumberFrom(int low, int high) {
  const std::string range = std::to_string(low) + " to " + std::to_string(high);
  return CLI::Validator(
      [=](const std::string& value) -> std::string {
        const std::optional<int> n = wholeNumber(value);
        if (n && *n >= low && *n <= high) return "";
        // TRANSLATORS: "--scale needs a whole number from 1 to 16, not "20"".
        return refusing(H_("%s needs a whole number from %s to %s, not %s"),
                        {std::to_string(low), std::to_string(high), inQuotes(value)});
      },
      "", range);
}

// "is 0 or 1, not 3", "is 0 to 15, not \"x\"".
CLI::Validator numberFrom(int low, int high) {
  const std::string range =
      std::to_string(low) + (high == low + 1 ? " or " : " to ") + std::to_string(high);
  return CLI::Validator(
      [=](const std::string& value) -> std::string {
        const std::optional<int> n = wholeNumber(value);
        if (n && *n >= low && *n <= high) return "";
        const std::string given = n ? value : inQuotes(value);
        if (high == low + 1) {
          // TRANSLATORS: "--export-palette is 0 or 1, not 3".
          return refusing(H_("%s is %s or %s, not %s"),
                          {std::to_string(low), std::to_string(high), given});
        }
        // TRANSLATORS: "--export-background is 0 to 15, not 16".
        return refusing(H_("%s is %s to %s, not %s"),
                        {std::to_string(low), std::to_string(high), given});
      },
      "", range);
}

// The --language help names the languages built into the program (so the
// manual page, made from --help, names them too): "de, es or fr".
std::string builtInLanguages() {
  std::vector<std::string> codes;
  for (const BuiltInCatalogue& built : builtInCatalogues()) codes.emplace_back(built.language);
  std::sort(codes.begin(), codes.end());
  std::string out;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    out += (i == 0 ? "" : ", ") + codes[i];  // no "or": the sentence is translated
  }
  return out;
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
        H_("the program disk (default: the one that came with the program)"), Where::Anywhere);
  value("--data-disk", o.dataDisk, "DIR",
        H_("where pictures are saved and loaded (default: the Crayonwhirligig folder in your "
           "Pictures folder; for a script, a fresh temporary folder)"),
        Where::Anywhere);
  value("--addon-disk", o.addOnDisk, "DIR",
        H_("the add-on picture diskette (default: the one that came with the program)"),
        Where::Anywhere);
  flag("--fullscreen", o.fullscreen, H_("start in full screen (F11 switches)"), Where::Anywhere);
  app.add_option("--scale", o.scale, H_("open the window N times the screen's size (1 to 16)"))
      ->type_name("N")
      ->check(wholeNumberFrom(1, 16));
  flag("--mute", o.mute, H_("no sound"), Where::Anywhere);
  flag("--speak", o.speak,
       H_("read every word on the screen aloud in the child's language, and the name of a "
          "menu cell the star rests on (off by default; \"speak = yes\" turns it on)"),
       Where::Anywhere);
  value("--language", o.language, "LL",
        // TRANSLATORS: LIST stands for the list of the languages built in
        // ("de, es, fr"), which stays as it is.
        H_("the language of the screens: LIST, or en for English (default: the one the "
           "environment asks for, as LANGUAGE or LANG; English when there is none)"),
        Where::Anywhere);
  value("--printer", o.printer, "WHERE",
        H_("where prints go: auto (the default printer if the system has one, else PNG files in "
           "the data disk's prints folder), lp, lp:PRINTER, or file:DIR (numbered PNG "
           "files); a script run's default is the prints folder"),
        Where::Anywhere);
  app.get_option("--printer")->check(CLI::Validator(printerPlace, "", "a printer"));
  value("--export", o.exportDir, "DIR",
        H_("write every saved picture of the data disk as a PNG file into DIR, and how it was "
           "drawn as an animated GIF, and exit"),
        Where::CommandLineOnly);
  flag("--export-history", o.exportHistory,
       H_("with --export, also write the drawings that AUTOSAVE replaced (kept in the data "
          "disk's hidden .history folder) into DIR/history"),
       Where::CommandLineOnly);
  app.get_option("--export-history")->needs(app.get_option("--export"));
  app.add_option("--export-palette", o.exportPalette,
                 H_("the palette of the exported pictures: 0 (green, red, brown) or 1 (cyan, "
                    "magenta, white, the default)"))
      ->type_name("N")
      ->check(numberFrom(0, 1));
  app.add_option("--export-background", o.exportBackground,
                 H_("the background colour of the exported pictures, 0 to 15 (default 0, black)"))
      ->type_name("N")
      ->check(numberFrom(0, 15));
  flag("--png-copies", o.pngCopies,
       H_("write a PNG copy, TITLE.png, beside each saved picture for file managers and image "
          "viewers (the default; --png-copies=no or \"png-copies = no\" writes none)"),
       Where::Anywhere);
  flag("--printing", o.printing,
       H_("let the child print (the default; --printing=no: the print choice says there is no "
          "printer)"),
       Where::Anywhere);
  app.add_option("--print-delay", o.printDelay,
                 H_("the least time from one print to the next, 0 to 3600 seconds (default 0: "
                    "none); a print sooner is refused, and the child is told to wait a little"))
      ->type_name("SECONDS")
      ->check(wholeNumberFrom(0, 3600));
  flag("--keep-fullscreen", o.keepFullscreen,
       H_("start in full screen and stay there: F11 does nothing, and the window returns to "
          "full screen when the desktop takes it out"),
       Where::Anywhere);
  flag("--grab-keyboard", o.grabKeyboard,
       H_("while the window has the focus in full screen, every key goes to it, so that the "
          "desktop's own keys (Alt+Tab, the Super key) do not take a child out"),
       Where::Anywhere);
  flag("--close-button", o.closeButton,
       H_("the window's close button ends the program (the default; --close-button=no: only "
          "Ctrl+Alt+Q, a signal or logging out ends it)"),
       Where::Anywhere);
  flag("--disk-prompts", o.diskPrompts,
       H_("ask the child to insert the data disk, the program disk and the add-on diskette (the "
          "default; --disk-prompts=no: each disk is simply there)"),
       Where::Anywhere);
  app.add_option("--thumbnail", o.thumbnail,
                 H_("with two files IN OUT: write the saved picture IN as a PNG thumbnail OUT, N "
                    "pixels across (1 to 1600), and exit (what file managers run)"))
      ->type_name("N")
      ->check(wholeNumberFrom(1, 1600))
      ->configurable(false);
  app.add_option("PICTURE", o.files,
                 "a saved picture to start with on the pad, after the calibration")
      ->configurable(false);
  value("--record", o.record, "FILE", H_("write the session as a script that --script replays"),
        Where::CommandLineOnly);
  flag("--allow-headless-video", o.allowHeadlessVideo,
       H_("run even on a video driver with no real display"), Where::CommandLineOnly);
  value("--script", o.script, "FILE", H_("no window: run the program on the steps of FILE"),
        Where::CommandLineOnly);
  value("--log", o.log, "FILE",
        H_("write the event log to FILE, or to standard error for - (default: a script run's to "
           "standard error, a window's nowhere)"),
        Where::CommandLineOnly);
  value("--settings", o.settings, "FILE",
        H_("read the settings from FILE alone, instead of the system's and your own "
           "settings files"),
        Where::CommandLineOnly);
  flag("-h,--help", o.help, H_("show this help and exit"), Where::CommandLineOnly);
  flag("--version", o.version, H_("show the version and exit"), Where::CommandLineOnly);
}

// An option as a message names it: "--scale" on the command line, "scale"
// in a settings file.
enum class Naming { Option, Setting };

std::string named(const std::string& option, Naming naming) {
  return naming == Naming::Setting && option.starts_with("--") ? option.substr(2) : option;
}

// TRANSLATORS: %s is an option or a setting; "yes" and "no" are the words
// the program reads, which stay as they are.
constexpr const char* kYesOrNo = H_("%s takes yes or no, not %s");

// CLI11's messages in the program's words: "--scale needs ...", "unknown
// option --foo".
Message describe(const CLI::ParseError& e, Naming naming) {
  std::string message = e.what();
  const std::size_t colon = message.find(": ");
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr && colon != std::string::npos) {
    return Message(kUnknownOption, {message.substr(colon + 2)});
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr && colon != std::string::npos) {
    return Message(kNeedsAValue, {named(message.substr(0, colon), naming)});
  }
  if (dynamic_cast<const CLI::ValidationError*>(&e) != nullptr && colon != std::string::npos) {
    const std::string name = named(message.substr(0, colon), naming);
    if (refusedValue) {
      std::vector<Message> parts = refusedValue->parts;
      parts.insert(parts.begin(), Message(name));
      return Message(refusedValue->english, std::move(parts));
    }
    return Message(message.replace(0, colon + 2, name + " "));
  }
  // "--export-history requires --export": an option that only goes with another.
  if (const std::size_t needs = message.find(" requires ");
      dynamic_cast<const CLI::RequiresError*>(&e) != nullptr && needs != std::string::npos) {
    // TRANSLATORS: "--export-history goes only with --export".
    return Message(H_("%s goes only with %s"), {named(message.substr(0, needs), naming),
                                                named(message.substr(needs + 10), naming)});
  }
  // Only a switch's value is converted unchecked: "Could not convert: --mute = maybe".
  const std::size_t equals = message.find(" = ");
  if (dynamic_cast<const CLI::ConversionError*>(&e) != nullptr && colon != std::string::npos &&
      equals != std::string::npos && equals > colon) {
    return Message(kYesOrNo, {named(message.substr(colon + 2, equals - colon - 2), naming),
                              inQuotes(message.substr(equals + 3))});
  }
  return Message(message);
}

// The words a switch takes after "=", as CLI11 reads them.
bool isSwitchValue(std::string value) {
  std::transform(value.begin(), value.end(), value.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* word : {"yes", "no", "on", "off", "true", "false", "1", "0"}) {
    if (value == word) return true;
  }
  return false;
}

// The arguments as the program reads them, refused in its own words where
// CLI11 would guess or answer in its own: an option that is not ours, one
// given twice, a value missing (the next argument an option instead) or a
// switch given anything but yes or no. Each option with a value comes back
// as one "--name=value", so CLI11 never takes a value for an option.
std::vector<std::string> checkedArguments(const CLI::App& app, const std::vector<std::string>& args,
                                          Naming naming = Naming::Option) {
  std::vector<std::string> checked;
  std::set<std::string> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A word that is no option is a file: a picture to start with, or the
    // thumbnail's two; after "--" every word is one, whatever it starts with.
    if (arg == "--") {
      checked.insert(checked.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    if (!arg.starts_with("-")) {
      checked.push_back(arg);
      continue;
    }
    const bool isLong = arg.starts_with("--");
    const bool isShort = !isLong && arg.size() == 2 && arg[0] == '-';
    const std::size_t equals = isLong ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    const CLI::Option* option = isLong || isShort ? app.get_option_no_throw(name) : nullptr;
    if (option == nullptr) throw UsageError{Message(kUnknownOption, {name})};
    const std::string shown = "--" + option->get_lnames().front();
    // TRANSLATORS: %s is an option, such as --scale.
    if (!given.insert(shown).second) throw UsageError{Message(H_("%s is given twice"), {shown})};
    const bool hasValue = equals != std::string::npos;
    const std::string value = hasValue ? arg.substr(equals + 1) : "";
    const auto needsAValue = [&] {
      return UsageError{Message(kNeedsAValue, {named(shown, naming)})};
    };
    if (option->get_expected_min() == 0) {  // a switch
      if (hasValue && !isSwitchValue(value)) {
        throw UsageError{Message(kYesOrNo, {named(shown, naming), inQuotes(value)})};
      }
      checked.push_back(arg);
    } else if (hasValue) {
      if (value.empty()) throw needsAValue();
      checked.push_back(shown + "=" + value);
    } else {
      if (i + 1 == args.size() || args[i + 1].starts_with("--") || args[i + 1].empty()) {
        throw needsAValue();
      }
      checked.push_back(shown + "=" + args[++i]);
    }
  }
  return checked;
}

// Parses `args` (in order) with the options `app` defines; throws
// UsageError, naming the options as `naming` says. The app keeps what was
// given.
void parse(CLI::App& app, const std::vector<std::string>& args, Naming naming = Naming::Option) {
  std::vector<std::string> checked = checkedArguments(app, args, naming);
  std::reverse(checked.begin(), checked.end());  // CLI11 takes them last first
  refusedValue.reset();
  try {
    app.parse(checked);
  } catch (const CLI::ParseError& e) {
    throw UsageError{describe(e, naming)};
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

// Every "$USER" or "${USER}" of the value is the account's login name, so
// that one line in the administrator's file gives each pupil a folder of
// their own ("data-disk = /srv/class/$USER"); "$USERNAME" is no "$USER".
std::string withUser(const std::string& name, std::string value, std::optional<Message>& problem) {
  const auto identifier = [](char c) {
    return c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  };
  std::optional<std::string> user;
  for (std::size_t at = value.find('$'); at != std::string::npos; at = value.find('$', at)) {
    std::size_t length = 0;
    if (value.compare(at, 7, "${USER}") == 0) length = 7;
    if (value.compare(at, 5, "$USER") == 0 &&
        (at + 5 == value.size() || !identifier(value[at + 5]))) {
      length = 5;
    }
    if (length == 0) {  // $HOME, for withHome; any other, refused there
      ++at;
      continue;
    }
    if (!user)
      user = accountName([](const char* n) -> std::optional<std::string> {
        const char* v = std::getenv(n);
        return v == nullptr ? std::nullopt : std::optional<std::string>(v);
      });
    if (!user) {
      // TRANSLATORS: %s is a setting (data-disk); $USER stays as it is.
      problem = Message(H_("%s holds $USER, but this account has no user name"), {name});
      return value;
    }
    value.replace(at, length, *user);
    at += user->size();
  }
  return value;
}

// "~/" or "$HOME/" at the start of a value, or of a printer's folder after
// "file:", is the home folder: the shell does that on the command line, and
// a parent writes the file as they would type the option; "$USER" anywhere
// is the login name. No other "$" is read: a value holding one is refused
// (`problem` says why) rather than taken for a folder named after a
// variable.
std::string withHome(const std::string& name, const std::string& given,
                     const std::optional<fs::path>& home, std::optional<Message>& problem) {
  const std::string value = withUser(name, given, problem);
  if (problem) return value;
  for (const std::string prefix : {"", "file:"}) {
    for (const std::string mark : {"~/", "$HOME/", "${HOME}/"}) {
      if (!value.starts_with(prefix + mark)) continue;
      if (!home) {
        // TRANSLATORS: "data-disk starts with ~/, but there is no home folder
        // (HOME is not set)"; HOME stays as it is.
        problem = Message(H_("%s starts with %s, but there is no home folder (HOME is not set)"),
                          {name, mark});
        return value;
      }
      const std::string rest = value.substr(prefix.size() + mark.size());
      if (rest.find('$') != std::string::npos) break;
      return prefix + (*home / rest).string();
    }
  }
  if (value.find('$') != std::string::npos) {
    // TRANSLATORS: "data-disk = $PUPIL/x: only ..."; $HOME, ~/ and $USER stay
    // as they are.
    problem = Message(H_("%s = %s: only $HOME or ~/ at its start and $USER are read; write the "
                         "folder out in full"),
                      {name, given});
  }
  return value;
}

// TRANSLATORS: "FILE, line N: what is wrong with it"; the first %s is the
// settings file's name, the second the line's number, the third the reason.
constexpr const char* kAtLine = H_("%s, line %s: %s");

Message onLine(const std::string& where, int line, Message what) {
  return Message(kAtLine, {where, std::to_string(line), std::move(what)});
}

UsageError atLine(const std::string& where, int line, Message what) {
  return UsageError{onLine(where, line, std::move(what))};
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
      throw atLine(where, line,
                   // TRANSLATORS: NAME and VALUE may be translated; "fullscreen = yes" stays.
                   Message(H_("a setting is a line NAME = VALUE, such as: fullscreen = yes"), {}));
    }
    std::string_view value = trimmed(s.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    std::optional<Message> problem;
    std::string expanded = withHome(std::string(name), std::string(value), home, problem);
    if (problem) throw atLine(where, line, *problem);
    settings.push_back({line, std::string(name), std::move(expanded)});
  }
  return settings;
}

// The names a settings file may hold, in the order --help lists them.
std::vector<std::string> configurableNames() {
  Options ignored;
  CLI::App app;
  defineOptions(app, ignored);
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_configurable() && !option->get_lnames().empty()) {
      names.push_back(option->get_lnames().front());
    }
  }
  return names;
}

std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : words) out += (out.empty() ? "" : ", ") + word;
  return out;
}

// Checks one setting against the one definition, alone, so that a bad one
// is reported with its own line; returns it as a command-line argument.
std::string checkedArgument(const Setting& s, const std::map<std::string, int>& seen,
                            const std::string& where) {
  if (auto first = seen.find(s.name); first != seen.end()) {
    throw atLine(where, s.line,
                 // TRANSLATORS: "printing is set already, on line 2; ..."
                 Message(H_("%s is set already, on line %s; keep one of the two lines"),
                         {s.name, std::to_string(first->second)}));
  }
  Options ignored;
  CLI::App probe;
  defineOptions(probe, ignored);
  const CLI::Option* option = probe.get_option_no_throw("--" + s.name);
  if (s.name.starts_with("-") || option == nullptr) {
    throw atLine(where, s.line,
                 // TRANSLATORS: the first %s is what was written, the second the list
                 // of the settings' names, which stay as they are.
                 Message(H_("unknown setting %s; the settings are %s"),
                         {inQuotes(s.name), joined(configurableNames())}));
  }
  if (!option->get_configurable()) {
    throw atLine(where, s.line,
                 // TRANSLATORS: %s is an option's name, such as script.
                 Message(H_("%s is given on the command line only, not in the settings; take "
                            "the line out"),
                         {s.name}));
  }
  // CLI11 takes "--mute=" as a plain --mute; in a file it is a slip.
  if (s.value.empty()) throw atLine(where, s.line, Message(kNeedsAValue, {s.name}));
  const std::string argument = "--" + s.name + "=" + s.value;
  try {
    parse(probe, {argument}, Naming::Setting);
  } catch (const UsageError& e) {
    throw atLine(where, s.line, e.words);
  }
  return argument;
}

// A settings file is a few lines a parent wrote: one far larger is not one.
constexpr std::size_t kMostSettingsBytes = 64 * 1024;

// One settings file, read and checked line by line: each setting with
// the argument it stands for, and the lock lines of an administrator's file.
struct SettingsFile {
  std::string where;  // the file's name as messages give it
  bool administrators = false;
  std::vector<std::pair<Setting, std::string>> settings;
  std::vector<Setting> locks;
};

constexpr std::string_view kLock = "lock";

SettingsFile readSettingsFile(const fs::path& file, bool administrators,
                              const std::optional<fs::path>& home) {
  std::string problem;
  const auto text = readSmallTextFile(file, kMostSettingsBytes, problem);
  if (!text) {
    throw UsageError{
        // TRANSLATORS: the first %s is the file's name, the second why it
        // cannot be read ("it is a folder, not a file", or the system's words).
        Message(H_("cannot read the settings file %s: %s"), {file.string(), Message(problem, {})})};
  }
  SettingsFile read{printable(file.string()), administrators, {}, {}};
  std::map<std::string, int> seen;
  for (const Setting& s : readSettings(*text, read.where, home)) {
    if (s.name == kLock) {
      if (!administrators) {
        throw atLine(read.where, s.line,
                     // TRANSLATORS: "lock" is the setting's name, which stays as it is.
                     Message(H_("lock is read only from the administrator's settings files, "
                                "such as /etc/crayonwhirligig/settings; take the line out"),
                             {}));
      }
      read.locks.push_back(s);
      continue;
    }
    std::string argument = checkedArgument(s, seen, read.where);
    seen.emplace(s.name, s.line);
    read.settings.emplace_back(s, std::move(argument));
  }
  return read;
}

// Where a setting is locked: the file and the line.
struct Lock {
  std::string where;
  int line = 0;
};
using Locks = std::map<std::string, Lock, std::less<>>;

// "lock = close-button, printing": the settings no one but the
// administrator changes. Of several files that lock one, the one that
// counts least holds it (/etc/crayonwhirligig/settings, which no
// environment variable moves); `files` comes the most important first.
Locks locksOf(const std::vector<SettingsFile>& files) {
  const std::vector<std::string> known = configurableNames();
  Locks locks;
  for (const SettingsFile& file : files) {
    for (const Setting& s : file.locks) {
      std::istringstream names(s.value);
      bool any = false;
      for (std::string name; std::getline(names, name, ',');) {
        name = std::string(trimmed(name));
        if (name.empty()) continue;
        if (std::find(known.begin(), known.end(), name) == known.end()) {
          throw atLine(file.where, s.line,
                       // TRANSLATORS: "lock" is the setting's name; the first %s is what
                       // it names, the second the list of the settings' names.
                       Message(H_("lock names %s, which is no setting; the settings are %s"),
                               {inQuotes(name), joined(known)}));
        }
        locks.insert_or_assign(name, Lock{file.where, s.line});
        any = true;
      }
      if (!any) {
        throw atLine(file.where, s.line,
                     // TRANSLATORS: "lock = close-button, printing" stays as it is.
                     Message(H_("lock needs the settings it locks, such as: lock = "
                                "close-button, printing"),
                             {}));
      }
    }
  }
  return locks;
}

// The argument a locked setting takes: the locking file's own line, else
// the most important administrator's file that sets it; nothing leaves the
// program's default.
std::optional<std::string> lockedArgument(const std::string& name, const Lock& lock,
                                          const std::vector<SettingsFile>& files) {
  std::optional<std::string> found;
  for (const SettingsFile& file : files) {
    for (const auto& [setting, argument] : file.settings) {
      if (setting.name != name) continue;
      if (file.where == lock.where) return argument;
      if (!found) found = argument;
    }
  }
  return found;
}

// The option an argument gives ("data-disk" of "--data-disk=DIR"); empty
// for a file's name.
std::string optionName(const std::string& argument) {
  if (!argument.starts_with("--")) return "";
  return argument.substr(2, argument.find('=') - 2);
}

bool fileExists(const fs::path& file) {
  std::error_code error;
  return fs::exists(file, error);
}

std::vector<SettingsFile> administratorsFiles(const std::vector<fs::path>& leastImportantFirst,
                                              const std::optional<fs::path>& home) {
  std::vector<SettingsFile> read;
  for (auto file = leastImportantFirst.rbegin(); file != leastImportantFirst.rend(); ++file) {
    if (fileExists(*file)) read.push_back(readSettingsFile(*file, true, home));
  }
  return read;
}

// The arguments the options are read from, gathered the one that wins
// first: a setting taken once is left out after, and a try at a locked one
// is refused.
struct Merged {
  explicit Merged(Locks l) : locks(std::move(l)) {}

  void takeLocked(const std::vector<SettingsFile>& administrators) {
    for (const auto& [name, lock] : locks) {
      if (auto argument = lockedArgument(name, lock, administrators))
        arguments.push_back(*argument);
      taken.insert(name);
    }
  }

  void takeCommandLine(const std::vector<std::string>& commandLine) {
    for (auto arg = commandLine.begin(); arg != commandLine.end(); ++arg) {
      if (*arg == "--") {  // the rest are files
        arguments.insert(arguments.end(), arg, commandLine.end());
        return;
      }
      const std::string name = optionName(*arg);
      if (const auto lock = locks.find(name); lock != locks.end()) {
        // TRANSLATORS: "--printing is refused: printing is locked by FILE,
        // line 3".
        refuse(Message(H_("%s is refused: %s is locked by %s, line %s"),
                       {*arg, name, lock->second.where, std::to_string(lock->second.line)}));
        continue;
      }
      arguments.push_back(*arg);
      if (!name.empty()) taken.insert(name);
    }
  }

  // The administrator's own files are not refused: which of them holds a
  // lock is lockedArgument's to say.
  void takeFile(const SettingsFile& file) {
    for (const auto& [setting, argument] : file.settings) {
      const auto lock = locks.find(setting.name);
      if (lock != locks.end() && !file.administrators) {
        refuse(
            onLine(file.where, setting.line,
                   // TRANSLATORS: after "FILE, line N: ": "printing is refused: it is
                   // locked by FILE, line 3".
                   Message(H_("%s is refused: it is locked by %s, line %s"),
                           {setting.name, lock->second.where, std::to_string(lock->second.line)})));
      }
      if (!taken.contains(setting.name)) arguments.push_back(argument);
    }
    for (const auto& [setting, argument] : file.settings) taken.insert(setting.name);
  }

  void refuse(Message words) {
    refused.push_back(words.said());
    refusedWords.push_back(std::move(words));
  }

  Locks locks;
  std::set<std::string> taken;
  std::vector<std::string> arguments, refused;
  std::vector<Message> refusedWords;
};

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

std::string optionsHelp(const Translate& tr) {
  Options ignored;
  CLI::App app;
  defineOptions(app, ignored);
  std::string out;
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_lnames().empty()) continue;  // the picture, in the usage line
    std::string name = "  --" + option->get_lnames().front();
    // CLI11 adds a validator's own words after a colon ("N:INT in [0 - 1]");
    // the description says the range in ours.
    const std::string type = option->get_type_name();
    if (!type.empty()) name += " " + type.substr(0, type.find(':'));
    if (name.size() + 2 > kDescriptionColumn) {
      out += name + '\n';
      name.clear();
    }
    std::string description(tr(option->get_description()));
    if (option->get_lnames().front() == "language") {
      if (const std::size_t at = description.find("LIST"); at != std::string::npos) {
        description.replace(at, 4, builtInLanguages());
      }
    }
    out += wrapped(name, description);
  }
  return out;
}

// `text` as a paragraph of the help's sections: lines of at most
// kHelpWidth, each indented by two blanks, as the sections' own text is (a
// deeper indent would read as a list to the manual page's maker).
std::string paragraph(const std::string& text) {
  std::istringstream words(text);
  std::string out, word, line = " ";
  while (words >> word) {
    if (line.size() + 1 + word.size() > kHelpWidth && line.size() > 2) {
      out += line + '\n';
      line = " ";
    }
    line += ' ' + word;
  }
  return out + line + '\n';
}

// The usage line and the options' heading stay as they are in every
// language: the manual page's maker reads them.
constexpr std::string_view kUsage = "Usage: crayonwhirligig [OPTION]... [PICTURE]\n";
constexpr std::string_view kOptionsHeading = "\nOptions:\n";

constexpr std::string_view kAbout =
    H_(R"(A drawing program for young children: a flashing star steered with the
mouse, a joystick, a finger or the arrow keys, a menu of drawing tools,
stamps and pictures, and pictures saved to a folder. Given a saved
PICTURE, the program starts with it on the pad.)");

constexpr std::string_view kSettingsHelp = H_(R"(
Settings file:
  ~/.config/crayonwhirligig/settings (in $XDG_CONFIG_HOME when that is set)
  holds the options a parent sets once, one "name = value" line each, such
  as "fullscreen = yes", "scale = 3" or "data-disk = ~/Pictures/Kids" (~/ or
  $HOME/ at the start is the home folder, $USER the login name; no other $
  is read); lines starting with # are comments. A switch takes yes or no.
  The command line wins over the file (--fullscreen=no undoes "fullscreen =
  yes"). An unknown name or a bad value is reported with the file's name and
  line number, and the program does not start (exit status 2). A script run
  reads a settings file only when --settings names it.
  Before it, the administrator's files for every user of the machine are
  read: /etc/crayonwhirligig/settings, then crayonwhirligig/settings in
  each folder of $XDG_CONFIG_DIRS (default /etc/xdg/crayonwhirligig/settings);
  the user's file wins over them. A commented example of every setting is
  /usr/share/doc/crayonwhirligig/examples/settings.
  An administrator's file may lock settings, as "lock = close-button,
  printing" does: no one can change them then, neither in their own file
  nor with an option nor with --settings FILE. A try is refused with a
  message naming the lock, and the program starts with the locked values
  (a script run too). Unlocking is editing the administrator's file:
  taking the setting out of its lock line.
)");

constexpr std::string_view kControlsHelp = H_(R"(
Controls:
  Move the mouse to steer the star; the left button is the bottom (pick)
  button, the right button the top (flip to the pad and back) button.
  The arrow keys move the star one pixel at a time; on the calibration
  screens, held, they move it like a joystick (Left+Up, then Right+Down).
  Page Down is the bottom button and Page Up the top button. A gamepad's
  left stick or d-pad steers; A and X are the bottom button, B, Y and the
  shoulder buttons the top button. Any other joystick steers with its
  stick or hat switch; its buttons are the bottom and top button by turns.
  A d-pad, a hat or a digital stick moves the star slowly, then faster the
  longer it is held; a tap moves it one pixel. On a touch screen a finger
  steers and holds the bottom button; a two-finger tap is the top button.
  F11 switches full screen. Closing the window keeps the drawing.
  Ctrl+Alt+Q ends the program as closing the window does, even with
  "close-button = no".
)");

constexpr std::string_view kScriptHelp = H_(R"(
Scripts (--script FILE), the event log (--log FILE), the exit status and
the files the program reads and writes: see SCRIPTS, EXIT STATUS and FILES
in the manual page, crayonwhirligig(6).
)");

}  // namespace

Message::Message(std::string value) : text_(printable(value)) {}

Message::Message(std::string_view english, std::vector<Message> parts)
    : text_(english), lookedUp_(true), parts_(std::move(parts)) {}

std::string Message::said(const Translate& translate) const {
  if (!lookedUp_) return text_;
  std::vector<std::string> filled;
  for (const Message& part : parts_) filled.push_back(part.said(translate));
  const std::string text = translate ? std::string(translate(text_)) : text_;
  return fillIn(text, filled);
}

std::optional<fs::path> defaultSettingsFile(const Environment& env) {
  const fs::path tail = fs::path("crayonwhirligig") / "settings";
  if (auto config = env("XDG_CONFIG_HOME"); config && fs::path(*config).is_absolute()) {
    return fs::path(*config) / tail;
  }
  if (auto home = env("HOME"); home && !home->empty()) return fs::path(*home) / ".config" / tail;
  return std::nullopt;
}

std::vector<std::string> settingNames() { return configurableNames(); }

std::vector<fs::path> systemSettingsFiles(const Environment& env) {
  const fs::path tail = fs::path("crayonwhirligig") / "settings";
  std::vector<fs::path> files{fs::path("/etc") / tail};
  // $XDG_CONFIG_DIRS lists the most important folder first; relative
  // entries are ignored, as the base-directory rules say.
  std::vector<fs::path> dirs;
  std::istringstream list(env("XDG_CONFIG_DIRS").value_or(""));
  for (std::string dir; std::getline(list, dir, ':');) {
    if (fs::path(dir).is_absolute()) dirs.emplace_back(dir);
  }
  if (dirs.empty()) dirs.emplace_back("/etc/xdg");
  for (auto dir = dirs.rbegin(); dir != dirs.rend(); ++dir) files.push_back(*dir / tail);
  return files;
}

Options parseOptions(const std::vector<std::string>& args,
                     const std::optional<fs::path>& defaultSettings,
                     const std::optional<fs::path>& home) {
  return parseOptions(args, SettingsFiles{{}, defaultSettings}, home);
}

Options parseOptions(const std::vector<std::string>& args, const SettingsFiles& files,
                     const std::optional<fs::path>& home) {
  // The command line alone first: it says whether and which settings file
  // to read, and a parent asking for --help gets it even with a broken one.
  Options alone;
  CLI::App given;
  defineOptions(given, alone);
  parse(given, args);
  if (alone.help || alone.version) return alone;
  // A file manager's thumbnail needs no settings, and a broken file must not
  // leave every picture without one.
  if (alone.thumbnail != 0) return alone;
  // The administrator's files, the most important first: read for their
  // locks by every run, and for the rest unless the run reads no settings
  // (a script run without --settings) or other ones (--settings FILE).
  const std::vector<SettingsFile> administrators = administratorsFiles(files.system, home);
  // A script run (a test, a demonstration, a replay) must not save into the
  // child's folder because of the parents' settings: it reads a settings
  // file only when it is named.
  const bool scriptAlone = !alone.script.empty() && alone.settings.empty();
  std::vector<SettingsFile> layers;  // the one that wins first
  if (!alone.settings.empty()) {
    layers.push_back(readSettingsFile(alone.settings, false, home));
  } else if (!scriptAlone) {
    if (files.user && fileExists(*files.user))
      layers.push_back(readSettingsFile(*files.user, false, home));
    layers.insert(layers.end(), administrators.begin(), administrators.end());
  }
  // What is taken first wins, and is left out of what follows: the
  // locked settings, then the command line, then each file in turn.
  Merged merged(locksOf(administrators));
  merged.takeLocked(administrators);
  merged.takeCommandLine(checkedArguments(given, args));
  for (const SettingsFile& file : layers) merged.takeFile(file);
  Options options;
  CLI::App app;
  defineOptions(app, options);
  parse(app, merged.arguments);
  options.refused = std::move(merged.refused);
  options.refusedWords = std::move(merged.refusedWords);
  return options;
}

bool opensWindow(const std::vector<std::string>& args) {
  Options ignored;
  CLI::App app;
  defineOptions(app, ignored);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") break;
    if (!arg.starts_with("-")) continue;
    const std::string name = arg.substr(0, arg.find('='));
    const CLI::Option* option = app.get_option_no_throw(name);
    if (option == nullptr) continue;
    const std::string& longName = option->get_lnames().front();
    for (const char* other : {"script", "export", "help", "version"}) {
      if (longName == other) return false;
    }
    // Its value, as checkedArguments reads it: never an option.
    const bool valueFollows = i + 1 < args.size() && !args[i + 1].starts_with("--");
    if (option->get_expected_min() > 0 && name.size() == arg.size() && valueFollows) ++i;
  }
  return true;
}

std::string helpText(const Translate& translate) {
  const Translate tr = translate ? translate : [](std::string_view english) { return english; };
  std::string settings(
      // TRANSLATORS: SETTINGS stands for the list of the settings' names,
      // which stay as they are.
      tr(H_("The settings are SETTINGS; the other options are for the command line only.")));
  if (const std::size_t at = settings.find("SETTINGS"); at != std::string::npos) {
    settings.replace(at, 8, joined(configurableNames()));
  }
  return std::string(kUsage) + std::string(tr(kAbout)) + '\n' + std::string(kOptionsHeading) +
         optionsHelp(tr) + std::string(tr(kSettingsHelp)) + paragraph(settings) +
         std::string(tr(kControlsHelp)) + std::string(tr(kScriptHelp));
}

}  // namespace cw
