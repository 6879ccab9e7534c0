/*
 * Checks the scripted host from its text to its effects: scripts are parsed into steps, formatted
 * back, then played against a machine by asking for input at chosen virtual times. Time moves only
 * through the times the tests pass to the input calls, so those calls must come in rising order
 * and each one first applies the steps that have fallen due. The host and the machine share the
 * screen and the colours, which dump and png steps write out during such a call. The later tests
 * run a whole scenario in this process, and then the built program itself, judged by its exit
 * status and its output.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/palette.hpp"
#include "platform/png.hpp"
#include "platform/script/script.hpp"
#include "platform/script/script_host.hpp"
#include "tests/scenario.hpp"

namespace cw {
namespace {

// Takes fractions, so a test can name times finer than a millisecond: ms(0.5) is 500'000. The cast
// drops whatever is left below one nanosecond.
constexpr VirtualNs ms(double n) { return static_cast<VirtualNs>(n * 1'000'000); }

// ---- Parsing --------------------------------------------------------------

struct BadLine {
  // Plain C strings from literals, so they outlive the suite that copies the rows. A row cannot
  // hold a NUL inside its script, which is why that case has a test of its own below.
  const char* script;
  // Counted from 1.
  int line;
  const char* problem;  // a part of the message
};
// Printed by its script, so the test runner's names are readable and the
// same in every build (not the bytes of the pointers inside).
void PrintTo(const BadLine& c, std::ostream* os) { *os << ::testing::PrintToString(c.script); }

// Needs no state of its own; it only ties the rows of the table to the test body.
class ScriptParserErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(ScriptParserErrors, NameTheLineAndTheProblem) {
  const BadLine& c = GetParam();
  try {
    parseScript(c.script);
    // Reached only when nothing was thrown; an exception of another type is not caught here and
    // fails the test too.
    FAIL() << "accepted: " << c.script;
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.line, c.line) << e.what();
    // The problem is matched in part, so a row need not repeat the whole message. The next check
    // makes sure that what() also carries the line number, since that is the text a person sees.
    EXPECT_NE(e.problem.find(c.problem), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("line " + std::to_string(c.line)), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScriptParserErrors,
    ::testing::Values(
        BadLine{"jump 3", 1, "unknown step \"jump\""},
        // Comments, blank lines and CR LF ends still count as lines.
        BadLine{"# start\n\r\n  \nwait 10\r\nWAIT 10\n", 5, "unknown step"},
        BadLine{"wait", 1, "wait needs a number"}, BadLine{"wait -5", 1, "not a number"},
        BadLine{"wait 1.", 1, "not a number"}, BadLine{"wait 1.2345678", 1, "not a number"},
        BadLine{"wait 1e3", 1, "not a number"}, BadLine{"wait +5", 1, "not a number"},
        BadLine{"wait 10 20", 1, "unexpected \"20\""},
        BadLine{"wait 99999999999", 1, "not a number"}, BadLine{"stick 10", 1, "two integers"},
        BadLine{"stick 10 x", 1, "two integers"}, BadLine{"stick 1.5 2", 1, "two integers"},
        BadLine{"stick 1 2 3", 1, "unexpected"}, BadLine{"press", 1, "bottom or top"},
        BadLine{"press middle", 1, "bottom or top"}, BadLine{"release Bottom", 1, "bottom or top"},
        BadLine{"click top top", 1, "bottom or top"}, BadLine{"key", 1, "key needs"},
        BadLine{"key hello world", 1, "unexpected \"world\""},
        BadLine{"key <Foo>", 1, "unknown key <Foo>"}, BadLine{"key <Code 0>", 1, "unknown key"},
        BadLine{"key <Ext 256>", 1, "unknown key"}, BadLine{"key \"\"", 1, "something to type"},
        BadLine{"key \"open", 1, "quote is not closed"},
        BadLine{"key \"a\"b", 1, "blank must follow"}, BadLine{"dump", 1, "file name"},
        BadLine{"png # no name", 1, "file name"}, BadLine{"quit now", 1, "unexpected"},
        BadLine{"\"wait\" 5", 1, "must not be quoted"},
        // What the line holds is quoted back escaped.
        BadLine{"jump\x1b[2J", 1, "unknown step \"jump\\x1B[2J\""},
        BadLine{"\xEF\xBB\xBFwait 5\n\xEF\xBB\xBFwait 5", 2, "unknown step \"\\u{FEFF}wait\""}));

// As an editor on another system saves it: a byte-order mark first.
TEST(ScriptParser, AByteOrderMarkBeforeTheFirstStepIsNoPartOfIt) {
  const auto steps = parseScript("\xEF\xBB\xBFwait 5\r\nquit\r\n");
  ASSERT_EQ(steps.size(), 2U);
  EXPECT_EQ(steps[0].kind, StepKind::Wait);
}

// A NUL alone is no key pollKey hands out, so the formatter could not write
// it back.
TEST(ScriptParser, RefusesANulTypedAsText) {
  try {
    // The length has to be given: a view made from the pointer alone would end at the NUL, and the
    // parser would see a harmless "key a".
    parseScript(std::string_view("wait 5\nkey a\0b\n", 16));
    FAIL() << "accepted";
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.line, 2);
    EXPECT_NE(std::string(e.what()).find("a NUL cannot be typed"), std::string::npos) << e.what();
  }
}

// Each wait is within its limit, but thousands of the longest would
// overflow the clock: the script is refused at the line that goes too far.
TEST(ScriptParser, RefusesWaitsThatAddUpToMoreThanAHundredYears) {
  std::string script = "stick 0 0\n";
  // Each wait is 10^15 ns, so 9,224 of them make 9.224 x 10^18, just past the largest signed
  // 64-bit number (about 9.2234 x 10^18). A parser that only added them up would wrap round before
  // it could compare.
  for (int i = 0; i < 9224; ++i) script += "wait 1000000000\n";  // about eleven days each
  try {
    parseScript(script);
    FAIL() << "accepted";
  } catch (const ScriptError& e) {
    EXPECT_EQ(e.line, 1 + 3156) << e.what();  // 3,155 waits are 99.98 years
    EXPECT_NE(e.problem.find("add up to more than 100 years"), std::string::npos) << e.what();
  }
  // The longest single wait is itself allowed, and so are two of them; only the sum is limited.
  EXPECT_NO_THROW(parseScript("wait 1000000000\nwait 1000000000\n"));
}

TEST(ScriptParser, ReadsEveryStep) {
  const auto steps = parseScript(
      "# a comment\n"
      "wait 250   # trailing comments too\n"
      "wait 0.5\n"
      "stick -12 340\n"
      "press bottom\n"
      "release top\n"
      "click top\n"
      "key abc#d\n"
      "key \"I said \"\"hi\"\"  \"\n"
      "key <Enter>\n"
      "key <Left>\n"
      "key <Code 7>\n"
      "key <Ext 59>\n"
      "dump \"out dir/a.bin\"\n"
      "png b.png\n"
      "quit\n");
  // The script has sixteen lines, but the comment on the first makes no step.
  ASSERT_EQ(steps.size(), 15U);
  EXPECT_EQ(steps[0].kind, StepKind::Wait);
  EXPECT_EQ(steps[0].wait, ms(250));
  // Steps keep the line of the source, not their own index, so that a failure during the run can
  // still name it.
  EXPECT_EQ(steps[0].line, 2);
  EXPECT_EQ(steps[1].wait, ms(0.5));
  EXPECT_EQ(steps[2].kind, StepKind::Stick);
  EXPECT_EQ(steps[2].stick.x, -12);
  EXPECT_EQ(steps[2].stick.y, 340);
  EXPECT_EQ(steps[3].kind, StepKind::Press);
  EXPECT_EQ(steps[3].button, Button::Bottom);
  EXPECT_EQ(steps[4].kind, StepKind::Release);
  EXPECT_EQ(steps[4].button, Button::Top);
  EXPECT_EQ(steps[5].kind, StepKind::Click);
  // A # inside a word is text; it starts a comment only where a new word could begin, as after
  // "wait 250".
  EXPECT_EQ(steps[6].keys, "abc#d");
  // Inside quotes a doubled quote stands for one, and the blanks before the closing quote are
  // kept.
  EXPECT_EQ(steps[7].keys, "I said \"hi\"  ");
  EXPECT_EQ(steps[8].keys, "\r");
  // An extended key is two characters, a NUL and its code. The length must be passed, or the
  // string would end at the NUL and be empty.
  EXPECT_EQ(steps[9].keys, std::string("\0K", 2));
  EXPECT_EQ(steps[10].keys, "\a");
  // The code is the second character: 59 is the semicolon in ASCII.
  EXPECT_EQ(steps[11].keys, std::string("\0;", 2));
  EXPECT_EQ(steps[12].kind, StepKind::Dump);
  EXPECT_EQ(steps[12].path, "out dir/a.bin");
  EXPECT_EQ(steps[13].kind, StepKind::Png);
  EXPECT_EQ(steps[14].kind, StepKind::Quit);
  // Only waits move the clock: 250 + 0.5, with the other thirteen steps adding nothing.
  EXPECT_EQ(scriptEnd(steps), ms(250.5));
}

TEST(ScriptParser, NamedKeysAreThePollKeyCodes) {
  // The arrow keys are a NUL and a letter, so their strings are built with a length of 2.
  const std::pair<const char*, std::string> cases[] = {
      {"<Enter>", "\r"},
      {"<Esc>", "\x1b"},
      {"<Backspace>", "\b"},
      {"<Right>", std::string("\0M", 2)},
      {"<Left>", std::string("\0K", 2)},
      {"<Up>", std::string("\0H", 2)},
      {"<Down>", std::string("\0P", 2)},
  };
  for (const auto& [name, key] : cases) {
    const auto steps = parseScript(std::string("key ") + name);
    ASSERT_EQ(steps.size(), 1U);
    EXPECT_EQ(steps[0].keys, key) << name;
  }
  // Quoted, a name is just text.
  EXPECT_EQ(parseScript("key \"<Esc>\"")[0].keys.size(), 5U);
}

// ---- Formatting -------------------------------------------------------------

Step keyStep(std::string keys) {
  Step s;
  s.kind = StepKind::Key;
  s.keys = std::move(keys);
  return s;
}

// What the window host's recorder writes must read back as the same input.
TEST(ScriptFormatter, WritesWhatTheParserReadsBack) {
  // The text is already in the form the formatter writes, which is why text can be compared with
  // text. Quotes stand only where the parser needs them: round blanks, a leading # or quote,
  // control characters in a file name, and text that would otherwise read as a key name. Codes 200
  // and Ext 3 are written as numbers.
  const std::string script =
      "wait 250\nwait 0.000001\nwait 12.5\nstick -12 340\npress bottom\nrelease top\n"
      "click bottom\nkey abc\nkey \"a b\"\nkey \"\"\"q\"\n"
      "key \"#x\"\nkey \"<Esc>\"\nkey <Enter>\nkey <Down>\nkey <Code 200>\nkey <Ext 3>\n"
      "dump \"my dump.bin\"\npng \"#.png\"\ndump \"tab\there\"\npng \"cr\r\"\nquit\n";
  EXPECT_EQ(formatScript(parseScript(script)), script);
}

TEST(ScriptFormatter, SplitsMixedKeysIntoLinesAtTheSameTime) {
  const Step mixed = keyStep(std::string("Hi \r\0K!\x7f", 8));
  const std::string text = formatStep(mixed);
  // The eight characters fall into five runs: "Hi " is quoted for its blank, the return and the
  // NUL with K have names, "!" is plain text, and 0x7F has no name and goes out as 127. No wait is
  // written between them, so they all stay at one instant.
  EXPECT_EQ(text, "key \"Hi \"\nkey <Enter>\nkey <Left>\nkey !\nkey <Code 127>\n");
  std::string back;
  for (const Step& s : parseScript(text)) back += s.keys;
  EXPECT_EQ(back, mixed.keys);
}

TEST(ScriptFormatter, StepsAtTimesGetTheWaitsBetweenThem) {
  // Carried from call to call: formatStepAt writes the wait from this time to the step's own and
  // then moves it forward. Starting each call from 0 would repeat the earlier waits.
  VirtualNs end = 0;
  Step press;
  // The button is left at its default, which the expected text shows to be the bottom one.
  press.kind = StepKind::Press;
  Step release = press;
  release.kind = StepKind::Release;
  std::string text = formatStepAt(end, ms(100), press);
  text += formatStepAt(end, ms(100), release);  // same instant: no wait
  // 1'500 ns later, which must come out as 0.0015 ms and not be rounded away.
  text += formatStepAt(end, ms(100) + 1'500, press);
  EXPECT_EQ(text, "wait 100\npress bottom\nrelease bottom\nwait 0.0015\npress bottom\n");
  EXPECT_EQ(end, ms(100) + 1'500);
  EXPECT_EQ(scriptEnd(parseScript(text)), end);
}

// ---- The host ---------------------------------------------------------------

struct HostRun {
  // The machine needs the host to be built, and the host needs the machine for its dumps and PNG
  // files, so the second link is made with watch() once both exist. It has to come before the
  // first input call, which may already apply a step at time 0.
  explicit HostRun(const std::string& script) : host(parseScript(script), log), machine(host) {
    host.watch(machine);
  }
  // The order of these members matters: the log is built before the host that writes to it, and
  // the host before the machine that holds it. They are destroyed the other way round.
  std::ostringstream log;
  ScriptHost host;
  Machine machine;
};

TEST(ScriptHost, AppliesAStepAtTheFirstInputCallAtOrAfterItsTime) {
  HostRun r("stick 1 1\nwait 10\nstick 2 2\nwait 10\nstick 3 3\nwait 5\n");
  EXPECT_EQ(r.host.readJoystick(0).x, 1);
  // One nanosecond early the old position must still hold; at exactly 10 ms the new one does.
  EXPECT_EQ(r.host.readJoystick(ms(10) - 1).x, 1);
  EXPECT_EQ(r.host.readJoystick(ms(10)).x, 2);
  // No input call between 10 and 24 ms: the step due at 20 waits for one.
  EXPECT_FALSE(r.host.buttonDown(Button::Top, ms(24)));
  EXPECT_EQ(r.host.readJoystick(ms(24.9)).y, 3);
  // The last wait ends at 25 ms: the script is over, as if the window closed.
  EXPECT_THROW(r.host.pollKey(ms(25)), WindowClosed);
  // The end is lasting: a program that caught the first exception and asked again is told the
  // same.
  EXPECT_THROW(r.host.readJoystick(ms(26)), WindowClosed);
}

TEST(ScriptHost, AnEmptyScriptClosesAtTheFirstInput) {
  HostRun r("# nothing\n");
  EXPECT_THROW(r.host.readJoystick(0), WindowClosed);
  // An empty failure text is what tells a script that ran out from one stopped by a file it could
  // not write.
  EXPECT_TRUE(r.host.failure().empty());
}

TEST(ScriptHost, QuitClosesAtOnceAndLaterStepsNeverRun) {
  const TempDir dir;
  // The dump falls due at 5 ms, the same instant as the quit, so only their order in the script
  // keeps it from being written.
  HostRun r("wait 5\nquit\ndump " + (dir / "never.bin").string() + "\nwait 100\n");
  EXPECT_EQ(r.host.readJoystick(ms(4)).x, 0);
  EXPECT_THROW(r.host.readJoystick(ms(6)), WindowClosed);
  EXPECT_THROW(r.host.readJoystick(ms(200)), WindowClosed);
  EXPECT_FALSE(std::filesystem::exists(dir / "never.bin"));
}

TEST(ScriptHost, ButtonLevelsHoldUntilReleased) {
  HostRun r("press bottom\nwait 10\nrelease bottom\npress top\nwait 10\n");
  for (VirtualNs t : {ms(0), ms(5), ms(9)}) {
    EXPECT_TRUE(r.host.buttonDown(Button::Bottom, t));
    EXPECT_FALSE(r.host.buttonDown(Button::Top, t));
  }
  // The release and the other button's press are both due at 10 ms, and this one read applies
  // both.
  EXPECT_FALSE(r.host.buttonDown(Button::Bottom, ms(10)));
  EXPECT_TRUE(r.host.buttonDown(Button::Top, ms(10)));
}

TEST(ScriptHost, AClickIsSeenByExactlyOneReadOfItsButton) {
  // The clicks are on different buttons at different times: the first on one that is up, the
  // second on one already held by the press before it.
  HostRun r("click bottom\nwait 10\npress top\nclick top\nwait 10\n");
  // A key poll applies the click; the other button's read does not take it.
  EXPECT_EQ(r.host.pollKey(0), "");
  EXPECT_FALSE(r.host.buttonDown(Button::Top, ms(1)));
  EXPECT_TRUE(r.host.buttonDown(Button::Bottom, ms(2)));
  EXPECT_FALSE(r.host.buttonDown(Button::Bottom, ms(3)));
  EXPECT_FALSE(r.host.buttonDown(Button::Bottom, ms(4)));
  // A click on a held button: down for one read, then up.
  EXPECT_TRUE(r.host.buttonDown(Button::Top, ms(10)));
  EXPECT_FALSE(r.host.buttonDown(Button::Top, ms(11)));
}

TEST(ScriptHost, EachKeyPollTakesOneQueuedKey) {
  HostRun r("key ab\nkey <Left>\nkey \"c d\"\nwait 100\n");
  std::vector<std::string> got;
  // Seven polls for six keys: the arrow counts as one although it is two characters, and the last
  // poll finds the queue empty.
  for (int i = 0; i < 7; ++i) got.push_back(r.host.pollKey(ms(i)));
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b", std::string("\0K", 2), "c", " ", "d", ""}));
}

TEST(ScriptHost, KeysQueueBehindThoseNotYetTaken) {
  HostRun r("key x\nwait 1\nkey y\nwait 100\n");
  // A button read applies key steps that are due but takes no key from the queue.
  EXPECT_FALSE(r.host.buttonDown(Button::Bottom, ms(2)));  // both key steps applied
  EXPECT_EQ(r.host.pollKey(ms(3)), "x");
  EXPECT_EQ(r.host.pollKey(ms(4)), "y");

  // Here the first poll leaves z over before the arrow's step is due, so the new key must join the
  // queue and neither replace nor overtake what is waiting.
  HostRun part("key xz\nwait 1\nkey <Left>\nwait 100\n");
  EXPECT_EQ(part.host.pollKey(0), "x");
  EXPECT_EQ(part.host.pollKey(ms(2)), "z");  // <Left> queued behind it
  EXPECT_EQ(part.host.pollKey(ms(3)), std::string("\0K", 2));
  EXPECT_EQ(part.host.pollKey(ms(4)), "");
}

TEST(ScriptHost, DumpWritesTheScreenMemoryAsAMemoryImageFile) {
  const TempDir dir;
  // The folder "sub" does not exist yet, so the host has to make it. The path goes into the script
  // without quotes and so must hold no blank.
  HostRun r("dump " + (dir / "sub/screen.bin").string() + "\nwait 1\n");
  // Neighbouring bytes differ, so a shifted or partly written screen would not compare equal.
  for (std::size_t i = 0; i < kScreenBytes; ++i)
    r.machine.screen[i] = static_cast<std::uint8_t>(i * 7);
  r.host.readJoystick(0);

  const auto bytes = readFileBytes(dir / "sub/screen.bin");
  // Stops the test on a short file, which the comparisons below would read past. It is not an
  // equality because the file is filled up to whole records.
  ASSERT_GE(bytes.size(), 7 + kScreenBytes);
  EXPECT_EQ(bytes.size() % 128, 0U);  // whole records, as the program's own saves
  const std::uint8_t header[] = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x40};
  EXPECT_EQ(std::memcmp(bytes.data(), header, sizeof header), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 7, r.machine.screen.data(), kScreenBytes), 0);
}

TEST(ScriptHost, DumpTakesTheScreenAsItIsAtTheInputCall) {
  const TempDir dir;
  HostRun r("wait 10\ndump " + (dir / "a.bin").string() + "\nwait 10\n");
  r.machine.screen[0] = 1;
  r.host.readJoystick(ms(9));
  r.machine.screen[0] = 2;  // drawn between the two input calls
  r.host.readJoystick(ms(11));
  r.machine.screen[0] = 3;
  // Index 7 is the first screen byte, after the seven of the header. A value of 1 would mean the
  // dump came at the earlier call, and 3 that it was put off past its own.
  EXPECT_EQ(readFileBytes(dir / "a.bin").at(7), 2);
}

TEST(ScriptHost, AFileThatCannotBeWrittenEndsTheRunAndSaysWhichLine) {
  const TempDir dir;
  // A plain file where the path needs a folder makes the write fail for every account, root
  // included, which taking away permissions would not.
  writeTextFile(dir / "file", "not a folder");
  HostRun r("wait 1\n\npng " + (dir / "file/x.png").string() + "\nwait 100\n");
  EXPECT_NO_THROW(r.host.readJoystick(0));
  EXPECT_THROW(r.host.readJoystick(ms(1)), WindowClosed);
  EXPECT_NE(r.host.failure().find("line 3: cannot write"), std::string::npos) << r.host.failure();
}

TEST(ScriptHost, LogsOneLinePerEventInVirtualMilliseconds) {
  // An empty script is over at time 0, but logging asks for no input and so still works.
  HostRun r("");
  // The fraction is cut off, not rounded: 1234.9 is logged as 1234.
  r.host.logEvent(ms(1234.9), "beep");
  r.host.logEvent(ms(2000), "fatal 53 File not found\n(loading MAIN.PIC)");
  r.host.logEvent(ms(2001), "print lp:Class\033]0;X\007");  // a name from outside, escaped
  EXPECT_EQ(r.log.str(),
            "1234 beep\n2000 fatal 53 File not found\\n(loading MAIN.PIC)\n"
            "2001 print lp:Class\\x1B]0;X\\x07\n");
}

// ---- Colours and PNG --------------------------------------------------------

TEST(Palette, PixelValuesShowTheRegisterColours) {
  struct Case {
    int pixel, background, palette, colour;
  };
  // For pixels 1 to 3 the rows follow 2 x pixel + palette, plus 8 when the background is 8 or
  // more: pixel 2, background 9, palette 1 gives 4 + 1 + 8 = 13. Backgrounds 7 and 8 lie on either
  // side of that step.
  const Case cases[] = {
      {0, 0, 1, 0},  {0, 9, 0, 9},   {0, 15, 1, 15},  // 0 is the background itself
      {1, 0, 0, 2},  {2, 0, 0, 4},   {3, 0, 0, 6},    // green, red, brown
      {1, 7, 1, 3},  {2, 7, 1, 5},   {3, 7, 1, 7},    // cyan, magenta, white
      {1, 8, 0, 10}, {2, 12, 0, 12}, {3, 15, 0, 14},  // bright with a bright background
      {1, 8, 1, 11}, {2, 9, 1, 13},  {3, 15, 1, 15},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(colourNumberOf(c.pixel, {c.background, c.palette}), c.colour)
        << "pixel " << c.pixel << " background " << c.background << " palette " << c.palette;
  }
  // Colour 6 is brown because its green is halved; with 0xAA there it would be a dark yellow.
  EXPECT_EQ(rgbOf(3, {0, 0}), (Rgb{0xAA, 0x55, 0x00}));
  EXPECT_EQ(rgbOf(0, {9, 1}), (Rgb{0x55, 0x55, 0xFF}));
}

TEST(ScriptHost, PngStepWritesWhatTheScreenShows) {
  const TempDir dir;
  HostRun r("png " + (dir / "s.png").string() + "\nwait 1\n");
  putPixel(r.machine.screen, 10, 10, 3);
  // Set after the script was parsed but before the input call, so the PNG must take its colours
  // from the machine at that call.
  r.machine.colours = {1, 0};
  r.host.readJoystick(0);
  const auto png = readPng(dir / "s.png");
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->image.rgb, screenRgb(r.machine.screen, {1, 0}));
  EXPECT_DOUBLE_EQ(png->pixelAspect, kScreenPixelAspect);
}

// ---- The scenario harness and the binary ----------------------------------

TEST(Scenario, KeepsTheMachineTheProgramAndTheLogOfTheRun) {
  bool setUp = false;
  std::filesystem::path data;
  {
    ScenarioOptions options;
    // Captures by reference, which works because runScenario has returned before these locals go.
    // The event logged here must therefore be the first line of the log.
    options.beforeRun = [&](Machine& m) {
      setUp = true;
      m.host.logEvent(ms(3), "hello");
    };
    const ScenarioResult r = runScenario("quit\n", options);
    EXPECT_TRUE(setUp);
    EXPECT_EQ(r.log.substr(0, 8), "3 hello\n");
    EXPECT_EQ(r.events().front(), "hello");
    ASSERT_TRUE(r.program.has_value());
    // The program must work on the very machine the result holds, not on a copy, or checks of
    // r.machine would look at the wrong screen.
    EXPECT_EQ(&r.program->machine, r.machine.get());
    // Copied out of the block so that the folder can be looked for after the result is gone.
    data = r.dataDisk;
    EXPECT_TRUE(std::filesystem::is_directory(data));
    EXPECT_EQ(r.machine->drive.folder(Disk::Data), data);
  }
  EXPECT_FALSE(std::filesystem::exists(data));  // the run's own data disk goes with it
  EXPECT_THROW(runScenario("jump\n"), ScriptError);
}

TEST(Binary, AMalformedScriptExitsTwoNamingTheLine) {
  const TempDir dir;
  writeTextFile(dir / "bad.script", "# calibrate\nstick 0 0\npress sideways\nwait 100\n");
  const ProcessResult r = runBinary({"--script", (dir / "bad.script").string()});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.standardError.find("bad.script, line 3: press needs bottom or top"),
            std::string::npos)
      << r.standardError;
  EXPECT_EQ(r.standardError.find("data disk"), std::string::npos);  // nothing started
}

TEST(Binary, BadOptionsExitTwo) {
  const std::vector<std::vector<std::string>> cases = {{"--bogus"},
                                                       {"--script"},
                                                       {"--scale", "0"},
                                                       {"--scale", "x"},
                                                       {"--script", "/nonexistent/x.script"},
                                                       {"--script", CW_SOURCE_DIR},  // a folder
                                                       {"stray"}};
  // Only the status and the presence of a message are checked, so the wording stays free. Every
  // list has a first argument, which labels the failure.
  for (const auto& args : cases) {
    const ProcessResult r = runBinary(args);
    EXPECT_EQ(r.exitCode, 2) << args[0];
    EXPECT_FALSE(r.standardError.empty()) << args[0];
  }
}

#ifdef CW_WITH_SDL
// With no home (none in HOME, and an account the password database does
// not know) there is no place of the user's own for the pictures; a fixed
// folder in the shared temporary folder could be another user's.
TEST(Binary, WithoutAHomeTheWindowAsksForADataDisk) {
  const std::filesystem::path setpriv = "/usr/bin/setpriv";
  // Changing to another user id takes root, so the test is skipped, not failed, elsewhere.
  if (::geteuid() != 0 || !std::filesystem::exists(setpriv)) {
    GTEST_SKIP() << "needs root and setpriv to run as an account without a home";
  }
  // Must be an id without an account on the machine, or the password database would supply a home.
  constexpr const char* kNoSuchAccount = "54321";
  for (const std::optional<std::string>& home : {std::optional<std::string>(), {"/nonexistent"}}) {
    SCOPED_TRACE(home.value_or("(unset)"));
    BinaryRun run;
    // setpriv is the program started, and it replaces itself with the real binary named among its
    // arguments, so the status and output read below are the binary's own.
    run.binary = setpriv.string();
    // An empty optional takes the variable out of the environment. The pictures folder has to go
    // as well, since it could offer a place, and SDL's dummy drivers stand in for a display and a
    // sound card.
    run.environment = {{"HOME", home},
                       {"XDG_PICTURES_DIR", std::nullopt},
                       {"SDL_VIDEODRIVER", "dummy"},
                       {"SDL_AUDIODRIVER", "dummy"}};
    const ProcessResult r = runBinary(
        {std::string("--reuid=") + kNoSuchAccount, std::string("--regid=") + kNoSuchAccount,
         "--clear-groups", CW_BINARY, "--allow-headless-video", "--mute"},
        run);
    EXPECT_EQ(r.exitCode, 2) << r.standardError;
    EXPECT_NE(r.standardError.find("HOME is not set"), std::string::npos) << r.standardError;
    EXPECT_NE(r.standardError.find("--data-disk DIR"), std::string::npos) << r.standardError;
  }
}
#endif

TEST(Binary, HelpAndVersion) {
  const ProcessResult help = runBinary({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  // The script language is the manual page's (desktop/crayonwhirligig.h2m);
  // --help says where to find it.
  for (const char* word : {"--script", "--data-disk", "--log", "SCRIPTS", "crayonwhirligig(6)"}) {
    EXPECT_NE(help.standardOutput.find(word), std::string::npos) << word;
  }
  const ProcessResult version = runBinary({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // rfind from position 0 can match only at the very start, so this asks whether the output begins
  // with the name.
  EXPECT_EQ(version.standardOutput.rfind("crayonwhirligig ", 0), 0U);
}

}  // namespace
}  // namespace cw
