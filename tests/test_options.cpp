// The options: the command line and the parents' settings file through one
// definition. Each bad settings line is reported with the file and its line
// and starts nothing; the command line wins over the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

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
  // A value may follow as the next argument or after an equals sign, and both forms are mixed
  // here. The two nullopt arguments mean no default settings file and no home folder.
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
  // A switch may also carry a value, and no turns it off.
  EXPECT_FALSE(parseOptions({"--mute=no"}, std::nullopt, std::nullopt).mute);
}

TEST(CommandLine, RefusesBadOptionsInItsOwnWords) {
  // The number must be the whole value, so 2x is refused and not read as 2. Nothing after the
  // equals sign counts as a missing value, the same as when the argument list ends there.
  const std::map<std::vector<std::string>, std::string> cases = {
      {{"--scale", "17"}, "--scale needs a whole number from 1 to 16, not \"17\""},
      {{"--scale=2x"}, "--scale needs a whole number from 1 to 16, not \"2x\""},
      {{"--bogus"}, "unknown option --bogus"},
      {{"picture"}, "unknown option picture"},
      {{"--script"}, "--script needs a value"},
      {{"--data-disk="}, "--data-disk needs a value"},
      {{"--mute=maybe"}, "--mute takes yes or no, not \"maybe\""},
      {{"--printer", "cups"}, "--printer needs auto, lp, lp:PRINTER or file:DIR, not \"cups\""},
  };
  for (const auto& [args, message] : cases) {
    try {
      parseOptions(args, std::nullopt, std::nullopt);
      // Reached only when parseOptions returns, which would otherwise let a wrongly accepted
      // option pass unnoticed.
      ADD_FAILURE() << "accepted " << args.front();
    } catch (const UsageError& e) {
      EXPECT_EQ(e.message, message);
    }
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

TEST_F(SettingsFile, SetsWhatAParentSetsOnce) {
  // Blanks around names and values and the carriage return are dropped, while quotes keep the
  // blanks inside them. A # starts a comment at the start of a line but is plain text in "drawings
  // #2".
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
  // The home folder is also put in after file:, but a ~ further inside a path, as in the next
  // check, stays as written.
  EXPECT_EQ(parse("printer = file:~/Prints\n").printer, "file:/home/kim/Prints");
  EXPECT_EQ(parse("data-disk = /srv/~/x\n").dataDisk, "/srv/~/x");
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

TEST_P(SettingsFileBadLine, IsReportedWithTheFileAndItsLine) {
  const BadLine& c = GetParam();
  EXPECT_EQ(refusal(c.settings),
            file().string() + ", line " + std::to_string(c.line) + ": " + c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFileBadLine,
    ::testing::Values(
        BadLine{"fullscreen = yes\ncolour = red\n", 2, "unknown setting \"colour\""},
        BadLine{"--mute = yes\n", 1, "unknown setting \"--mute\""},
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
        BadLine{"scale = 2\nmute = yes\nscale = 3\n", 3, "scale is set already, on line 1"},
        BadLine{"script = demo.script\n", 1,
                "script is given on the command line only, not in the settings"},
        BadLine{"settings = /other\n", 1,
                "settings is given on the command line only, not in the settings"},
        BadLine{"help = yes\n", 1, "help is given on the command line only, not in the settings"}));

TEST_F(SettingsFile, ABadLineIsReportedEvenWhenTheCommandLineSetsTheSame) {
  // The file's values are checked even where --scale would replace them, so a mistake does not
  // stay hidden until the option is left out.
  EXPECT_NE(refusal("scale = 99\n", {"--scale", "2"}), "");
}

TEST_F(SettingsFile, ANamedFileMustExistTheDefaultOneNeedNot) {
  const TempDir dir;
  const fs::path missing = dir / "none";
  // With no file to read, scale keeps its value for not set, which is 0.
  EXPECT_EQ(parseOptions({}, missing, kHome).scale, 0);
  try {
    parseOptions({"--settings", missing.string()}, std::nullopt, kHome);
    ADD_FAILURE() << "a missing --settings file was accepted";
  } catch (const UsageError& e) {
    EXPECT_EQ(e.message, "cannot read the settings file " + missing.string());
  }
  writeTextFile(dir / "other", "scale = 5\n");
  // A file named with --settings replaces the default file, so the result is 5 and not the 2 from
  // the fixture's file.
  EXPECT_EQ(parse("scale = 2\n", {"--settings", (dir / "other").string()}).scale, 5);
}

// The unknown setting would throw if the file were read. A script run keeps scale at 0 in spite of
// the file, and reads the same file once --settings names it.
TEST_F(SettingsFile, HelpAndScriptRunsLeaveTheDefaultFileUnread) {
  EXPECT_TRUE(parse("colour = red\n", {"--help"}).help);
  EXPECT_EQ(parse("scale = 4\n", {"--script", "s"}).scale, 0);
  EXPECT_EQ(parse("scale = 4\n", {"--script", "s", "--settings", file().string()}).scale, 4);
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
