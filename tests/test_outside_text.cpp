// Text from files made elsewhere: the byte-order mark some editors write,
// what a message may quote of a file, and the small-file reader.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/outside_text.hpp"
#include "tests/scenario.hpp"

namespace cw {
namespace {

namespace fs = std::filesystem;

// The mark is the three bytes EF BB BF and must be complete and at the very start. A doubled mark
// therefore loses only its first copy, and the two-byte beginning EF BB stays as text.
TEST(ByteOrderMark, OnlyOneAtTheStartIsDropped) {
  EXPECT_EQ(withoutByteOrderMark("\xEF\xBB\xBFscale = 2"), "scale = 2");
  EXPECT_EQ(withoutByteOrderMark("scale = 2"), "scale = 2");
  EXPECT_EQ(withoutByteOrderMark("a\xEF\xBB\xBF"), "a\xEF\xBB\xBF");
  EXPECT_EQ(withoutByteOrderMark("\xEF\xBB\xBF\xEF\xBB\xBF"), "\xEF\xBB\xBF");
  EXPECT_EQ(withoutByteOrderMark("\xEF\xBB"), "\xEF\xBB");
}

TEST(Printable, KeepsWhatShowsAndEscapesTheRest) {
  const struct {
    const char* what;
    // The NUL row passes its length, 4, because a string built from the bare literal would end at
    // the NUL. Literals such as "a\xff" "b" are split because a hex escape takes in each hex digit
    // that follows it.
    std::string text, shown;
  } cases[] = {
      {"plain text", "Kim's drawings #2 \\ ok", "Kim's drawings #2 \\ ok"},
      {"letters of other languages", "Bilder/Ärger/画", "Bilder/Ärger/画"},
      {"tab and line ends", "a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"a terminal escape", "\x1b[2Jred", "\\x1B[2Jred"},
      {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
      {"a byte that is no UTF-8",
       "a\xff"
       "b",
       "a\\xFFb"},
      {"a sequence cut short", "a\xc3", "a\\xC3"},
      {"an overlong form", "\xc0\xaf", "\\xC0\\xAF"},
      {"a surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
      {"a C1 control",
       "a\xc2\x9b"
       "2J",
       "a\\u{009B}2J"},
      {"a byte-order mark",
       "\xEF\xBB\xBF"
       "fullscreen",
       "\\u{FEFF}fullscreen"},
      {"a zero width and a direction override", "a\u200Bb\u202Ec", "a\\u{200B}b\\u{202E}c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printable(c.text), c.shown) << c.what;
    // Escaped text must pass through unchanged, so a backslash is not itself escaped: a tab
    // becomes backslash and t, and a second pass leaves those two characters alone.
    EXPECT_EQ(printable(printable(c.text)), printable(c.text)) << c.what << ": escaped twice";
  }
}

TEST(SmallTextFile, OnlyARegularFileOfItsSizeIsRead) {
  const TempDir dir;
  writeTextFile(dir / "ok", "\xEF\xBB\xBFmute = yes\n");
  writeTextFile(dir / "big", std::string(1025, '#'));
  writeTextFile(dir / "limit", std::string(1024, '#'));
  fs::create_directory(dir / "folder");
  // Nothing ever writes to this pipe, so a reader that opened it in the ordinary blocking way
  // would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir / "ok", dir / "link");
  const struct {
    fs::path path;
    // Holding no value means the file was refused, which keeps a refusal distinct from a file that
    // was read and is empty.
    std::optional<std::string> text;
    std::string problem;
  } cases[] = {
      {dir / "ok", "mute = yes\n", ""},
      {dir / "link", "mute = yes\n", ""},
      {dir / "limit", std::string(1024, '#'), ""},
      {dir / "big", std::nullopt, "it is larger than 1 KB, more than such a file holds"},
      {dir / "folder", std::nullopt, "it is a folder, not a file"},
      {dir / "fifo", std::nullopt, "it is not a plain file"},  // and no wait for a writer
      {"/dev/zero", std::nullopt, "it is not a plain file"},
      {dir / "none", std::nullopt, "No such file or directory"},
  };
  for (const auto& c : cases) {
    // Declared anew for each case, so a message left by one refusal cannot show up in the next
    // case, where success expects an empty one.
    std::string problem;
    // The limit is inclusive: 1024 bytes are read whole and 1025 are refused. The result also
    // comes without its byte-order mark, as "ok" shows, and a link is judged by the file it leads
    // to.
    EXPECT_EQ(readSmallTextFile(c.path, 1024, problem), c.text) << c.path;
    EXPECT_EQ(problem, c.problem) << c.path;
  }
}

}  // namespace
}  // namespace cw
