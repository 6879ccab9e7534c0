// The message catalogue: the .mo reader, the code page conversion, the
// choice of language and the lookup the program's tr calls.
//
// A .mo file (gettext's compiled catalogue) is a header of 32-bit numbers,
// then two tables of (length, offset) pairs, the English ids sorted and
// their translations in the same order. Everything is checked against the
// file's size before it is read, so a broken file gives no catalogue
// rather than a read outside it.

#include "platform/catalogue.hpp"

#include <array>
#include <cctype>
#include <cstdint>

#include "platform/machine.hpp"

namespace cw {
namespace {

constexpr std::uint32_t kMoMagic = 0x950412de;
constexpr std::uint32_t kMoMagicSwapped = 0xde120495;

struct MoReader {
  std::string_view bytes;
  bool swapped = false;

  std::optional<std::uint32_t> word(std::size_t at) const {
    if (at > bytes.size() || bytes.size() - at < 4) return std::nullopt;
    std::uint32_t w = 0;
    for (int i = 0; i < 4; ++i) {
      const int shift = swapped ? 8 * (3 - i) : 8 * i;
      w |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << shift;
    }
    return w;
  }

  // The string of entry `index` of the table at `table`.
  std::optional<std::string_view> string(std::uint32_t table, std::uint32_t index) const {
    const std::size_t entry = static_cast<std::size_t>(table) + 8 * std::size_t{index};
    const auto length = word(entry);
    const auto offset = word(entry + 4);
    if (!length || !offset || *offset > bytes.size() || bytes.size() - *offset < *length) {
      return std::nullopt;
    }
    return bytes.substr(*offset, *length);
  }
};

// The code page's characters from 128 that a catalogue may use: its
// accented letters, currency signs and Spanish and French marks.
constexpr std::array<char32_t, 48> kCodePageFrom128 = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0,   0xE5,   0xE7,  0xEA, 0xEB, 0xE8, 0xEF,
    0xEE, 0xEC, 0xC4, 0xC5, 0xC9, 0xE6,   0xC6,   0xF4,  0xF6, 0xF2, 0xFB, 0xF9,
    0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5,   0x20A7, 0x192, 0xE1, 0xED, 0xF3, 0xFA,
    0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0x2310, 0xAC,   0xBD,  0xBC, 0xA1, 0xAB, 0xBB};
// Letters the code page has further on, at their codes there, and the
// Portuguese ones with tilde it lacks, where code page 850 has them.
struct FurtherLetter {
  char32_t c;
  unsigned char code;
};
constexpr FurtherLetter kFurtherLetters[] = {
    {0xDF, 225},  // sharp s
    {0xE3, 198},  // a with tilde
    {0xC3, 199},  // A with tilde
    {0xF5, 228},  // o with tilde
};

char codePageByte(char32_t c, char missing) {
  if (c < 0x80) return static_cast<char>(c);
  for (std::size_t i = 0; i < kCodePageFrom128.size(); ++i) {
    if (kCodePageFrom128[i] == c) return static_cast<char>(128 + i);
  }
  for (const FurtherLetter& letter : kFurtherLetters) {
    if (letter.c == c) return static_cast<char>(letter.code);
  }
  if (c == 0xA0) return ' ';                    // no-break space
  if (c == 0x2018 || c == 0x2019) return '\'';  // typographic apostrophes
  return missing;
}

// Splits "de_DE.UTF-8@euro" into the names gettext tries: "de_DE", "de".
void addLocaleNames(std::vector<std::string>& out, std::string_view locale) {
  const std::size_t end = locale.find_first_of(".@");
  std::string name(locale.substr(0, end));
  for (char& c : name) {
    if (c == '-') c = '_';  // a browser's "de-AT"
  }
  if (name.empty()) return;
  out.push_back(name);
  if (const std::size_t underscore = name.find('_'); underscore != std::string::npos) {
    out.push_back(name.substr(0, underscore));
  }
}

// "C", "POSIX" and "C.UTF-8": the locale that speaks the program's own texts.
bool isPlainLocale(std::string_view locale) {
  const std::string_view name = locale.substr(0, locale.find('.'));
  return name == "C" || name == "POSIX";
}

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

std::optional<std::map<std::string, std::string>> readMoTexts(std::string_view bytes) {
  MoReader mo{bytes};
  const auto magic = mo.word(0);
  if (!magic || (*magic != kMoMagic && *magic != kMoMagicSwapped)) return std::nullopt;
  mo.swapped = *magic == kMoMagicSwapped;
  const auto count = mo.word(8);
  const auto ids = mo.word(12);
  const auto texts = mo.word(16);
  if (!count || !ids || !texts) return std::nullopt;
  std::map<std::string, std::string> found;
  for (std::uint32_t i = 0; i < *count; ++i) {
    const auto id = mo.string(*ids, i);
    const auto text = mo.string(*texts, i);
    if (!id || !text) return std::nullopt;
    if (id->empty() || text->empty()) continue;  // the header, or not translated
    // A plural entry holds its forms after NULs: the first form serves.
    found.emplace(std::string(id->substr(0, id->find('\0'))),
                  std::string(text->substr(0, text->find('\0'))));
  }
  return found;
}

namespace {

// The catalogue in the screen font's code page (the program's screens) or
// as UTF-8 (what grown-ups read on a terminal or in a message box).
std::optional<Catalogue> readMo(std::string_view bytes, bool inCodePage437) {
  std::optional<std::map<std::string, std::string>> texts = readMoTexts(bytes);
  if (!texts) return std::nullopt;
  Catalogue catalogue;
  for (const auto& [english, text] : *texts) {
    catalogue.texts.emplace(english, inCodePage437 ? utf8ToCodePage437(text) : text);
  }
  return catalogue;
}

}  // namespace

std::optional<Catalogue> readMoCatalogue(std::string_view bytes) { return readMo(bytes, true); }

std::string utf8ToCodePage437(std::string_view utf8, char missing) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int length = lead < 0x80         ? 1
                       : (lead >> 5) == 6  ? 2
                       : (lead >> 4) == 14 ? 3
                       : (lead >> 3) == 30 ? 4
                                           : 0;
    if (length == 0 || utf8.size() - i < static_cast<std::size_t>(length)) {
      out.push_back(missing);
      ++i;
      continue;
    }
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    bool broken = false;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((next >> 6) != 2) broken = true;
      c = (c << 6) | (next & 0x3F);
    }
    if (broken) {
      out.push_back(missing);
      ++i;
      continue;
    }
    out.push_back(codePageByte(c, missing));
    i += static_cast<std::size_t>(length);
  }
  return out;
}

