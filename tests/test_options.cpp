// The options: the command line and the parents' settings file through one
// definition. Each bad settings line is reported with the file and its line
// and starts nothing; the command line wins over the file.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/catalogue.hpp"
#include "shell/options.hpp"
#include "tests/scenario.hpp"

namespace cw {
namespace {

namespace fs = std::filesystem;

// Stands in for the user's home folder, so a leading ~/ in a setting expands to the same path on
// every machine.
const fs::path kHome = "/home/kim";

// The options of a command line over a settings file holding `settings`.
class SettingsFile : public ::testing::Test {
 protected:
  // Writes the text to the fixture's file and passes that file as the default one, with args as
  // the command line. A test may call it repeatedly, since each call puts its own settings in
  // place.
  Options parse(const std::string& settings, std::vector<std::string> args = {}) {
    writeTextFile(file(), settings);
    return parseOptions(args, file(), kHome);
  }
  // The message of the UsageError that parse throws; empty when none.
  std::string refusal(const std::string& settings, std::vector<std::string> args = {}) {
    // Only UsageError is turned into text; another exception goes on to gtest and fails the test.
    // An empty result therefore means that the options were accepted.
    try {
      parse(settings, std::move(args));
    } catch (const UsageError& e) {
      return e.message;
    }
    return "";
  }
  fs::path file() const { return dir_ / "settings"; }

