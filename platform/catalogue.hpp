#pragma once
// The program's texts in the child's language: a message catalogue read
// from a compiled gettext file (.mo), its English message ids mapped to
// texts already in the screen font's code page (437), so that printing a
// translated text is printing bytes as before.
//
// The program marks every text it shows with tr(m, "...") where it prints
// it, or with N_("...") where it only names it in a table (translated
// when printed); tools/update-pot.sh finds both. With no catalogue, or a
// text the catalogue lacks, the English text is shown unchanged.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

struct Machine;

struct Catalogue {
  std::string language;                                   // "de", "fr_CA"; empty: English
  std::map<std::string, std::string, std::less<>> texts;  // English -> code page 437
};

// The catalogue of a .mo file's bytes (either byte order); nothing for a
// file that is not one or whose tables point outside it. Entries left
// empty (untranslated) are left out, as gettext does.
std::optional<Catalogue> readMoCatalogue(std::string_view bytes);

// The .mo file's texts as they are (UTF-8), by their keys (a context, 0x04,
// then the English id, for an entry with a context); nothing for a file
// that is not a whole catalogue. For the tools that write the catalogues
// into other forms (the web page's languages).
std::optional<std::map<std::string, std::string>> readMoTexts(std::string_view bytes);

// UTF-8 to the screen font's code page: the code page's letters become its
// bytes (and a, A and o with tilde, which it lacks, code page 850's), plain
// ASCII stays, anything else (and broken UTF-8) becomes `missing`.
std::string utf8ToCodePage437(std::string_view utf8, char missing = '?');

// The code page's bytes as UTF-8 (for the window's title): each byte from
// 128 that a catalogue can hold as its letter, any other as '?'.
std::string codePage437ToUtf8(std::string_view text);

// The catalogues built into the program, one per language (from po/*.po).
struct BuiltInCatalogue {
  const char* language;
  std::string_view moBytes;
};
const std::vector<BuiltInCatalogue>& builtInCatalogues();

// The first of `wanted` (gettext's order: "de_AT", then "de") that has a
// catalogue among `from` (the built-in ones); English (an empty catalogue)
// when none has, or when English comes first.
Catalogue chooseCatalogue(const std::vector<std::string>& wanted,
                          const std::vector<BuiltInCatalogue>& from = builtInCatalogues());

// The same language's texts for grown-ups (--help, the message box of a
// start that failed), kept in UTF-8 as a terminal and the desktop show
// them; English (empty) where chooseCatalogue gives English.
Catalogue grownUpsCatalogue(const std::vector<std::string>& wanted);

// The translation of `english` in `c`, or `english` itself.
std::string_view translated(const Catalogue& c, std::string_view english);

// The languages a user asks for, in gettext's order: `option` (the
// --language option or the language setting) first; then, unless the
// locale is plain "C" or "POSIX" (C.UTF-8 is not), LANGUAGE's
// colon-separated list; then LC_ALL,
// LC_MESSAGES or LANG, the first one set. Each "ll_CC.charset@mod" also
// asks for "ll_CC" and "ll".
using EnvironmentLookup = std::optional<std::string> (*)(const char* name);
std::vector<std::string> wantedLanguages(std::string_view option, EnvironmentLookup env);

// Marks a text for the catalogue where it cannot be translated yet (a
// table of texts); the one who prints it passes it through tr.
constexpr const char* N_(const char* english) { return english; }

// The text in the machine's language: the catalogue's translation of
// `english`, or `english` itself.
std::string_view tr(const Machine& m, std::string_view english);

// The same for a text that can also come from a disk (an add-on set's
// name): looked up under a context of its own (gettext's msgctxt), so that
// a name that happens to read as one of the program's messages is not
// given that message's translation. A text the catalogue does not know in
// that context is shown as it is.
std::string_view tr(const Machine& m, std::string_view context, std::string_view english);

// The context of the add-on sets' names (tools/update-pot.sh gives it).
constexpr std::string_view kSetNameContext = "add-on set name";

// The answer letters of a yes/no question in the machine's language
// (English "y" and "n" when it has none). Both letters are lower case.
struct AnswerLetters {
  char yes = 'y';
  char no = 'n';
};
AnswerLetters answerLetters(const Machine& m);

// Whether `key` answers yes (true), no (false) or neither: the translated
// letter in either case, and the English one unless the translation gives
// that letter the other meaning.
std::optional<bool> yesNoAnswer(std::string_view key, AnswerLetters translated);

}  // namespace cw