std::string codePage437ToUtf8(std::string_view text) {
  std::string out;
  for (const char byte : text) {
    const auto b = static_cast<unsigned char>(byte);
    char32_t c = b < 0x80 ? b : U'?';
    if (b >= 0x80 && b < 0x80 + kCodePageFrom128.size()) c = kCodePageFrom128[b - 0x80];
    for (const FurtherLetter& letter : kFurtherLetters) {
      if (letter.code == b) c = letter.c;
    }
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

namespace {

Catalogue chooseBuiltIn(const std::vector<std::string>& wanted,
                        const std::vector<BuiltInCatalogue>& from, bool inCodePage437) {
  for (const std::string& language : wanted) {
    if (language == "en" || language.starts_with("en_") || isPlainLocale(language)) break;
    for (const BuiltInCatalogue& built : from) {
      if (language != built.language) continue;
      if (std::optional<Catalogue> c = readMo(built.moBytes, inCodePage437)) {
        c->language = built.language;
        return *c;
      }
    }
  }
  return {};
}

}  // namespace

Catalogue chooseCatalogue(const std::vector<std::string>& wanted,
                          const std::vector<BuiltInCatalogue>& from) {
  return chooseBuiltIn(wanted, from, true);
}

Catalogue grownUpsCatalogue(const std::vector<std::string>& wanted) {
  return chooseBuiltIn(wanted, builtInCatalogues(), false);
}

std::string_view translated(const Catalogue& c, std::string_view english) {
  const auto found = c.texts.find(english);
  return found == c.texts.end() ? english : std::string_view(found->second);
}

std::vector<std::string> wantedLanguages(std::string_view option, EnvironmentLookup env) {
  std::vector<std::string> wanted;
  addLocaleNames(wanted, option);
  std::string locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const auto value = env(name); value && !value->empty()) {
      locale = *value;
      break;
    }
  }
  // gettext ignores LANGUAGE in the plain locale only, "C" or "POSIX"
  // itself: C.UTF-8, a desktop's usual fallback, still takes the list.
  if (locale.empty() || locale == "C" || locale == "POSIX") {
    wanted.push_back("C");
    return wanted;
  }
  if (const auto list = env("LANGUAGE"); list && !list->empty()) {
    std::string_view rest = *list;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      addLocaleNames(wanted, rest.substr(0, colon));
      rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
  }
  addLocaleNames(wanted, locale);
  return wanted;
}

std::string_view tr(const Machine& m, std::string_view english) {
  const auto found = m.messages.texts.find(english);
  return found == m.messages.texts.end() ? english : std::string_view(found->second);
}

std::string_view tr(const Machine& m, std::string_view context, std::string_view english) {
  std::string key(context);
  key += '\x04';  // how a .mo file joins a context to its text
  key += english;
  const auto found = m.messages.texts.find(key);
  return found == m.messages.texts.end() ? english : std::string_view(found->second);
}

AnswerLetters answerLetters(const Machine& m) {
  // TRANSLATORS: the key that answers yes to "Try again (Y/N)?" and the
  // other yes/no questions; one letter.
  // At most 1 column.
  const std::string yes = lowerCase(tr(m, "y"));
  // TRANSLATORS: the key that answers no; one letter.
  // At most 1 column.
  const std::string no = lowerCase(tr(m, "n"));
  if (yes.size() != 1 || no.size() != 1 || yes == no) return {};
  return {yes.front(), no.front()};
}

std::optional<bool> yesNoAnswer(std::string_view key, AnswerLetters translated) {
  if (key.size() != 1) return std::nullopt;
  const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(key.front())));
  if (c == translated.yes) return true;
  if (c == translated.no) return false;
  if (c == 'y') return true;
  if (c == 'n') return false;
  return std::nullopt;
}

}  // namespace cw
