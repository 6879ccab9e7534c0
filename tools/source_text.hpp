#pragma once
// Reading the disk generator's readable sources: lines split into words,
// numbers and double-quoted texts, "#" starting a comment outside quotes,
// and errors that name the file and line, so that whoever edits data/ sees
// at once where a drawing went wrong.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

struct SourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Where a source line came from, for the messages.
struct SourceLine {
  std::string file;
  int number = 0;  // from 1
  std::string text;
};

[[noreturn]] void failAt(const SourceLine& line, std::string_view message);

// The lines of a source text, CR LF or LF ended, trailing blanks removed.
std::vector<SourceLine> splitLines(std::string_view file, std::string_view text);

struct Token {
  std::string text;
  bool quoted = false;
};

// Words and "quoted texts"; a "#" outside quotes ends the line.
std::vector<Token> tokenize(const SourceLine& line);

// A command's arguments, taken from the front one by one.
class Arguments {
 public:
  Arguments(const SourceLine& line, std::vector<Token> tokens, std::size_t first);

  bool done() const { return next_ >= tokens_.size(); }
  int number(std::string_view what);
  // The next argument when it is a number, else nothing taken.
  std::optional<int> maybeNumber();
  std::string text(std::string_view what);  // a quoted text
  std::string word(std::string_view what);  // an unquoted word
  // True, and the word taken, when the next argument is this option word.
  bool option(std::string_view name);
  void finish();  // fails on anything left over
  [[noreturn]] void fail(std::string_view message) const { failAt(line_, message); }

 private:
  const Token& take(std::string_view what);

  const SourceLine& line_;
  std::vector<Token> tokens_;
  std::size_t next_;
};

std::string readSourceFile(const std::string& path);

}  // namespace cw