 private:
  // gtest builds a new fixture object for each test, so no test sees the settings of another.
  TempDir dir_;
};

TEST(CommandLine, ReadsEveryKindOfOption) {
  const Options o = parseOptions(
      {"--data-disk", "/d", "--program-disk=/p", "--addon-disk", "/a", "--fullscreen", "--scale",
       "3", "--mute", "--script", "s", "--log", "l", "--record", "r", "--allow-headless-video"},
      std::nullopt, std::nullopt);
  EXPECT_EQ(o.dataDisk, "/d");
  EXPECT_EQ(o.programDisk, "/p");
  EXPECT_EQ(o.addOnDisk, "/a");
  EXPECT_TRUE(o.fullscreen);
  EXPECT_EQ(o.scale, 3);
  EXPECT_TRUE(o.mute);
  EXPECT_EQ(o.script, "s");
  EXPECT_EQ(o.log, "l");
  EXPECT_EQ(o.record, "r");
  EXPECT_TRUE(o.allowHeadlessVideo);
  EXPECT_TRUE(parseOptions({"-h"}, std::nullopt, std::nullopt).help);
  EXPECT_FALSE(parseOptions({"--mute=no"}, std::nullopt, std::nullopt).mute);
  // A value may begin with a single dash; --data-disk=--x names a folder "--x".
  EXPECT_EQ(parseOptions({"--data-disk", "-x"}, std::nullopt, std::nullopt).dataDisk, "-x");
  EXPECT_EQ(parseOptions({"--data-disk=--x"}, std::nullopt, std::nullopt).dataDisk, "--x");
  EXPECT_EQ(parseOptions({"--export-palette", "0", "--export-background", "15"}, std::nullopt,
                         std::nullopt)
                .exportBackground,
            15);
}

// A word that is no option is a picture to open (a file manager's %f), or
// with --thumbnail the picture and the thumbnail; neither is a setting.
TEST(CommandLine, TakesPicturesBesideTheOptions) {
  const Options open =
      parseOptions({"--mute", "/home/kim/Pictures/HOUSE"}, std::nullopt, std::nullopt);
  EXPECT_EQ(open.files, std::vector<std::string>{"/home/kim/Pictures/HOUSE"});
  EXPECT_TRUE(open.pngCopies);
  const Options thumb =
      parseOptions({"--thumbnail", "128", "in", "out.png"}, std::nullopt, std::nullopt);
  EXPECT_EQ(thumb.thumbnail, 128);
  EXPECT_EQ(thumb.files, (std::vector<std::string>{"in", "out.png"}));
  EXPECT_FALSE(parseOptions({"--png-copies=no"}, std::nullopt, std::nullopt).pngCopies);
}

TEST(CommandLine, RefusesBadOptionsInItsOwnWords) {
  const std::map<std::vector<std::string>, std::string> cases = {
      {{"--scale", "17"}, "--scale needs a whole number from 1 to 16, not \"17\""},
      {{"--scale=2x"}, "--scale needs a whole number from 1 to 16, not \"2x\""},
      {{"--bogus"}, "unknown option --bogus"},
      {{"--thumbnail", "0"}, "--thumbnail needs a whole number from 1 to 1600, not \"0\""},
      {{"--script"}, "--script needs a value"},
      {{"--data-disk="}, "--data-disk needs a value"},
      {{"--mute=maybe"}, "--mute takes yes or no, not \"maybe\""},
      {{"--printer", "cups"}, "--printer needs auto, lp, lp:PRINTER or file:DIR, not \"cups\""},
      {{"--scale", "2", "--scale", "3"}, "--scale is given twice"},
      {{"--data-disk", "/a", "--data-disk=/b"}, "--data-disk is given twice"},
      {{"--mute", "--mute=no"}, "--mute is given twice"},
      {{"-h", "--help"}, "--help is given twice"},
      {{"--export-palette", "3"}, "--export-palette is 0 or 1, not 3"},
      {{"--export-palette=one"}, "--export-palette is 0 or 1, not \"one\""},
      {{"--export-background", "16"}, "--export-background is 0 to 15, not 16"},
      {{"--export-background", "-1"}, "--export-background is 0 to 15, not -1"},
      {{"--export-background"}, "--export-background needs a value"},
      // The next argument is an option, not a folder of that name.
      {{"--data-disk", "--mute"}, "--data-disk needs a value"},
      {{"--fullscreen=2"}, "--fullscreen takes yes or no, not \"2\""},
      {{"-x"}, "unknown option -x"},
      {{"-h=1"}, "unknown option -h=1"},
      {{"--log\x1b[2J"}, "unknown option --log\\x1B[2J"},
  };
  for (const auto& [args, message] : cases) {
    try {
      parseOptions(args, std::nullopt, std::nullopt);
      ADD_FAILURE() << "accepted " << args.front();
    } catch (const UsageError& e) {
      EXPECT_EQ(e.message, message);
    }
  }
}

// Each number option with a range takes both its ends and refuses the
// numbers just outside them.
TEST(CommandLine, EveryNumberOptionTakesBothEndsOfItsRange) {
  const struct {
    const char* option;
    int low, high;
    int Options::*value;
  } cases[] = {
      {"--scale", 1, 16, &Options::scale},
      {"--thumbnail", 1, 1600, &Options::thumbnail},
      {"--export-palette", 0, 1, &Options::exportPalette},
      {"--export-background", 0, 15, &Options::exportBackground},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    for (const int n : {c.low, c.high}) {
      EXPECT_EQ(parseOptions({c.option, std::to_string(n)}, std::nullopt, std::nullopt).*c.value,
                n);
    }
    for (const int n : {c.low - 1, c.high + 1}) {
      EXPECT_THROW(parseOptions({c.option, std::to_string(n)}, std::nullopt, std::nullopt),
                   UsageError)
          << n;
    }
  }
}

// Decides whether an error that stops the program is also shown in a
// message box: only a window run has no terminal to show it. Read from the
// command line alone, so that it holds even when the rest is wrong.
TEST(CommandLine, SaysWhetherItOpensTheWindowWhateverElseItHolds) {
  const std::map<std::vector<std::string>, bool> cases = {
      {{}, true},
      {{"--fullscreen", "--scale", "9"}, true},
      {{"--scale", "2", "--scale", "3", "--bogus"}, true},
      {{"--export-palette", "1"}, true},
      {{"--data-disk", "--script", "s"}, false},  // an option is never a value
      {{"--data-disk", "-s", "--mute"}, true},
      {{"--settings=/x", "--record", "r"}, true},
      {{"--script", "s"}, false},
      {{"--script=s", "--bogus"}, false},
      {{"--mute", "--export", "out"}, false},
      {{"--export=out", "--export-palette", "7"}, false},
      {{"-h"}, false},
      {{"--help"}, false},
      {{"--version"}, false},
      {{"--", "--script"}, true},
  };
  for (const auto& [args, window] : cases) {
    std::string line;
    for (const std::string& a : args) line += a + " ";
    EXPECT_EQ(opensWindow(args), window) << line;
  }
}

TEST(DefaultSettingsFile, FollowsTheDesktopsConfigFolder) {
  struct Case {
    std::optional<std::string> config, home;
    std::optional<fs::path> file;
  };
  // An unset, empty or relative XDG_CONFIG_HOME falls back to .config under HOME. An absolute one
  // is enough without HOME, and with neither usable there is no default file.
  const Case cases[] = {
      {"/cfg", "/home/kim", "/cfg/crayonwhirligig/settings"},
      {std::nullopt, "/home/kim", "/home/kim/.config/crayonwhirligig/settings"},
      {"", "/home/kim", "/home/kim/.config/crayonwhirligig/settings"},
      {"relative/cfg", "/home/kim", "/home/kim/.config/crayonwhirligig/settings"},
      {"/cfg", std::nullopt, "/cfg/crayonwhirligig/settings"},
      {std::nullopt, std::nullopt, std::nullopt},
      {std::nullopt, "", std::nullopt},
  };
  for (const Case& c : cases) {
    // The lookup is passed in as a function, so the cases do not depend on the environment the
    // tests run in.
    const Environment env = [&](const char* name) -> std::optional<std::string> {
      return std::string(name) == "XDG_CONFIG_HOME" ? c.config
             : std::string(name) == "HOME"          ? c.home
                                                    : std::nullopt;
    };
    EXPECT_EQ(defaultSettingsFile(env), c.file)
        << c.config.value_or("(unset)") << " " << c.home.value_or("(unset)");
  }
}

TEST(SystemSettingsFiles, FollowTheDesktopsConfigFolders) {
  struct Case {
    std::optional<std::string> dirs;
    std::vector<fs::path> files;
  };
  const fs::path etc = "/etc/crayonwhirligig/settings";
  const Case cases[] = {
      {std::nullopt, {etc, "/etc/xdg/crayonwhirligig/settings"}},
      {"", {etc, "/etc/xdg/crayonwhirligig/settings"}},
      {"/a:/b", {etc, "/b/crayonwhirligig/settings", "/a/crayonwhirligig/settings"}},
      {"relative:/a:", {etc, "/a/crayonwhirligig/settings"}},
  };
  for (const Case& c : cases) {
    const Environment env = [&](const char* name) -> std::optional<std::string> {
      return std::string(name) == "XDG_CONFIG_DIRS" ? c.dirs : std::nullopt;
    };
    EXPECT_EQ(systemSettingsFiles(env), c.files) << c.dirs.value_or("(unset)");
  }
}

// A school's machine: the administrator's files, the user's, the command
// line, each winning over the ones before it.
TEST(SystemSettingsFiles, AreReadBeforeTheUsersOwn) {
  const TempDir dir;
  const fs::path etc = dir / "etc", xdg = dir / "xdg", user = dir / "user";
  writeTextFile(etc, "scale = 2\nmute = yes\nprinting = no\n");
  writeTextFile(xdg, "scale = 3\nkeep-fullscreen = yes\n");
  writeTextFile(user, "scale = 4\n");
  const SettingsFiles all{{etc, xdg}, user};
  const Options o = parseOptions({}, all, kHome);
  EXPECT_EQ(o.scale, 4);
  EXPECT_TRUE(o.mute);
  EXPECT_FALSE(o.printing);
  EXPECT_TRUE(o.keepFullscreen);
  EXPECT_EQ(parseOptions({}, SettingsFiles{{etc, xdg}, dir / "none"}, kHome).scale, 3);
  EXPECT_EQ(parseOptions({"--scale", "5"}, all, kHome).scale, 5);
  EXPECT_TRUE(parseOptions({"--printing"}, all, kHome).printing);
  // --settings FILE is the one file read; a script run reads none unasked.
  const Options named = parseOptions({"--settings", user.string()}, all, kHome);
  EXPECT_EQ(named.scale, 4);
  EXPECT_FALSE(named.mute);
  EXPECT_TRUE(parseOptions({"--script", "s"}, all, kHome).printing);
  // A name in two files is no slip; a bad line in the system's file is
  // reported with that file.
  writeTextFile(xdg, "scale = 3\nprinting = perhaps\n");
  try {
    parseOptions({}, all, kHome);
    ADD_FAILURE() << "a bad system setting was accepted";
  } catch (const UsageError& e) {
    EXPECT_EQ(e.message, xdg.string() + ", line 2: printing takes yes or no, not \"perhaps\"");
  }
}

// --help (and the manual page made from it) names the languages the
// program has, every one and no other.
TEST(HelpText, NamesEveryLanguageBuiltIn) {
  std::string help;
  for (std::istringstream words(helpText()); words;) {  // one blank between words
    std::string word;
    if (words >> word) help += (help.empty() ? "" : " ") + word;
  }
  const std::string before = "the language of the screens: ", after = ", or en for English";
  const std::size_t from = help.find(before);
  ASSERT_NE(from, std::string::npos) << help;
  const std::size_t to = help.find(after, from);
  ASSERT_NE(to, std::string::npos) << help;
  std::string list = help.substr(from + before.size(), to - from - before.size());
  for (const std::string separator : {", ", " or "}) {
    for (std::size_t at; (at = list.find(separator)) != std::string::npos;) {
      list.replace(at, separator.size(), " ");
    }
  }
  std::set<std::string> named;
  for (std::istringstream codes(list); codes;) {
    std::string code;
    if (codes >> code) named.insert(code);
  }
  std::set<std::string> built;
  for (const BuiltInCatalogue& c : builtInCatalogues()) built.insert(c.language);
  EXPECT_EQ(named, built) << list;
  EXPECT_FALSE(built.empty());
}

// The example shipped for administrators shows every setting, and every
// line of it, its # taken off, is one the program takes.
TEST(SettingsExample, ShowsEverySettingAndEachIsGood) {
  const auto bytes = readFileBytes(fs::path(CW_SOURCE_DIR) / "desktop" / "settings.example");
  const std::string text(bytes.begin(), bytes.end());
  ASSERT_FALSE(text.empty());
  std::istringstream lines(text);
  std::string uncommented;
  std::map<std::string, int> shown;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find(" = ");
    if (!line.starts_with("#") || line.starts_with("# ") || equals == std::string::npos) continue;
    ++shown[line.substr(1, equals - 1)];
    uncommented += line.substr(1) + "\n";
  }
  for (const std::string& name : settingNames()) EXPECT_EQ(shown[name], 1) << name;
  EXPECT_EQ(shown["lock"], 1) << "the administrator's lock line";
  EXPECT_EQ(shown.size(), settingNames().size() + 1);
  // As an administrator's file, which alone may hold the lock.
  const TempDir dir;
  writeTextFile(dir / "settings", uncommented);
  EXPECT_NO_THROW(parseOptions({}, SettingsFiles{{dir / "settings"}, std::nullopt}, kHome));
}

// The settings the README and the manual page list are the program's own,
// each once; the manual page's list is one paragraph, not broken into a
// list by a stray request.
TEST(SettingsDocumented, TheReadmeAndTheManualPageListTheProgramsSettings) {
  std::vector<std::string> own = settingNames();
  std::sort(own.begin(), own.end());
  // The names in `text` between `from` and `to`, as `mark` brackets them.
  const auto listed = [](const std::string& text, const std::string& from, const std::string& to,
                         const std::string& mark) {
    const std::size_t start = text.find(from);
    const std::size_t end = text.find(to, start);
    EXPECT_NE(start, std::string::npos) << from;
    EXPECT_NE(end, std::string::npos) << to;
    std::vector<std::string> names;
    if (start == std::string::npos || end == std::string::npos) return names;
    const std::string list = text.substr(start + from.size(), end - start - from.size());
    EXPECT_EQ(list.find("\n."), std::string::npos) << "a request inside the list:\n" << list;
    for (std::size_t at = 0; (at = list.find_first_not_of(" ,\n", at)) != std::string::npos;) {
      if (list.compare(at, 4, "and ") == 0) {
        at += 4;
        continue;
      }
      std::size_t next = list.find_first_of(mark.empty() ? ",; \n" : mark, at + mark.size());
      const std::size_t begin = at + mark.size();
      names.push_back(list.substr(begin, next - begin));
      at = next + mark.size();
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto readme = readFileBytes(fs::path(CW_SOURCE_DIR) / "README.md");
  EXPECT_EQ(listed({readme.begin(), readme.end()}, "The settings are ", ";", "`"), own);
  // The page as installed, its roff source: "print\-delay".
  std::string page;
  if (FILE* unzip = ::popen(("gzip -dc '" + std::string(CW_MANUAL_PAGE) + "'").c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, unzip)) > 0;)
      page.append(buffer, n);
    EXPECT_EQ(::pclose(unzip), 0);
  }
  for (std::size_t at; (at = page.find("\\-")) != std::string::npos;) page.erase(at, 1);
  EXPECT_EQ(listed(page, "The settings are ", ";", ""), own);
}

TEST_F(SettingsFile, SetsWhatAParentSetsOnce) {
  const Options o = parse(
      "# the classroom's computer\n"
      "\n"
      "fullscreen = yes\n"
      "  scale=4  \r\n"
      "mute = on\n"
      "data-disk = ~/Pictures/Kim's drawings #2\n"
      "program-disk = \" /srv/disk \"\n"
      "addon-disk = /srv/addon\n"
      "printer = lp:Room 4\n");
  EXPECT_TRUE(o.fullscreen);
  EXPECT_EQ(o.scale, 4);
  EXPECT_TRUE(o.mute);
  EXPECT_EQ(o.dataDisk, "/home/kim/Pictures/Kim's drawings #2");
  EXPECT_EQ(o.programDisk, " /srv/disk ");
  EXPECT_EQ(o.addOnDisk, "/srv/addon");
  EXPECT_EQ(o.printer, "lp:Room 4");
  EXPECT_FALSE(parse("fullscreen = no\nmute = false\n").fullscreen);
  EXPECT_EQ(parse("printer = file:~/Prints\n").printer, "file:/home/kim/Prints");
  EXPECT_EQ(parse("data-disk = /srv/~/x\n").dataDisk, "/srv/~/x");
  EXPECT_EQ(parse("data-disk = $HOME/Pictures/Kids\n").dataDisk, "/home/kim/Pictures/Kids");
  EXPECT_EQ(parse("data-disk = ${HOME}/Kids\n").dataDisk, "/home/kim/Kids");
  EXPECT_EQ(parse("printer = file:$HOME/Prints\n").printer, "file:/home/kim/Prints");
}

// One line in the administrator's file gives every pupil a folder of their
// own: the login name, whatever USER says.
TEST_F(SettingsFile, UserIsTheLoginNameAnywhereInTheValue) {
  const passwd* own = ::getpwuid(::getuid());
  if (own == nullptr) GTEST_SKIP() << "this account is not in the password database";
  const std::string user = own->pw_name;
  const struct {
    const char* line;
    std::string dataDisk;
  } cases[] = {
      {"data-disk = /srv/class/$USER\n", "/srv/class/" + user},
      {"data-disk = /srv/class/${USER}/pictures\n", "/srv/class/" + user + "/pictures"},
      {"data-disk = ~/$USER\n", "/home/kim/" + user},
      {"data-disk = $HOME/${USER}-$USER\n", "/home/kim/" + user + "-" + user},
      {"data-disk = /srv/$USER.class\n", "/srv/" + user + ".class"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(parse(c.line).dataDisk, c.dataDisk);
  }
  EXPECT_EQ(parse("printer = file:/srv/prints/$USER\n").printer, "file:/srv/prints/" + user);
}

// As an editor on another system saves it: a byte-order mark first.
TEST_F(SettingsFile, AByteOrderMarkBeforeTheFirstSettingIsNoPartOfIt) {
  const Options o = parse(
      "\xEF\xBB\xBF"
      "fullscreen = yes\r\nscale = 2\r\n");
  EXPECT_TRUE(o.fullscreen);
  EXPECT_EQ(o.scale, 2);
}

TEST_F(SettingsFile, TheCommandLineWins) {
  // The two sources are merged setting by setting: the command line replaces three of the values
  // and the fourth comes through from the file.
  const std::string settings = "fullscreen = yes\nscale = 3\ndata-disk = /file\nmute = yes\n";
  const Options o = parse(settings, {"--scale", "2", "--fullscreen=no", "--data-disk=/line"});
  EXPECT_FALSE(o.fullscreen);
  EXPECT_EQ(o.scale, 2);
  EXPECT_EQ(o.dataDisk, "/line");
  EXPECT_TRUE(o.mute);  // not on the command line: the file's
}

// One faulty settings text, the line number to be reported, and the message that follows the file
// and line.
struct BadLine {
  const char* settings;
  int line;
  const char* message;
};
// gtest finds this function by argument lookup and uses it to show a failing case; without it the
// parameter would be printed as raw bytes.
void PrintTo(const BadLine& c, std::ostream* os) { *os << ::testing::PrintToString(c.settings); }

// SettingsFile already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SettingsFileBadLine : public SettingsFile, public ::testing::WithParamInterface<BadLine> {};

// A refusal that lists the settings lists them all, as the one definition
// has them: "<the settings>" in an expected message stands for that list.
std::string withSettingsListed(std::string message) {
  std::string names;
  for (const std::string& name : settingNames()) names += (names.empty() ? "" : ", ") + name;
  const std::string marker = "<the settings>";
  if (const std::size_t at = message.find(marker); at != std::string::npos) {
    message.replace(at, marker.size(), names);
  }
  return message;
}

TEST_P(SettingsFileBadLine, IsReportedWithTheFileAndItsLine) {
  const BadLine& c = GetParam();
  EXPECT_EQ(refusal(c.settings), file().string() + ", line " + std::to_string(c.line) + ": " +
                                     withSettingsListed(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFileBadLine,
    ::testing::Values(
        BadLine{"fullscreen = yes\ncolour = red\n", 2,
                "unknown setting \"colour\"; the settings are <the settings>"},
        BadLine{"--mute = yes\n", 1, "unknown setting \"--mute\"; the settings are <the settings>"},
        BadLine{"# a comment\n\nscale = 20\n", 3,
                "scale needs a whole number from 1 to 16, not \"20\""},
        BadLine{"scale = three\n", 1, "scale needs a whole number from 1 to 16, not \"three\""},
        BadLine{"mute = maybe\n", 1, "mute takes yes or no, not \"maybe\""},
        BadLine{"printer = file:\n", 1,
                "printer needs auto, lp, lp:PRINTER or file:DIR, not \"file:\""},
        BadLine{"mute =\n", 1, "mute needs a value"},
        BadLine{"data-disk = \"\"\n", 1, "data-disk needs a value"},
        BadLine{"fullscreen\n", 1, "a setting is a line NAME = VALUE, such as: fullscreen = yes"},
        BadLine{"= 3\n", 1, "a setting is a line NAME = VALUE, such as: fullscreen = yes"},
        BadLine{"scale = 2\nmute = yes\nscale = 3\n", 3,
                "scale is set already, on line 1; keep one of the two lines"},
        BadLine{"script = demo.script\n", 1,
                "script is given on the command line only, not in the settings; take the line out"},
        BadLine{
            "settings = /other\n", 1,
            "settings is given on the command line only, not in the settings; take the line out"},
        BadLine{"help = yes\n", 1,
                "help is given on the command line only, not in the settings; take the line out"},
        BadLine{"thumbnail = 128\n", 1,
                "thumbnail is given on the command line only, not in the settings; take the line "
                "out"},
        // No folder is made named after a variable.
        BadLine{"data-disk = $XDG_PICTURES_DIR/Kids\n", 1,
                "data-disk = $XDG_PICTURES_DIR/Kids: only $HOME or ~/ at its start and $USER are "
                "read; write the folder out in full"},
        BadLine{"data-disk = /srv/class/$USERNAME\n", 1,
                "data-disk = /srv/class/$USERNAME: only $HOME or ~/ at its start and $USER are "
                "read; write the folder out in full"},
        BadLine{"data-disk = /srv/$USER/$HOME\n", 1,
                "data-disk = /srv/$USER/$HOME: only $HOME or ~/ at its start and $USER are read; "
                "write the folder out in full"},
        BadLine{"data-disk = $HOMEWORK\n", 1,
                "data-disk = $HOMEWORK: only $HOME or ~/ at its start and $USER are read; write "
                "the folder out in full"},
        // What a line holds is quoted back escaped, never sent to the terminal.
        BadLine{"scale = \x1b[31mred\n", 1,
                "scale needs a whole number from 1 to 16, not \"\\x1B[31mred\""},
        BadLine{"full\xE2\x80\x8Bscreen = yes\n", 1,
                "unknown setting \"full\\u{200B}screen\"; the settings are <the settings>"},
        BadLine{"fullscreen = yes\n\xEF\xBB\xBFmute = yes\n", 2,
                "unknown setting \"\\u{FEFF}mute\"; the settings are <the settings>"},
        BadLine{"fullscreen = 2\n", 1, "fullscreen takes yes or no, not \"2\""},
        BadLine{"x\x1b[2J = $PICS\n", 1,
                "x\\x1B[2J = $PICS: only $HOME or ~/ at its start and $USER are read; write the "
                "folder out in full"},
        BadLine{"export-palette = 3\n", 1, "export-palette is 0 or 1, not 3"}));

// A locked setting keeps the administrator's value whoever tries to change
// it, and each try is named with the lock's file and line; the other
// settings layer as ever.
TEST(LockedSettings, HoldAgainstTheUsersFileTheCommandLineAndANamedFile) {
  const TempDir dir;
  const fs::path etc = dir / "etc", xdg = dir / "xdg", user = dir / "user", own = dir / "own";
  writeTextFile(etc,
                "close-button = no\nprinting = no\nlock = close-button, printing,keep-fullscreen\n"
                "data-disk = /srv/class\nlock = data-disk\n");
  writeTextFile(xdg, "keep-fullscreen = yes\nmute = yes\n");
  writeTextFile(user, "close-button = yes\nscale = 4\n");
  writeTextFile(own, "printing = yes\ndata-disk = /tmp/mine\nmute = no\n");
  const SettingsFiles all{{etc, xdg}, user};
  const std::string line3 = " is locked by " + etc.string() + ", line 3";
  const std::string line5 = " is locked by " + etc.string() + ", line 5";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> refused;
  } cases[] = {
      {"the user's file", {}, {user.string() + ", line 1: close-button is refused: it" + line3}},
      {"options",
       {"--close-button=yes", "--data-disk", "/tmp/mine", "--keep-fullscreen=no"},
       {"--close-button=yes is refused: close-button" + line3,
        "--data-disk=/tmp/mine is refused: data-disk" + line5,
        "--keep-fullscreen=no is refused: keep-fullscreen" + line3,
        user.string() + ", line 1: close-button is refused: it" + line3}},
      {"--settings FILE",
       {"--settings", own.string()},
       {own.string() + ", line 1: printing is refused: it" + line3,
        own.string() + ", line 2: data-disk is refused: it" + line5}},
      {"a script run",
       {"--script", "s", "--printing"},
       {"--printing is refused: printing" + line3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Options o = parseOptions(c.args, all, kHome);
    EXPECT_FALSE(o.closeButton);
    EXPECT_FALSE(o.printing);
    // Locked where it is not set: the more important file gives the value.
    EXPECT_TRUE(o.keepFullscreen);
    EXPECT_EQ(o.dataDisk, "/srv/class");
    EXPECT_EQ(o.refused, c.refused);
  }
  // What is not locked is as ever: the user's scale, the named file's mute.
  EXPECT_EQ(parseOptions({}, all, kHome).scale, 4);
  EXPECT_TRUE(parseOptions({}, all, kHome).mute);
  EXPECT_FALSE(parseOptions({"--settings", own.string()}, all, kHome).mute);
  // A more important administrator's file cannot undo a lock of
  // /etc/crayonwhirligig/settings either: $XDG_CONFIG_DIRS is the user's to set.
  writeTextFile(xdg, "close-button = yes\n");
  EXPECT_FALSE(parseOptions({}, SettingsFiles{{etc, xdg}, std::nullopt}, kHome).closeButton);
}

TEST(LockedSettings, ABadLockIsReportedWithItsFileAndLine) {
  const TempDir dir;
  const fs::path etc = dir / "etc", user = dir / "user";
  const struct {
    std::string system, user, message;
  } cases[] = {
      {"lock = close-buton\n", "",
       etc.string() +
           ", line 1: lock names \"close-buton\", which is no setting; the settings are <the "
           "settings>"},
      {"\nlock = , \n", "",
       etc.string() + ", line 2: lock needs the settings it locks, such as: lock = close-button, "
                      "printing"},
      {"lock = script\n", "",
       etc.string() + ", line 1: lock names \"script\", which is no setting; the settings are "
                      "<the settings>"},
      {"", "scale = 2\nlock = scale\n",
       user.string() + ", line 2: lock is read only from the administrator's settings files, "
                       "such as /etc/crayonwhirligig/settings; take the line out"},
  };
  for (const auto& c : cases) {
    writeTextFile(etc, c.system);
    writeTextFile(user, c.user);
    try {
      parseOptions({}, SettingsFiles{{etc}, user}, kHome);
      ADD_FAILURE() << "accepted: " << c.system << c.user;
    } catch (const UsageError& e) {
      EXPECT_EQ(e.message, withSettingsListed(c.message));
    }
  }
}

TEST_F(SettingsFile, ABadLineIsReportedEvenWhenTheCommandLineSetsTheSame) {
  // The file's values are checked even where --scale would replace them, so a mistake does not
  // stay hidden until the option is left out.
  EXPECT_NE(refusal("scale = 99\n", {"--scale", "2"}), "");
}

TEST_F(SettingsFile, ANamedFileMustExistTheDefaultOneNeedNot) {
  const TempDir dir;
  const fs::path missing = dir / "none";
  EXPECT_EQ(parseOptions({}, missing, kHome).scale, 0);
  try {
    parseOptions({"--settings", missing.string()}, std::nullopt, kHome);
    ADD_FAILURE() << "a missing --settings file was accepted";
  } catch (const UsageError& e) {
    EXPECT_EQ(e.message,
              "cannot read the settings file " + missing.string() + ": No such file or directory");
  }
  writeTextFile(dir / "other", "scale = 5\n");
  EXPECT_EQ(parse("scale = 2\n", {"--settings", (dir / "other").string()}).scale, 5);
}

TEST_F(SettingsFile, HelpAndScriptRunsLeaveTheDefaultFileUnread) {
  EXPECT_TRUE(parse("colour = red\n", {"--help"}).help);
  EXPECT_EQ(parse("scale = 4\n", {"--script", "s"}).scale, 0);
  EXPECT_EQ(parse("scale = 4\n", {"--script", "s", "--settings", file().string()}).scale, 4);
  EXPECT_EQ(parse("colour = red\n", {"--thumbnail", "128", "in", "out"}).thumbnail, 128);
}

TEST(SettingsFileInTheBinary, ABadLineStartsNothing) {
  const TempDir dir;
  writeTextFile(dir / "settings", "data-disk = " + (dir / "pictures").string() + "\nscale = 0\n");
  writeTextFile(dir / "shot.script", "wait 4000\npng shot.png\n");
  const ProcessResult r = runBinary(
      {"--settings", (dir / "settings").string(), "--script", (dir / "shot.script").string()},
      dir.path());
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.standardError.find((dir / "settings").string() +
                                 ", line 2: scale needs a whole number from 1 to 16"),
            std::string::npos)
      << r.standardError;
  EXPECT_FALSE(fs::exists(dir / "shot.png"));
  EXPECT_FALSE(fs::exists(dir / "pictures"));
}

// Read as every other reader of the program reads: a plain file of a few
// lines, or a clear refusal; neither a device without end nor a FIFO that
// nobody writes keeps the program from answering.
TEST(SettingsFileInTheBinary, OnlyAPlainFileOfAFewLinesIsRead) {
  const TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  writeTextFile(dir / "large", std::string(100 * 1024, '#'));
  writeTextFile(dir / "quit.script", "quit\n");
  const struct {
    fs::path settings;
    std::string problem;
  } cases[] = {
      {"/dev/zero", "it is not a plain file"},
      {dir / "fifo", "it is not a plain file"},
      {dir / "large", "it is larger than 64 KB, more than such a file holds"},
      {dir.path(), "it is a folder, not a file"},
  };
  for (const auto& c : cases) {
    const ProcessResult r =
        runBinary({"--settings", c.settings.string(), "--script", (dir / "quit.script").string()});
    EXPECT_EQ(r.exitCode, 2) << c.settings;
    EXPECT_NE(r.standardError.find("cannot read the settings file " + c.settings.string() + ": " +
                                   c.problem),
              std::string::npos)
        << r.standardError;
  }
}

// A window run also shows such errors in a message box (checked under
// Xvfb by the window test); where there is no display at all, the run ends
// at once, as before, with the same words and status.
TEST(SettingsFileInTheBinary, AWindowRunWithoutADisplayEndsAtOnceWithTheMessage) {
  const TempDir dir;
  writeTextFile(dir / "settings", "scael = 3\n");
  writeTextFile(dir / "file", "");
  BinaryRun run;
  run.timeoutSeconds = 20;
  // No display of any kind: without XDG_RUNTIME_DIR not even a Wayland
  // desktop's default socket is found.
  run.environment = {{"DISPLAY", std::nullopt},
                     {"WAYLAND_DISPLAY", std::nullopt},
                     {"XDG_RUNTIME_DIR", std::nullopt},
                     {"XDG_CONFIG_HOME", dir.path().string()}};
  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"--settings", (dir / "settings").string()},
       2,
       "crayonwhirligig: " + (dir / "settings").string() +
           ", line 1: unknown setting \"scael\"; the settings are <the settings> (see --help)\n"},
      {{"--data-disk", (dir / "file" / "pictures").string()},
       1,
       "crayonwhirligig: cannot make the folder " + (dir / "file" / "pictures").string() +
           ": Not a directory\n"},
  };
  for (const auto& c : cases) {
    const ProcessResult r = runBinary(c.args, run);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, c.status);
    EXPECT_EQ(r.standardError, withSettingsListed(c.message));
  }
}

TEST(SettingsFileWithoutAHome, AHomeFolderInAValueIsRefused) {
  const TempDir dir;
  writeTextFile(dir / "settings", "data-disk = $HOME/Kids\n");
  try {
    parseOptions({"--settings", (dir / "settings").string()}, std::nullopt, std::nullopt);
    ADD_FAILURE() << "accepted";
  } catch (const UsageError& e) {
    EXPECT_EQ(e.message, (dir / "settings").string() +
                             ", line 1: data-disk starts with $HOME/, but there is no home "
                             "folder (HOME is not set)");
  }
}

// The counterpart with a good file: the folder does not exist beforehand, and the run has to
// create it where the settings say.
TEST(SettingsFileInTheBinary, ItsDataDiskIsUsed) {
  const TempDir dir;
  writeTextFile(dir / "settings", "data-disk = " + (dir / "pictures").string() + "\n");
  writeTextFile(dir / "quit.script", "quit\n");
  const ProcessResult r = runBinary(
      {"--settings", (dir / "settings").string(), "--script", (dir / "quit.script").string()});
  EXPECT_EQ(r.exitCode, 0) << r.standardError;
  EXPECT_TRUE(fs::is_directory(dir / "pictures"));
}

}  // namespace
}  // namespace cw
