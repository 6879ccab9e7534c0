/*
 * Turns a text source into checked arguments, one line at a time. readSourceFile supplies the
 * bytes, splitLines numbers the lines, tokenize cuts one line into tokens, and an Arguments object
 * hands these out from the front through a single cursor, next_. A caller takes arguments in their
 * written order and ends with finish. Failures throw SourceError.
 */
#include "tools/source_text.hpp"

#include <charconv>
#include <fstream>
#include <sstream>

namespace cw {

void failAt(const SourceLine& line, std::string_view message) {
  throw SourceError(line.file + ":" + std::to_string(line.number) + ": " + std::string(message));
}

std::vector<SourceLine> splitLines(std::string_view file, std::string_view text) {
  std::vector<SourceLine> lines;
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    lines.push_back({std::string(file), ++number, std::string(line)});
  }
  return lines;
}

std::vector<Token> tokenize(const SourceLine& line) {
  std::vector<Token> tokens;
  const std::string& s = line.text;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ' || s[i] == '\t') {
      ++i;
    } else if (s[i] == '#') {
      break;
    } else if (s[i] == '"') {
      // There is no escape, so a text cannot hold a quote.
      const std::size_t close = s.find('"', i + 1);
      if (close == std::string::npos) failAt(line, "a text without its closing quote");
      tokens.push_back({s.substr(i + 1, close - i - 1), true});
      i = close + 1;
    } else {
      // A quote or "#" also ends a word: ab"c d"#x gives ab, then the quoted c d. At the end of
      // the line, substr clamps the oversized count.
      const std::size_t end = s.find_first_of(" \t\"#", i);
      tokens.push_back({s.substr(i, end - i), false});
      i = end == std::string::npos ? s.size() : end;
    }
  }
  return tokens;
}

// Only a reference to the line is kept, so it must outlive this object.
Arguments::Arguments(const SourceLine& line, std::vector<Token> tokens, std::size_t first)
    : line_(line), tokens_(std::move(tokens)), next_(first) {}

const Token& Arguments::take(std::string_view what) {
  if (done()) fail("missing " + std::string(what));
  return tokens_[next_++];
}

int Arguments::number(std::string_view what) {
  const Token& t = take(what);
  int value = 0;
  const char* end = t.text.data() + t.text.size();
  const auto [stop, error] = std::from_chars(t.text.data(), end, value);
  // The whole word must be used up: -5 passes, while 12x, +5 and values beyond int fail.
  if (t.quoted || error != std::errc{} || stop != end) {
    fail("expected a number for " + std::string(what) + ", found '" + t.text + "'");
  }
  return value;
}

std::optional<int> Arguments::maybeNumber() {
  if (done() || tokens_[next_].quoted) return std::nullopt;
  const std::string& t = tokens_[next_].text;
  int value = 0;
  const auto [stop, error] = std::from_chars(t.data(), t.data() + t.size(), value);
  // The cursor has not moved yet, so a word such as 12x is still there for word or option.
  if (error != std::errc{} || stop != t.data() + t.size()) return std::nullopt;
  ++next_;
  return value;
}

std::string Arguments::text(std::string_view what) {
  const Token& t = take(what);
  if (!t.quoted) fail("expected a quoted text for " + std::string(what));
  return t.text;
}

std::string Arguments::word(std::string_view what) {
  const Token& t = take(what);
  if (t.quoted) fail("expected a word for " + std::string(what));
  return t.text;
}

bool Arguments::option(std::string_view name) {
  if (done() || tokens_[next_].quoted || tokens_[next_].text != name) return false;
  ++next_;
  return true;
}

void Arguments::finish() {
  if (!done()) fail("unexpected '" + tokens_[next_].text + "'");
}

std::string readSourceFile(const std::string& path) {
  // Binary mode leaves line ends untouched; splitLines strips the CR.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw SourceError(path + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace cw
