/*
 * Turns script text into a list of steps and steps back into text. For reading, parseScript cuts
 * the text into lines, tokenize cuts a line into words, and parseStep makes a Step of the verb and
 * its arguments; the first mistake ends the parse with a ScriptError that carries the line number.
 * For writing, formatStep uses textWord and keyWord to choose spellings that tokenize and
 * parseKeys read back. The remaining functions split typed keys and add up virtual time, with
 * waits as the only steps that move the clock.
 */
#include "platform/script/script.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>

#include "platform/outside_text.hpp"

namespace cw {

namespace {

constexpr VirtualNs kNsPerMs = 1'000'000;
constexpr std::int64_t kLongestWaitMs = 1'000'000'000;  // about eleven days
// All the waits of a script together: far inside the clock's range (about
// 292 years of nanoseconds), so that the program can run on past the end.
constexpr VirtualNs kLongestScriptNs =
    VirtualNs{36'525} * 24 * 3'600 * 1'000 * kNsPerMs;  // 100 years

// The text is held without its quotes, so `quoted` is the only trace of them. It is what tells the
// seven characters "<Enter>" from the key <Enter>.
struct Token {
  std::string text;
  bool quoted = false;
};

// The key is a view with its own length: an extended key begins with a NUL, where a plain C string
// would end. Table entries of that kind therefore need the sv suffix.
struct NamedKey {
  std::string_view name;
  std::string_view key;
};

using namespace std::string_view_literals;

// The keys a script names, and what pollKey hands out for them. Extended
// keys are NUL and the keyboard's scan code as a character.
constexpr std::array<NamedKey, 24> kNamedKeys{{
    {"Enter", "\r"},   {"Esc", "\x1b"},    {"Backspace", "\b"}, {"Tab", "\t"},
    {"Left", "\0K"sv}, {"Right", "\0M"sv}, {"Up", "\0H"sv},     {"Down", "\0P"sv},
    {"Home", "\0G"sv}, {"End", "\0O"sv},   {"PgUp", "\0I"sv},   {"PgDn", "\0Q"sv},
    {"Ins", "\0R"sv},  {"Del", "\0S"sv},   {"F1", "\0;"sv},     {"F2", "\0<"sv},
    {"F3", "\0="sv},   {"F4", "\0>"sv},    {"F5", "\0?"sv},     {"F6", "\0@"sv},
    {"F7", "\0A"sv},   {"F8", "\0B"sv},    {"F9", "\0C"sv},     {"F10", "\0D"sv},
}};

bool isBlank(char c) { return c == ' ' || c == '\t'; }
// ASCII only. Bytes from 0x80 up fail the test whether char is signed or not, so formatKeys writes
// them as codes.
bool isPrintable(char c) { return c >= ' ' && c <= '~'; }

// Splits a line into words. A word starting with a quote runs to the
// closing quote ("" is a quote inside); one starting with '<' runs to the
// next '>', so that <Code 13> is one word; one starting with '#' begins a
// comment that ends the line.
std::vector<Token> tokenize(std::string_view line, int lineNumber) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && isBlank(line[i])) ++i;
    // Checked only where a word begins, so a#b is one word and no comment. A blank line gives no
    // tokens.
    if (i == line.size() || line[i] == '#') return tokens;
    Token token;
    if (line[i] == '"') {
      token.quoted = true;
      ++i;
      while (true) {
        if (i == line.size()) throw ScriptError(lineNumber, "a quote is not closed");
        if (line[i] == '"') {
          // Looks one character ahead to tell a doubled quote from the closing one: "a""b" gives
          // a"b.
          if (i + 1 < line.size() && line[i + 1] == '"') {
            token.text += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        token.text += line[i++];
      }
      // Without this check "ab"cd would pass as two words.
      if (i < line.size() && !isBlank(line[i])) {
        throw ScriptError(lineNumber, "a blank must follow the closing quote");
      }
    } else {
      std::size_t end = i;
      // With no '>' on the rest of the line, the word ends at a blank like any other. After a '>'
      // no blank is needed: <Enter>x gives two words, and the `key` step then refuses the second.
      const std::size_t close = line[i] == '<' ? line.find('>', i) : std::string_view::npos;
      if (close != std::string_view::npos) {
        end = close + 1;
      } else {
        while (end < line.size() && !isBlank(line[end])) ++end;
      }
      token.text = std::string(line.substr(i, end - i));
      i = end;
    }
    tokens.push_back(std::move(token));
  }
}

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Parses a whole decimal integer, optionally negative, or nothing.
std::optional<std::int64_t> parseInteger(std::string_view text) {
  // from_chars skips no blanks and stops at the first character that is no digit, so comparing
  // `end` with the end of the text is what refuses 12x. A number too large for 64 bits comes back
  // as an error.
  if (text.empty() || text[0] == '+') return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Milliseconds with at most six decimals, as nanoseconds.
std::optional<VirtualNs> parseMilliseconds(std::string_view text) {
  const std::size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? "" : text.substr(dot + 1);
  // The sign has to be refused here: the whole part of -0.5 would parse as 0, and the wait would
  // come out as plus half a millisecond.
  if (whole.empty() || whole[0] == '-') return std::nullopt;
  if (dot != std::string_view::npos && (fraction.empty() || fraction.size() > 6)) {
    return std::nullopt;
  }
  const auto ms = parseInteger(whole);
  // Checked before the multiplication below, which then gives at most about 10^15 nanoseconds and
  // cannot overflow.
  if (!ms || *ms > kLongestWaitMs) return std::nullopt;
  VirtualNs ns = *ms * kNsPerMs;
  // What the first decimal is worth; each further one is worth a tenth of that, and the sixth is
  // one nanosecond. So 1.25 is 1'000'000 + 2 * 100'000 + 5 * 10'000 = 1'250'000.
  VirtualNs unit = kNsPerMs / 10;
  for (char c : fraction) {
    if (c < '0' || c > '9') return std::nullopt;
    ns += (c - '0') * unit;
    unit /= 10;
  }
  return ns;
}

// Expects the word with both angle brackets and at least one character between them, which
// parseKeys checks first. Names must match in case: <enter> is unknown.
std::optional<std::string> keyOfName(std::string_view word) {
  const std::string_view name = word.substr(1, word.size() - 2);
  for (const NamedKey& k : kNamedKeys) {
    if (k.name == name) return std::string(k.key);
  }
  // Keys by number: <Code 13> is the same as <Enter>, and <Ext 75> is NUL and 'K', the same as
  // <Left>.
  for (const auto& [prefix, extended] : {std::pair{"Code "sv, false}, std::pair{"Ext "sv, true}}) {
    if (!name.starts_with(prefix)) continue;
    const auto code = parseInteger(name.substr(prefix.size()));
    // Code starts at 1 because a NUL alone is no key; after Ext the number is the second
    // character, where 0 is allowed.
    if (!code || *code < (extended ? 0 : 1) || *code > 255) return std::nullopt;
    const char c = static_cast<char>(static_cast<unsigned char>(*code));
    return extended ? std::string{'\0', c} : std::string{c};
  }
  return std::nullopt;
}

// Any other word, a quoted one, or a wrong number of arguments ends in the same error.
Button parseButton(const std::vector<Token>& args, std::string_view verb, int lineNumber) {
  if (args.size() == 1 && !args[0].quoted) {
    if (args[0].text == "bottom") return Button::Bottom;
    if (args[0].text == "top") return Button::Top;
  }
  throw ScriptError(lineNumber, std::string(verb) + " needs bottom or top");
}

// Adds to step.keys either the one key that an unquoted <...> names or the text as it stands.
// Quoted brackets are typed as characters, and so is a bare <>, which is too short to hold a name.
void parseKeys(const Token& arg, Step& step, int lineNumber) {
  const std::string& text = arg.text;
  if (!arg.quoted && text.size() > 2 && text.front() == '<' && text.back() == '>') {
    const auto key = keyOfName(text);
    if (!key) throw ScriptError(lineNumber, "unknown key " + text);
    step.keys += *key;
    return;
  }
  if (text.empty()) throw ScriptError(lineNumber, "key needs something to type");
  // A NUL alone is no key: it only ever starts an extended key's two codes.
  if (text.find('\0') != std::string::npos) {
    throw ScriptError(lineNumber, "a NUL cannot be typed (an extended key is <Ext N>)");
  }
  step.keys += text;
}

// Fills in the kind, the line and the fields the verb uses; the others keep the values a new Step
// starts with.
Step parseStep(std::string_view verb, const std::vector<Token>& args, int lineNumber) {
  Step step;
  step.line = lineNumber;
  // Must run before args is indexed. The hint about quotes is there because unquoted text falls
  // apart at blanks: `key Hello world` is reported as an unexpected "world".
  const auto expectArgs = [&](std::size_t count, const char* what) {
    if (args.size() < count) throw ScriptError(lineNumber, std::string(verb) + " needs " + what);
    if (args.size() > count) {
      throw ScriptError(lineNumber, "unexpected " + inQuotes(args[count].text) + " after " +
                                        std::string(verb) + " (quote text with blanks)");
    }
  };
  if (verb == "wait") {
    step.kind = StepKind::Wait;
    expectArgs(1, "a number of milliseconds");
    const auto ns = parseMilliseconds(args[0].text);
    if (!ns)
      throw ScriptError(lineNumber, inQuotes(args[0].text) + " is not a number of milliseconds");
    step.wait = *ns;
  } else if (verb == "stick") {
    step.kind = StepKind::Stick;
    expectArgs(2, "two integers X Y");
    const auto x = parseInteger(args[0].text), y = parseInteger(args[1].text);
    // The bounds fit a 32-bit int, so the casts below lose nothing.
    const auto fits = [](std::optional<std::int64_t> v) {
      return v && *v >= -1'000'000'000 && *v <= 1'000'000'000;
    };
    if (!fits(x) || !fits(y)) throw ScriptError(lineNumber, "stick needs two integers X Y");
    step.stick = {static_cast<int>(*x), static_cast<int>(*y)};
  } else if (verb == "press" || verb == "release" || verb == "click") {
    step.kind = verb == "press"     ? StepKind::Press
                : verb == "release" ? StepKind::Release
                                    : StepKind::Click;
    step.button = parseButton(args, verb, lineNumber);
  } else if (verb == "key") {
    step.kind = StepKind::Key;
    expectArgs(1, "the text to type or a key such as <Enter>");
    parseKeys(args[0], step, lineNumber);
  } else if (verb == "dump" || verb == "png") {
    step.kind = verb == "dump" ? StepKind::Dump : StepKind::Png;
    expectArgs(1, "a file name");
    if (args[0].text.empty())
      throw ScriptError(lineNumber, std::string(verb) + " needs a file name");
    step.path = args[0].text;
  } else if (verb == "quit") {
    step.kind = StepKind::Quit;
    // No count is below zero, so only the "unexpected" message can come from this call.
    expectArgs(0, "nothing");
  } else {
    throw ScriptError(lineNumber, "unknown step " + inQuotes(verb));
  }
  return step;
}

// The inverse of parseMilliseconds, for times that are not negative: it writes no more decimals
// than needed, so 1'250'000 becomes 1.25.
std::string formatMilliseconds(VirtualNs ns) {
  std::string text = std::to_string(ns / kNsPerMs);
  VirtualNs rest = ns % kNsPerMs;
  if (rest == 0) return text;
  std::string fraction = std::to_string(rest);
  // Restores the leading zeros that to_string drops: a rest of 5'000 becomes 005000 and then,
  // trimmed, 005. The trimming stops because the rest is not zero.
  fraction.insert(0, 6 - fraction.size(), '0');
  while (fraction.back() == '0') fraction.pop_back();
  return text + "." + fraction;
}

std::string bracketed(std::string_view name) {
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on
  // "<" + std::string(...) + ">".
  std::string word(1, '<');
  word.append(name);
  word.push_back('>');
  return word;
}

// The `key` line's word for one key that is not plain text.
std::string keyWord(const std::string& key) {
  // Names are tried before numbers, so a carriage return is written <Enter> and not <Code 13>.
  for (const NamedKey& k : kNamedKeys) {
    if (k.key == key) return bracketed(k.name);
  }
  const auto code = [](char c) { return std::to_string(static_cast<unsigned char>(c)); };
  if (key.size() == 1 && key[0] != '\0') return bracketed("Code " + code(key[0]));
  if (key.size() == 2 && key[0] == '\0') return bracketed("Ext " + code(key[1]));
  // A lone NUL ends up here, as when the keys stop right after one.
  throw std::invalid_argument("not a key pollKey can hand out");
}

// A word that reads back as itself: quoted when it holds a blank, a quote or
// a control character (a tab would split it, a CR at its end would be lost
// with the line end), or starts like a comment or a key name.
std::string textWord(const std::string& text) {
  const auto control = [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  };
  const bool plain = !text.empty() && text.find_first_of(" \"") == std::string::npos &&
                     std::none_of(text.begin(), text.end(), control) && text[0] != '#' &&
                     text[0] != '<';
  if (plain) return text;
  std::string word = "\"";
  for (char c : text) word += c == '"' ? std::string("\"\"") : std::string(1, c);
  return word + "\"";
}

// Gathers each run of printable characters into one `key` line and gives every other key a line of
// its own: "ab", a carriage return and "c" become `key ab`, `key <Enter>` and `key c`. One Key
// step can thus read back as several that type the same; empty keys give no line.
std::string formatKeys(std::string_view keys) {
  std::string lines, text;
  const auto flushText = [&] {
    if (!text.empty()) lines += "key " + textWord(text) + "\n";
    text.clear();
  };
  while (!keys.empty()) {
    const std::string_view key = firstKey(keys);
    keys.remove_prefix(key.size());
    if (key.size() == 1 && isPrintable(key[0])) {
      text += key;
    } else {
      // The text gathered so far comes before this key, so it has to be written first.
      flushText();
      lines += "key " + keyWord(std::string(key)) + "\n";
    }
  }
  flushText();
  return lines;
}

const char* buttonName(Button b) { return b == Button::Bottom ? "bottom" : "top"; }

}  // namespace

// What a script line holds is quoted back escaped: it may be anything.
ScriptError::ScriptError(int lineNumber, const std::string& what)
    : std::runtime_error("line " + std::to_string(lineNumber) + ": " + printable(what)),
      line(lineNumber),
      problem(printable(what)) {}

std::vector<Step> parseScript(std::string_view text) {
  text = withoutByteOrderMark(text);
  std::vector<Step> steps;
  VirtualNs total = 0;  // the waits so far
  int lineNumber = 0;
  std::size_t start = 0;
  // With <= a text that ends in a line end gets one last empty line, which holds no tokens and is
  // skipped. Once the end is reached, start becomes size + 1 and the loop stops.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // Lines may end in CR LF. Only one CR is dropped, and one inside the line stays.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++lineNumber;
    start = end + 1;
    std::vector<Token> tokens = tokenize(line, lineNumber);
    if (tokens.empty()) continue;
    if (tokens[0].quoted) throw ScriptError(lineNumber, "a step must not be quoted");
    const std::string verb = tokens[0].text;
    tokens.erase(tokens.begin());
    steps.push_back(parseStep(verb, tokens, lineNumber));
    // Compares with the room left instead of adding first. As total never passes the limit,
    // neither the subtraction nor the sum below can overflow.
    if (steps.back().wait > kLongestScriptNs - total) {
      throw ScriptError(lineNumber, "the waits add up to more than 100 years");
    }
    total += steps.back().wait;
  }
  return steps;
}

// Each line written ends in a line end, so results can be joined as they are. `step.line` is not
// used, and comments or blank lines of a parsed script do not come back.
std::string formatStep(const Step& step) {
  switch (step.kind) {
    case StepKind::Wait: return "wait " + formatMilliseconds(step.wait) + "\n";
    case StepKind::Stick:
      return "stick " + std::to_string(step.stick.x) + " " + std::to_string(step.stick.y) + "\n";
    case StepKind::Press: return std::string("press ") + buttonName(step.button) + "\n";
    case StepKind::Release: return std::string("release ") + buttonName(step.button) + "\n";
    case StepKind::Click: return std::string("click ") + buttonName(step.button) + "\n";
    case StepKind::Key: return formatKeys(step.keys);
    case StepKind::Dump: return "dump " + textWord(step.path) + "\n";
    case StepKind::Png: return "png " + textWord(step.path) + "\n";
    case StepKind::Quit: return "quit\n";
  }
  return {};
}

std::string formatScript(std::span<const Step> steps) {
  std::string text;
  for (const Step& step : steps) text += formatStep(step);
  return text;
}

// Gives a view into `keys`: two characters when a NUL has one after it, otherwise one. A NUL at
// the very end comes back alone, and empty keys give an empty view, so a loop over keys must test
// for empty itself.
std::string_view firstKey(std::string_view keys) {
  return keys.substr(0, keys.size() >= 2 && keys[0] == '\0' ? 2 : 1);
}

// Stops at the latest time instead of overflowing, which is why the test comes before the sum.
// `end` must not be negative, or the subtraction itself could overflow.
VirtualNs addWait(VirtualNs end, VirtualNs wait) {
  constexpr VirtualNs kLatest = std::numeric_limits<VirtualNs>::max();
  return wait > kLatest - end ? kLatest : end + wait;
}

// Steps built in code have not passed parseScript's limit, so the sum goes through addWait.
VirtualNs scriptEnd(std::span<const Step> steps) {
  VirtualNs end = 0;
  for (const Step& step : steps) {
    if (step.kind == StepKind::Wait) end = addWait(end, step.wait);
  }
  return end;
}

// `end` is the time the text written so far has reached, and it is moved on for the next call.
// With end at 1'000'000 and at 3'500'000 this writes `wait 2.5`, then the step. When `at` is not
// later, no wait is written and `end` stays. A wait inside `step` itself is not added to `end`.
std::string formatStepAt(VirtualNs& end, VirtualNs at, const Step& step) {
  std::string text;
  if (at > end) {
    // Relies on a new Step being of kind Wait, since only its length is set here.
    Step wait;
    wait.wait = at - end;
    text = formatStep(wait);
    end = at;
  }
  return text + formatStep(step);
}

}  // namespace cw
