#pragma once
// The executable's options: one definition (with CLI11) that reads the
// command line and the parents' settings file alike, and writes --help.
//
// The settings file holds `name = value` lines for the options a parent
// sets once (full screen, scale, mute, the disks); the command line wins
// over it. Built as its own library (cw_options), outside the program, so
// that the browser build, which has no command line, needs no CLI11.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

// A text of the grown-ups' catalogue in their language: its translation, or
// the English text itself.
using Translate = std::function<std::string_view(std::string_view english)>;

// A message for a grown-up (a start that failed, a locked setting refused),
// kept as the catalogue's text and what fills its "%s" in turn, so that it
// is said in English (the event log, standard error without a language) and
// in the grown-ups' language alike. A part is a value as it is (a file's
// name, a number: escaped as printable does) or a message of its own.
class Message {
 public:
  Message(std::string value);  // NOLINT: a value is a message as it is
  // `english` is marked with H_ where it is written, or is a text the
  // catalogue may know (a reason from elsewhere): it is looked up.
  Message(std::string_view english, std::vector<Message> parts);

  std::string said(const Translate& translate = {}) const;

 private:
  std::string text_;
  bool lookedUp_ = false;
  std::vector<Message> parts_;
};

struct Options {
  std::string script;
  std::string log;
  std::string programDisk, dataDisk, addOnDisk;
  std::string settings;  // --settings FILE: read this instead of the default
  bool help = false;
  bool version = false;
  // For the window; a script run has no use for them.
  bool fullscreen = false, mute = false, allowHeadlessVideo = false;
  bool speak = false;  // the screen's words read aloud
  int scale = 0;
  std::string record;
  std::string language;  // --language LL: before the environment's (empty: the environment's)
  std::string printer;   // --printer WHERE (module/printer.hpp); empty: the default
  // --export DIR: the saved pictures as PNG files, in these colours, and nothing else.
  std::string exportDir;
  int exportPalette = 1, exportBackground = 0;
  bool exportHistory = false;  // --export-history: the drawings AUTOSAVE replaced too
  // A PNG copy beside each saved picture (png-copies = no: none).
  bool pngCopies = true;
  // A classroom's: printing off, full screen kept, the close button not
  // ending the program, no disk prompts.
  bool printing = true, keepFullscreen = false, closeButton = true, diskPrompts = true;
  bool grabKeyboard = false;  // every key to the window while it is full screen with the focus
  int printDelay = 0;         // the least seconds from one print to the next; 0: none
  // --thumbnail SIZE IN OUT: the file manager's thumbnail of a picture.
  int thumbnail = 0;
  // The words that are no options: a saved picture to start with on the
  // pad, or the thumbnail's IN and OUT.
  std::vector<std::string> files;
  // What the settings or the command line tried to change of a locked
  // setting, refused: one line each, naming the lock's file and line; in
  // English (the event log's), and as words to say in a grown-up's language.
  std::vector<std::string> refused;
  std::vector<Message> refusedWords;
};

// A bad option, a bad settings line or an unreadable settings file: the
// program reports it and starts nothing (exit status 2).
struct UsageError {
  UsageError(std::string english) : message(english), words(std::move(english)) {}
  UsageError(Message w) : message(w.said()), words(std::move(w)) {}

  std::string message;  // in English
  Message words;
};

// Reads an environment variable; nothing when it is not set.
using Environment = std::function<std::optional<std::string>(const char* name)>;

// The settings file a parent edits: $XDG_CONFIG_HOME/crayonwhirligig/settings
// when that is an absolute path, else ~/.config/crayonwhirligig/settings;
// nothing without either (no home folder).
std::optional<std::filesystem::path> defaultSettingsFile(const Environment& env);

// The administrator's settings files for every user of the machine, the
// least important first: /etc/crayonwhirligig/settings, then
// crayonwhirligig/settings in each folder of $XDG_CONFIG_DIRS (default
// /etc/xdg), the first folder last. Missing ones are skipped when read.
std::vector<std::filesystem::path> systemSettingsFiles(const Environment& env);

struct SettingsFiles {
  std::vector<std::filesystem::path> system;  // as systemSettingsFiles gives them
  std::optional<std::filesystem::path> user;  // defaultSettingsFile
};

// The options of `args` over those of the user's settings file, over
// those of the system's files (the later in `files.system` winning); with
// --settings FILE, over FILE's alone. A missing file is no error, a
// missing --settings file is. Throws UsageError.
Options parseOptions(const std::vector<std::string>& args, const SettingsFiles& files,
                     const std::optional<std::filesystem::path>& home);

// The options of `args` (without the program's name) over those of the
// settings file: --settings FILE when given, else `defaultSettings` if it
// exists. A missing default file is no error; a missing --settings file
// is. `home` expands a value's leading "~/" in the file. Throws UsageError.
Options parseOptions(const std::vector<std::string>& args,
                     const std::optional<std::filesystem::path>& defaultSettings,
                     const std::optional<std::filesystem::path>& home);

// Whether the command line asks for the window: neither --script nor
// --export nor --help nor --version is among its options. Read from the
// command line alone, and taking whatever else it holds, so that an error
// in the options or the settings can still be shown where the user of a
// window will see it.
bool opensWindow(const std::vector<std::string>& args);

// The names a settings file may hold (the options without their dashes),
// in the order --help lists them.
std::vector<std::string> settingNames();

// What --help prints: the usage, the options of the one definition, the
// settings file, the controls, the script format and the exit status; each
// text through `translate` (the catalogue of the grown-ups' language),
// English without one.
std::string helpText(const Translate& translate = {});

}  // namespace cw
