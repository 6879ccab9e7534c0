#include "platform/speech.hpp"

#include <cctype>
#include <map>

#include "platform/catalogue.hpp"
#include "platform/machine.hpp"

namespace cw {
namespace {

// Printed texts that read badly aloud, and what is said for them: a key's
// name in angle brackets, "(Y/N)", a row of blanks to fill in. The spoken
// forms are translated under kSpokenContext, so a translator sees them
// apart from the printed ones.
struct SpokenForm {
  std::string_view printed;
  const char* spoken;
};
constexpr SpokenForm kSpokenForms[] = {
    {"Type title and press <ENTER>.", NC_("spoken", "Type the title and press Enter.")},
    {"Try again (Y/N)?", NC_("spoken", "Try again? Yes or no?")},
    {" Try again (Y/N)?", NC_("spoken", "Try again? Yes or no?")},
    {"    <press any key when done>", NC_("spoken", "Press any key when you are done.")},
    {"<Picture Menu>", NC_("spoken", "Picture menu")},
    {"<Printer Menu>", NC_("spoken", "Printer menu")},
    {"<Press number (1-3) of choice>",
     NC_("spoken", "Press the number of your choice, 1, 2 or 3.")},
    {"Press <Enter> when Printer ready.", NC_("spoken", "Press Enter when the printer is ready.")},
    {"1 - Print Black on White", NC_("spoken", "1: print black on white.")},
    {"2 - Print White on Black", NC_("spoken", "2: print white on black.")},
    {"3 - Return to Main Menu", NC_("spoken", "3: back to the menu.")},
    {"press <ESC> and then the top", NC_("spoken", "press Escape and then the top")},
    {"Top    Button: Flip/flop between", NC_("spoken", "Top button: flip between")},
    {"Bottom Button: Pick from the menu", NC_("spoken", "Bottom button: pick from the menu")},
    {"(Press bottom button to continue)", NC_("spoken", "Press the bottom button to go on.")},
    {"(Press bottom button to return to menu)",
     NC_("spoken", "Press the bottom button to go back to the menu.")},
};

bool endsSentence(std::string_view text) {
  return !text.empty() && std::string_view(".?!:,;").find(text.back()) != std::string_view::npos;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '_')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '_')) text.remove_suffix(1);
  return text;
}

// The English text a printed piece is the translation of; itself when it
// is no text of the catalogue (a title, a number, an English screen).
std::string_view englishOf(const Machine& m, std::string_view printed) {
  for (const auto& [english, translated] : m.messages.texts) {
    if (translated == printed && english.find('\x04') == std::string::npos) return english;
  }
  return printed;
}

// A title (capitals and digits the child typed) with no vowel or with a
// digit in it is said as its letters: "XQZ" as "X Q Z", not a made-up word.
bool isSpelledTitle(std::string_view text) {
  if (text.size() < 2 || text.size() > 8) return false;
  bool vowel = false, digit = false;
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
      digit = true;
    } else if (std::isupper(static_cast<unsigned char>(c)) == 0) {
      return false;
    }
    if (std::string_view("AEIOUY").find(c) != std::string_view::npos) vowel = true;
  }
  return digit || !vowel;
}

std::string spelled(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (!out.empty()) out += ' ';
    out += c;
  }
  return out;
}

std::string spokenPiece(const Machine& m, std::string_view printed) {
  const std::string_view english = englishOf(m, printed);
  for (const SpokenForm& form : kSpokenForms) {
    if (form.printed != english) continue;
    if (const auto spoken = spokenForm(m, form.spoken)) return std::string(*spoken);
    break;  // not translated yet: the words as they are shown
  }
  const std::string_view words = trimmed(printed);
  if (isSpelledTitle(words)) return spelled(words);
  return std::string(words);
}

// Whether `next` goes on with the sentence of `previous`: on the same row
// or the one below (a text wrapped by hand); a blank row ends it.
bool goesOn(const Speech::Piece& previous, const Speech::Piece& next) {
  if (previous.row == 0 || next.row == 0) return false;
  return next.row == previous.row || next.row == previous.row + 1;
}

bool hasWords(std::string_view text) {
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0 || static_cast<unsigned char>(c) >= 128) {
      return true;
    }
  }
  return false;
}

void say(Machine& m, std::string words) {
  if (words.empty()) return;
  const std::string language = speechLanguage(m);
  m.host.say(m.clock.now, language, words);
  m.host.logEvent(m.clock.now, "say " + language + " \"" + words + "\"");
}

}  // namespace

std::optional<std::string_view> spokenForm(const Machine& m, std::string_view english) {
  if (m.messages.language.empty()) return english;
  std::string key(kSpokenContext);
  key += '\x04';  // how a .mo file joins a context to its text
  key += english;
  const auto found = m.messages.texts.find(key);
  if (found == m.messages.texts.end()) return std::nullopt;
  return std::string_view(found->second);
}

void notePrinted(Machine& m, std::string_view text) {
  if (!m.speech.on || m.speech.quiet > 0 || !hasWords(text)) return;
  m.speech.shown.push_back({std::string(text), m.cursor.row, false});
}

void noteDrawnWords(Machine& m, std::initializer_list<std::string_view> english) {
  if (!m.speech.on) return;
  for (const std::string_view words : english) {
    m.speech.shown.push_back({std::string(tr(m, words)), 0, true});
  }
}

void noteLineEnd(Machine& m) {
  if (!m.speech.shown.empty()) m.speech.shown.back().lineEnded = true;
}

std::string spokenText(const Machine& m, const std::vector<Speech::Piece>& pieces) {
  std::string out;
  const Speech::Piece* last = nullptr;
  for (const Speech::Piece& piece : pieces) {
    const std::string words = spokenPiece(m, piece.text);
    if (words.empty()) continue;
    if (last != nullptr) out += goesOn(*last, piece) || endsSentence(out) ? " " : ". ";
    for (const char c : words) {
      if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;  // one blank between words
    }
    last = &piece;
  }
  return codePage437ToUtf8(out);
}

void sayShownText(Machine& m) {
  if (m.speech.shown.empty()) return;
  std::vector<Speech::Piece> pieces;
  pieces.swap(m.speech.shown);
  say(m, spokenText(m, pieces));
}

void sayNow(Machine& m, std::string_view words) {
  if (!m.speech.on) return;
  m.speech.shown.clear();
  say(m, codePage437ToUtf8(words));
}

std::string speechLanguage(const Machine& m) {
  return m.messages.language.empty() ? "en" : m.messages.language;
}

QuietPrinting::QuietPrinting(Machine& m) : m_(m) { ++m_.speech.quiet; }
QuietPrinting::~QuietPrinting() { --m_.speech.quiet; }

}  // namespace cw
