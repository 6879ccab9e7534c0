#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "module/printers/printers.hpp"
#include "platform/catalogue.hpp"
#include "platform/errors.hpp"
#include "platform/machine.hpp"
#include "platform/png.hpp"
#include "platform/text.hpp"
#include "shell/options.hpp"
#include "storage/file_menu.hpp"
#include "tests/scenario.hpp"
#include "tests/shell_fixture.hpp"
#include "tests/test_pad_fixture.hpp"
#include "tools/disk_files.hpp"

namespace cw {
namespace {

using shelltest::showsText;

// ---- A .mo file made by hand ----------------------------------------------

void putWord(std::string& bytes, std::size_t at, std::uint32_t w, bool bigEndian) {
  if (bytes.size() < at + 4) bytes.resize(at + 4);
  for (int i = 0; i < 4; ++i) {
    const int shift = bigEndian ? 8 * (3 - i) : 8 * i;
    bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((w >> shift) & 0xFF);
  }
}

// The entries in the order given (gettext sorts them; the reader need not).
std::string moFile(const std::vector<std::pair<std::string, std::string>>& entries,
                   bool bigEndian = false) {
  const auto n = static_cast<std::uint32_t>(entries.size());
  const std::uint32_t ids = 28, texts = ids + 8 * n;
  std::string bytes;
  putWord(bytes, 0, 0x950412de, bigEndian);
  putWord(bytes, 4, 0, bigEndian);
  putWord(bytes, 8, n, bigEndian);
  putWord(bytes, 12, ids, bigEndian);
  putWord(bytes, 16, texts, bigEndian);
  putWord(bytes, 20, 0, bigEndian);
  putWord(bytes, 24, 0, bigEndian);
  bytes.resize(texts + 8 * n);
  for (std::uint32_t i = 0; i < n; ++i) {
    for (int side = 0; side < 2; ++side) {
      const std::string& s = side == 0 ? entries[i].first : entries[i].second;
      putWord(bytes, (side == 0 ? ids : texts) + 8 * i, static_cast<std::uint32_t>(s.size()),
              bigEndian);
      putWord(bytes, (side == 0 ? ids : texts) + 8 * i + 4,
              static_cast<std::uint32_t>(bytes.size()), bigEndian);
      bytes += s;
      bytes.push_back('\0');
    }
  }
  return bytes;
}

TEST(MoCatalogue, ReadsBothByteOrdersAndLeavesOutTheHeaderAndEmptyTexts) {
  const std::vector<std::pair<std::string, std::string>> entries = {
      {"", "Content-Type: text/plain; charset=UTF-8\n"},
      {"Disk error", "Diskettenfehler"},
      {"Try again", ""},
      {"Bottom", "Abajo"},
      {std::string("picture\0pictures", 16), std::string("Bild\0Bilder", 11)},
      {"File ", "Fichier \xc3\xa9t\xc3\xa9"},
  };
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    const std::optional<Catalogue> c = readMoCatalogue(moFile(entries, bigEndian));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->texts, (std::map<std::string, std::string, std::less<>>{
                            {"Disk error", "Diskettenfehler"},
                            {"Bottom", "Abajo"},
                            {"picture", "Bild"},
                            {"File ", "Fichier \x82t\x82"},
                        }));
  }
}

TEST(MoCatalogue, RefusesFilesThatAreNotWholeCatalogues) {
  const std::string good = moFile({{"Disk error", "Diskettenfehler"}});
  std::string badMagic = good;
  badMagic[0] = 'x';
  std::string countTooBig = good;
  putWord(countTooBig, 8, 1000, false);
  std::string offsetOutside = good;
  putWord(offsetOutside, 28 + 4, 0xFFFFFFF0u, false);
  std::string lengthOutside = good;
  putWord(lengthOutside, 36, 0x7FFFFFFF, false);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"short header", good.substr(0, 12)},
      {"not a catalogue", badMagic},
      {"more entries than the file holds", countTooBig},
      {"a string beyond the end", offsetOutside},
      {"a length beyond the end", lengthOutside},
      {"cut short", good.substr(0, good.size() - 5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(readMoCatalogue(c.bytes));
  }
  EXPECT_TRUE(readMoCatalogue(good));
}

TEST(MoCatalogue, TurnsUtf8IntoTheFontsCodePage) {
  const struct {
    std::string utf8, bytes;
  } cases[] = {
      {"plain", "plain"},
      {"\xc3\xa9t\xc3\xa9", "\x82t\x82"},      // été
      {"gro\xc3\x9f", "gro\xe1"},              // groß
      {"\xc2\xbfQu\xc3\xa9?", "\xa8Qu\x82?"},  // ¿Qué?
      {"\xc3\x84\xc3\x96\xc3\x9c\xc3\x91\xc3\x89\xc3\x87", "\x8e\x99\x9a\xa5\x90\x80"},
      {"p\xc3\xa5 \xc3\x85 pu\xc3\xb2 s\xc3\xac", "p\x86 \x8f pu\x95 s\x8d"},  // på Å può sì
      // The tilde letters code page 437 lacks, where code page 850 has them.
      {"n\xc3\xa3o N\xc3\x83O p\xc3\xb5", "n\xc6o N\xc7O p\xe4"},  // não NÃO põ
      {"\xc3\x95", "?"},                                           // Õ: none
      {"\xc2\xab \xc2\xbb", "\xae \xaf"},                          // « »
      {"l\xe2\x80\x99image", "l'image"},                           // typographic '
      {"a\xc2\xa0?", "a ?"},                                       // no-break space
      {"\xc3\x80 \xe2\x82\xac", "? ?"},                            // À and €: none
      {"\xc3", "?"},                                               // cut short
      {"\xc3(", "?("},                                             // broken
      {"\xff", "?"},
      {"\xf0\x9f\x99\x82!", "?!"},  // an emoji
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(utf8ToCodePage437(c.utf8), c.bytes);
  }
}

// ---- The choice of language ------------------------------------------------

std::map<std::string, std::string> environment;

std::optional<std::string> fromEnvironment(const char* name) {
  const auto found = environment.find(name);
  if (found == environment.end()) return std::nullopt;
  return found->second;
}

// Catalogues of the test's own under three locale names, whatever po/ holds.
const std::vector<BuiltInCatalogue>& someCatalogues() {
  static const std::string mo = moFile({{"Disk error", "?"}});
  static const std::vector<BuiltInCatalogue> catalogues = {{"de", mo}, {"es", mo}, {"fr", mo}};
  return catalogues;
}

TEST(Language, FollowsTheOptionThenGettextsOrder) {
  const struct {
    std::string option;
    std::map<std::string, std::string> env;
    std::string chosen;  // "" for English
  } cases[] = {
      {"", {}, ""},
      {"", {{"LANG", "de_DE.UTF-8"}}, "de"},
      {"", {{"LANG", "fr_CA.UTF-8@latin"}}, "fr"},
      {"", {{"LC_MESSAGES", "es_MX"}, {"LANG", "de_DE"}}, "es"},
      {"", {{"LC_ALL", "fr_FR"}, {"LC_MESSAGES", "es_ES"}, {"LANG", "de_DE"}}, "fr"},
      {"", {{"LC_ALL", ""}, {"LANG", "de_DE"}}, "de"},
      {"", {{"LANGUAGE", "xx:es:de"}, {"LANG", "de_DE.UTF-8"}}, "es"},
      {"", {{"LANGUAGE", "en:de"}, {"LANG", "de_DE.UTF-8"}}, ""},
      {"", {{"LANGUAGE", "es"}, {"LANG", "C"}}, ""},  // the plain locale ignores LANGUAGE
      {"", {{"LANGUAGE", "es"}}, ""},
      {"", {{"LC_ALL", "POSIX"}, {"LANG", "de_DE"}}, ""},
      // Any other locale takes the list, C.UTF-8 too, as the system's programs do.
      {"", {{"LANGUAGE", "fr:de"}, {"LANG", "C.UTF-8"}}, "fr"},
      {"", {{"LANGUAGE", "xx:de"}, {"LC_ALL", "C.utf8"}, {"LANG", "fr_FR"}}, "de"},
      {"", {{"LANGUAGE", "es"}, {"LC_ALL", "C"}, {"LANG", "de_DE"}}, ""},
      {"", {{"LANGUAGE", "de"}, {"LANG", "C.UTF-8@x"}}, "de"},
      {"", {{"LANG", "C.UTF-8"}}, ""},
      {"", {{"LANG", "pt_BR.UTF-8"}}, ""},  // no catalogue: English
      {"de", {}, "de"},
      {"es-AR", {{"LANG", "de_DE"}}, "es"},
      {"fr", {{"LANGUAGE", "es"}, {"LANG", "de_DE"}}, "fr"},
      {"en", {{"LANG", "de_DE"}}, ""},
      {"xx", {{"LANG", "de_DE"}}, "de"},  // an unknown one: the environment's
      {"../../etc/passwd", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option + " / " + (c.env.count("LANG") ? c.env.at("LANG") : ""));
    environment = c.env;
    EXPECT_EQ(
        chooseCatalogue(wantedLanguages(c.option, fromEnvironment), someCatalogues()).language,
        c.chosen);
  }
  environment.clear();
}

// The option and the setting: the command line wins over the file.
TEST(Language, ComesFromTheOptionOrTheSetting) {
  TempDir folder;
  const std::filesystem::path settings = folder / "settings";
  std::ofstream(settings) << "language = fr\n";
  EXPECT_EQ(parseOptions({"--language", "de"}, std::nullopt, std::nullopt).language, "de");
  EXPECT_EQ(parseOptions({}, settings, std::nullopt).language, "fr");
  EXPECT_EQ(parseOptions({"--language=es"}, settings, std::nullopt).language, "es");
  EXPECT_EQ(parseOptions({}, std::nullopt, std::nullopt).language, "");
  EXPECT_THROW(parseOptions({"--language", ""}, std::nullopt, std::nullopt), UsageError);
}

// ---- Yes and no --------------------------------------------------------------

TEST(Language, YesAndNoTakeTheTranslatedLettersAndTheEnglishOnes) {
  const AnswerLetters german{'j', 'n'}, odd{'n', 'y'};
  const struct {
    std::string key;
    AnswerLetters letters;
    std::optional<bool> yes;
  } cases[] = {
      {"j", german, true}, {"J", german, true},  {"y", german, true},
      {"Y", german, true}, {"n", german, false}, {"N", german, false},
      {"x", german, {}},   {"ja", german, {}},   {"", german, {}},
      {"y", {}, true},     {"n", {}, false},     {"j", {}, {}},
      {"n", odd, true},    {"Y", odd, false},    {std::string("\0j", 2), german, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(yesNoAnswer(c.key, c.letters), c.yes);
  }
  // The file menu's questions: the German yes retries, the German no goes on.
  ASSERT_TRUE(saveErrorAnswer("J", german));
  EXPECT_EQ(saveErrorAnswer("J", german)->kind, TrapOutcome::Kind::Retry);
  EXPECT_EQ(loadErrorAnswer("j", german)->kind, TrapOutcome::Kind::Retry);
  EXPECT_FALSE(saveErrorAnswer("J"));
}

// ---- The built-in catalogues -------------------------------------------------

std::vector<Catalogue> everyCatalogue() {
  std::vector<Catalogue> all;
  for (const BuiltInCatalogue& built : builtInCatalogues()) {
    std::optional<Catalogue> c = readMoCatalogue(built.moBytes);
    if (!c) ADD_FAILURE() << built.language << ": not a catalogue";
    if (!c) continue;
    c->language = built.language;
    all.push_back(std::move(*c));
  }
  return all;
}

// Every po/LANGUAGE.po is built in, and nothing else.
TEST(Catalogues, EveryCatalogueOfPoIsBuiltIn) {
  std::vector<std::string> inPo;
  for (const auto& file :
       std::filesystem::directory_iterator(std::filesystem::path(CW_SOURCE_DIR) / "po")) {
    if (file.path().extension() == ".po") inPo.push_back(file.path().stem().string());
  }
  std::vector<std::string> languages;
  for (const Catalogue& c : everyCatalogue()) languages.push_back(c.language);
  std::sort(inPo.begin(), inPo.end());
  std::sort(languages.begin(), languages.end());
  EXPECT_FALSE(inPo.empty());
  EXPECT_EQ(languages, inPo);
}

// The template's entries (po/crayonwhirligig.pot): what the program's
// sources say of each text, above all how many columns it has where it is
// printed (a translator comment "at most 34 columns").
struct TemplateEntry {
  std::string key;  // the catalogue's key: context, 0x04, English; or the English
  std::string comments;
  std::vector<std::string> places;  // "shell/help.cpp", "data/menu.draw"
  std::optional<std::size_t> room;  // the fewest columns (or big letters) a comment gives
  bool unlimited = false;           // its comment says it has no width limit

  // Shown on the program's screens (its sources and its disk's drawings),
  // not by the desktop or the web page.
  bool onScreen() const {
    if (key.starts_with("spoken\x04")) return false;  // said aloud, never shown
    // The grown-ups' texts of --help and the start-up box are no screen's either.
    return std::any_of(places.begin(), places.end(), [](const std::string& p) {
      return (p.ends_with(".cpp") && p != "shell/options.cpp" && p != "shell/main.cpp") ||
             p.starts_with("data/");
    });
  }
};

std::string unquoted(const std::string& line, std::size_t from) {
  std::string text;
  for (std::size_t i = from + 1; i + 1 < line.size(); ++i) {
    if (line[i] == '\\' && i + 2 < line.size()) {
      ++i;
      text += line[i] == 'n' ? '\n' : line[i];
    } else {
      text += line[i];
    }
  }
  return text;
}

// The numbers of "at most N columns" and "at most N big letters" in a
// comment line, in any letter case. (No std::regex: GCC 12 warns inside it
// under the sanitizers.)
std::vector<std::size_t> roomsIn(std::string line) {
  for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::vector<std::size_t> rooms;
  const std::string lead = "at most ";
  for (std::size_t at = line.find(lead); at != std::string::npos; at = line.find(lead, at + 1)) {
    std::size_t end = at + lead.size();
    std::size_t n = 0;
    bool digits = false;
    while (end < line.size() && std::isdigit(static_cast<unsigned char>(line[end])) != 0) {
      n = n * 10 + static_cast<std::size_t>(line[end++] - '0');
      digits = true;
    }
    const std::string rest = line.substr(end);
    if (digits && (rest.starts_with(" column") || rest.starts_with(" big letter"))) {
      rooms.push_back(n);
    }
  }
  return rooms;
}

const std::vector<TemplateEntry>& templateEntries() {
  static const std::vector<TemplateEntry> entries = [] {
    std::vector<TemplateEntry> found;
    std::ifstream pot(std::filesystem::path(CW_SOURCE_DIR) / "po" / "crayonwhirligig.pot");
    TemplateEntry entry;
    std::string context;
    bool inId = false;  // msgid read, its msgstr not yet
    for (std::string line; std::getline(pot, line);) {
      if (line.starts_with("#. ")) {
        entry.comments += line.substr(3) + "\n";
        for (const std::size_t columns : roomsIn(line)) {
          entry.room = entry.room ? std::min(*entry.room, columns) : columns;
        }
        // A remark may run over two comment lines.
        std::string joined = entry.comments;
        std::replace(joined.begin(), joined.end(), '\n', ' ');
        if (joined.find("no width limit") != std::string::npos) entry.unlimited = true;
      } else if (line.starts_with("#: ")) {
        std::istringstream places(line.substr(3));
        for (std::string place; places >> place;) entry.places.push_back(place);
      } else if (line.starts_with("msgctxt ")) {
        context = unquoted(line, 8) + '\x04';
      } else if (line.starts_with("msgid ")) {
        entry.key = context + unquoted(line, 6);
        inId = true;
      } else if (inId && line.starts_with("\"")) {
        entry.key += unquoted(line, 0);  // a text of several lines goes on
      } else if (inId) {
        if (entry.key != context) found.push_back(entry);
        inId = false;
        entry = {};
        context.clear();
      }
    }
    return found;
  }();
  return entries;
}

const TemplateEntry* templateEntry(const std::string& key) {
  for (const TemplateEntry& e : templateEntries()) {
    if (e.key == key) return &e;
  }
  return nullptr;
}

// Texts the desktop or the web page shows, not the program's screens.
bool offScreen(const std::string& key) {
  const TemplateEntry* e = templateEntry(key);
  return e != nullptr && !e->onScreen();
}

std::size_t lengthIn(const Catalogue& c, const std::string& english) {
  const auto found = c.texts.find(english);
  return (found == c.texts.end() ? english : found->second).size();
}

// Each text of the screens has its room in a translator comment, and every
// translation keeps to it.
TEST(Catalogues, EveryTextFitsWhereTheEnglishStands) {
  for (const TemplateEntry& e : templateEntries()) {
    if (!e.onScreen()) continue;
    EXPECT_TRUE(e.room || e.unlimited)
        << "\"" << e.key << "\" has no comment saying how many columns it has (at most N columns)";
  }
  for (const Catalogue& c : everyCatalogue()) {
    SCOPED_TRACE(c.language);
    for (const TemplateEntry& e : templateEntries()) {
      if (!e.onScreen()) continue;
      const auto found = c.texts.find(e.key);
      if (found == c.texts.end()) {
        ADD_FAILURE() << "\"" << e.key << "\" is not translated";
        continue;
      }
      if (e.room) {
        EXPECT_LE(found->second.size(), *e.room) << "\"" << found->second << "\"";
      }
    }
    for (const auto& [key, text] : c.texts) {
      EXPECT_TRUE(templateEntry(key)) << "\"" << key << "\" is not in the template";
    }
    // The lines made of parts, in the message area (34 columns).
    for (const char* failure : {"No printer here,", "Printer trouble,", "Print not kept,",
                                "Prints folder full,", "Wait a little,"}) {
      EXPECT_LE(lengthIn(c, failure) + lengthIn(c, " press any key."), 34u) << failure;
    }
    for (const char* error : {"Disk is full. ", "Write protected. ", "Disk error. "}) {
      EXPECT_LE(lengthIn(c, error) + lengthIn(c, "Try again (Y/N)?"), 34u) << error;
    }
    EXPECT_LE(lengthIn(c, "File ") + 8 + lengthIn(c, " not found."), 34u);
    // The fatal report's "Error 61: Disk full" from column 2.
    for (const char* error :
         {"Illegal function call", "File not found", "Bad file mode", "File already open",
          "Device I/O error", "Disk full", "Input past end", "Bad file name",
          "Disk write protected", "Disk not ready", "Path/File access error", "Internal error"}) {
      EXPECT_LE(lengthIn(c, "Error ") + 4 + lengthIn(c, error), 39u) << error;
    }
    // The help's button lines go on in column 16, as the lines below them.
    for (const char* label :
         {"Top    Button: Flip/flop between", "Bottom Button: Pick from the menu"}) {
      const std::string& line = c.texts.at(label);
      EXPECT_TRUE(line.size() > 15 && line[14] == ' ' && line[15] != ' ') << line;
    }
  }
}

// The big letters are those of data/letters.txt (A to Z, "?", "!", the
// Spanish opening question mark, Portuguese A with tilde) and the blank; a
// translation of a big text may use no others.
TEST(Catalogues, BigTextsUseOnlyTheBigLetters) {
  const DataSources data(std::filesystem::path(CW_SOURCE_DIR) / "data");
  std::string bigLetters = " ";
  for (const auto& [letter, grid] : data.font().letters) bigLetters += letter;
  ASSERT_NE(bigLetters.find('Z'), std::string::npos);
  for (const Catalogue& c : everyCatalogue()) {
    for (const char* big : {"FILES", "CLEAR THE PAD?", "YES", "NO"}) {
      const std::string& text = c.texts.at(big);
      EXPECT_EQ(text.find_first_not_of(bigLetters), std::string::npos)
          << c.language << ": \"" << text << "\"";
    }
  }
}

TEST(Catalogues, TheQuestionsShowTheAnswerLetters) {
  NullHost host;
  for (Catalogue& c : everyCatalogue()) {
    SCOPED_TRACE(c.language);
    Machine m(host);
    m.messages = c;
    const AnswerLetters letters = answerLetters(m);
    ASSERT_NE(letters.yes, letters.no);
    std::string shown = "(";
    shown += static_cast<char>(letters.yes - 'a' + 'A');
    shown += '/';
    shown += static_cast<char>(letters.no - 'a' + 'A');
    shown += ')';
    for (const char* q : {"Try again (Y/N)?", " Try again (Y/N)?"}) {
      EXPECT_NE(std::string(tr(m, q)).find(shown), std::string::npos) << tr(m, q);
    }
  }
}

// Every letter a catalogue uses has its own glyph, not the one for codes
// the font does not draw.
TEST(Catalogues, TheFontDrawsEveryLetterTheyUse) {
  NullHost host;
  Machine undrawn(host);
  printText(undrawn, "\x01");
  for (const Catalogue& c : everyCatalogue()) {
    for (const auto& [english, text] : c.texts) {
      if (offScreen(english)) continue;
      for (const char letter : text) {
        Machine m(host);
        printText(m, std::string(1, letter));
        EXPECT_NE(m.screen, undrawn.screen)
            << c.language << ": code " << static_cast<int>(static_cast<unsigned char>(letter))
            << " in \"" << text << "\"";
      }
    }
  }
}

// The page's own keyboard types its keys into the program: three rows of
// small letters, each one the font draws, as many to a row as the page
// has room for.
TEST(Catalogues, ThePagesKeyboardHasThreeRowsOfLettersTheFontDraws) {
  NullHost host;
  Machine undrawn(host);
  printText(undrawn, "\x01");
  const std::string key = std::string("web page") + '\x04' + "qwertyuiop asdfghjkl zxcvbnm";
  for (const Catalogue& c : everyCatalogue()) {
    const auto found = c.texts.find(key);
    if (found == c.texts.end()) continue;  // the English keys
    SCOPED_TRACE(c.language + ": \"" + found->second + "\"");
    std::vector<std::string> rows;
    for (std::istringstream in(found->second); in;) {
      std::string row;
      if (in >> row) rows.push_back(row);
    }
    ASSERT_EQ(rows.size(), 3u);
    for (const std::string& row : rows) {
      EXPECT_LE(row.size(), 11u) << row;
      for (const char letter : row) {
        // A letter the code page lacks came as '?'.
        const auto code = static_cast<unsigned char>(letter);
        EXPECT_TRUE(std::islower(code) || code >= 128) << row;
        Machine m(host);
        printText(m, std::string(1, letter));
        EXPECT_NE(m.screen, undrawn.screen) << "code " << static_cast<int>(code);
      }
    }
  }
}

// ---- The report when the program must stop -----------------------------------

TEST(Report, NamesFillTheTextInTurnOrByNumber) {
  const struct {
    const char* text;
    std::vector<std::string> names;
    const char* filled;
  } cases[] = {
      {"loading %s from the disk", {"MENU.PIC"}, "loading MENU.PIC from the disk"},
      {"%s by %s", {"4", "5"}, "4 by 5"},
      {"%2$s par %1$s", {"4", "5"}, "5 par 4"},
      {"%2$s, %s", {"a", "b", "c"}, "b, c"},
      {"%s and %s", {"only"}, "only and %s"},  // a name too few: the mark stays
      {"100%", {}, "100%"},
      {"%s", {"50%s"}, "50%s"},  // a name is never filled in itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fillIn(c.text, c.names), c.filled);
  }
}

// What the program was doing is told in the child's language, with the
// file's name in it; the log keeps the English; a fault of the program
// itself is told in its own terms.
TEST(Report, TheDetailIsInTheLanguageAndTheLogInEnglish) {
  const FatalError loading = fatalError(53, N_("loading %s from the program disk"), {"MENU.PIC"});
  const FatalError fault{errc::kIllegalCall, "tabTo(41)"};
  NullHost host;
  const Machine english(host);
  EXPECT_EQ(loading.what, "loading MENU.PIC from the program disk");
  EXPECT_EQ(shownDetail(english, loading), loading.what);
  for (const Catalogue& c : everyCatalogue()) {
    SCOPED_TRACE(c.language);
    Machine m(host);
    m.messages = c;
    const std::string shown = shownDetail(m, loading);
    EXPECT_EQ(shown, fillIn(c.texts.at("loading %s from the program disk"), {"MENU.PIC"}));
    EXPECT_NE(shown.find("MENU.PIC"), std::string::npos);
    EXPECT_EQ(shownDetail(m, fault), "tabTo(41)");
  }
}

// ---- A whole run in each language --------------------------------------------

// A set's name comes from the diskette: the catalogue gives the names of
// our own diskette in the language, and leaves any other as it is, even
// one that reads as a message of the program.
TEST(Catalogues, SetNamesAreShownInTheLanguageWhenTheyAreOurs) {
  NullHost host;
  for (const Catalogue& c : everyCatalogue()) {
    SCOPED_TRACE(c.language);
    Machine m(host);
    m.messages = c;
    for (const char* ours : {"Animals", "Things that go", "Holidays", "Toys"}) {
      const std::string key = std::string(kSetNameContext) + '\x04' + ours;
      ASSERT_TRUE(c.texts.count(key)) << ours;
      EXPECT_EQ(tr(m, kSetNameContext, ours), c.texts.at(key));
      EXPECT_EQ(tr(m, ours), ours) << "a set's name is no message of its own";
    }
    EXPECT_EQ(tr(m, kSetNameContext, "Dinosaurs"), "Dinosaurs");    // another diskette's
    EXPECT_EQ(tr(m, kSetNameContext, "animals"), "animals");        // as that diskette spells it
    EXPECT_EQ(tr(m, kSetNameContext, "Disk error"), "Disk error");  // a message, not a set
    EXPECT_EQ(tr(m, kSetNameContext, ""), "");
  }
  NullHost englishHost;
  const Machine english(englishHost);
  EXPECT_EQ(tr(english, kSetNameContext, "Animals"), "Animals");
}

// Draw a dot, save it as CAT, clear nothing, load CAT back, print it; a
// title that is not there asks again in the language, answered with its
// own yes letter and then no; the file menu and the disk prompts speak it.
TEST(TranslatedRun, DrawSaveLoadAndPrintInEachLanguage) {
  using namespace shelltest;
  using namespace padtest;
  for (const Catalogue& catalogue : everyCatalogue()) {
    const std::string& language = catalogue.language;
    SCOPED_TRACE(language);
    NullHost host;
    Machine shown(host);
    shown.messages = catalogue;
    // The language's answer letters, as a child types them: yes in
    // capitals, no in small letters.
    const AnswerLetters letters = answerLetters(shown);
    const std::string yes(1, static_cast<char>(std::toupper(letters.yes)));
    const std::string no(1, letters.no);
    TempDir prints, out;
    FilePrinter printer(prints.path());
    ScenarioOptions options;
    options.printer = &printer;
    options.programDisk = std::string(CW_BUILT_PROGRAM_DISK) + "-" + language;
    options.beforeRun = [&](Machine& m) { m.messages = catalogue; };
    const std::string openFileMenu = "click bottom\nwait 3000\n";
    const std::string script =
        calibrated() + toolAt(2, 200, 120) + click() + flip() +
        stickAt(cellPickX(10), cellPickY(10)) + "wait 50\n" + openFileMenu +
        dumpTo(out / "menu.dump") + "key 3\nwait 300\n" + dumpTo(out / "title.dump") +
        "key CAT\nwait 300\nkey <Enter>\nwait 3000\n" + dumpTo(out / "data.dump") +
        "key k\nwait 3000\nkey k\nwait 3000\n" + openFileMenu +
        "key 2\nwait 300\nkey NOPE\nwait 300\nkey <Enter>\nwait 3000\nkey k\nwait 3000\n" +
        dumpTo(out / "missing.dump") + "key " + yes + "\nwait 3000\n" +
        dumpTo(out / "retried.dump") + "key " + no + "\nwait 3000\nkey k\nwait 3000\n" +
        openFileMenu +
        "key 2\nwait 300\nkey CAT\nwait 300\nkey <Enter>\nwait 3000\nkey k\nwait 3000\n"
        "key k\nwait 3000\n" +
        openFileMenu + "key 1\nwait 1000\n" + dumpTo(out / "printer.dump") +
        "key 1\nwait 300\nkey <Enter>\nwait 4000\nkey 3\nwait 3000\n";
    const ScenarioResult r = runScenario(script, options);
    ASSERT_TRUE(r.program);
    std::vector<std::string> events = r.events();
    std::erase(events, "beep");
    EXPECT_EQ(events, (std::vector<std::string>{
                          "save " + (r.dataDisk / "CAT").string(),
                          "print " + (prints / "print-0001.png").string(),
                          "save " + (r.dataDisk / "AUTOSAVE").string(),
                      }));
    EXPECT_EQ(countColour(padOf(r), 3), 1) << "the dot, saved and loaded back";
    EXPECT_TRUE(showsText(readDump(out / "menu.dump"), 22, 6,
                          tr(shown, "Type the number of your choice.")));
    EXPECT_TRUE(showsText(readDump(out / "title.dump"), 5, 6,
                          std::string(tr(shown, "Your picture title?")) + " ________"));
    EXPECT_TRUE(showsText(readDump(out / "data.dump"), 22, 6, tr(shown, "Insert Data Disk and")));
    const ScreenMemory missing = readDump(out / "missing.dump");
    EXPECT_TRUE(showsText(
        missing, 22, 6,
        std::string(tr(shown, "File ")) + "NOPE" + std::string(tr(shown, " not found."))));
    EXPECT_TRUE(showsText(missing, 23, 6, tr(shown, " Try again (Y/N)?")));
    // Yes looked for the title again: not there, the question came again.
    EXPECT_TRUE(
        showsText(readDump(out / "retried.dump"), 22, 6, std::string(tr(shown, "File ")) + "NOPE"));
    EXPECT_TRUE(showsText(readDump(out / "printer.dump"), 1, 13, tr(shown, "<Printer Menu>")));
  }
}

// The real program, as a desktop starts it: the environment's language,
// its program disk (the file menu's choices drawn in it) and its
// lines; a language it has no catalogue for is said on standard error,
// and the screens stay English.
TEST(TranslatedRun, TheProgramTakesTheEnvironmentsLanguageAndItsDisk) {
  using namespace shelltest;
  TempDir dir;
  std::ofstream(dir / "menu.script")
      << calibrated() << stickAt(cellPickX(10), cellPickY(10))
      << "wait 50\nclick bottom\nwait 3000\ndump " << (dir / "menu.dump").string()
      << "\nkey 5\nwait 3000\nquit\n";
  const auto run = [&](std::vector<std::string> args, const std::string& lang) {
    BinaryRun how;
    how.workingDir = dir.path();
    how.environment = {{"LANG", lang},
                       {"LC_ALL", std::nullopt},
                       {"LC_MESSAGES", std::nullopt},
                       {"LANGUAGE", std::nullopt}};
    args.insert(args.end(), {"--script", (dir / "menu.script").string(), "--data-disk",
                             (dir / "data").string()});
    return runBinary(args, how);
  };
  NullHost host;
  Machine translated(host);
  const std::vector<Catalogue> all = everyCatalogue();
  ASSERT_FALSE(all.empty());
  translated.messages = all.front();
  const std::string language = all.front().language;
  {
    const ProcessResult r = run({}, language + ".UTF-8");
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    const ScreenMemory menu = readDump(dir / "menu.dump");
    EXPECT_TRUE(showsText(menu, 22, 6, tr(translated, "Type the number of your choice.")));
    const ScreenMemory drawn =
        readDump(std::filesystem::path(CW_BUILT_PROGRAM_DISK "-" + language) / "tools.pic");
    EXPECT_TRUE(std::equal(menu.begin(), menu.begin() + 4000, drawn.begin()))
        << "the file menu picture in " << language;
  }
  {
    const ProcessResult r = run({"--language", "tlh"}, "C.UTF-8");
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    EXPECT_NE(r.standardError.find("no translation for the language \"tlh\""), std::string::npos)
        << r.standardError;
    EXPECT_TRUE(showsText(readDump(dir / "menu.dump"), 22, 6, "Type the number of your choice."));
  }
}

// --help speaks the grown-up's language, as gettext picks it (LANGUAGE under
// C.UTF-8 too), in whole lines a terminal of 80 columns shows: every text
// the usage line and the options' names as they are.
TEST(TranslatedRun, HelpIsInTheLanguageAskedFor) {
  const auto help = [](const std::string& language, const std::string& lang) {
    BinaryRun how;
    how.environment = {{"LANG", lang},
                       {"LC_ALL", std::nullopt},
                       {"LC_MESSAGES", std::nullopt},
                       {"LANGUAGE", language}};
    const ProcessResult r = runBinary({"--help"}, how);
    EXPECT_EQ(r.exitCode, 0);
    return r.standardOutput;
  };
  const std::string english = help("", "C.UTF-8");
  const struct {
    std::string language, lang, words;
  } cases[] = {
      {"de", "C.UTF-8", "Einstellungsdatei:"},
      {"xx:fr", "C.UTF-8", "Fichier de réglages :"},
      {"es", "de_DE.UTF-8", "Archivo de ajustes:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    const std::string text = help(c.language, c.lang);
    EXPECT_NE(text.find(c.words), std::string::npos) << text;
    EXPECT_TRUE(text.starts_with("Usage: crayonwhirligig [OPTION]... [PICTURE]\n"));
    EXPECT_NE(text.find("\nOptions:\n  --program-disk DIR"), std::string::npos);
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      std::size_t columns = 0;  // characters, not bytes
      for (const unsigned char byte : line) columns += (byte & 0xC0) != 0x80;
      EXPECT_LE(columns, 78u) << line;
    }
  }
  // The plain locale is English whatever LANGUAGE says.
  EXPECT_EQ(help("de", "C"), english);
}

// A start that fails says why in the grown-up's language as well as the
// heading: the words the program builds from a file's name, a line and a
// value are the catalogue's, the names and values as they are; the exit
// status is the same in every language, and English is unchanged.
TEST(TranslatedRun, AFailedStartSaysWhyInTheLanguageAskedFor) {
  const TempDir dir;
  writeTextFile(dir / "quit.script", "quit\n");
  writeTextFile(dir / "bad", "scael = 3\n");
  writeTextFile(dir / "file", "");
  std::filesystem::create_directories(dir / "system" / "crayonwhirligig");
  const std::string locks = (dir / "system" / "crayonwhirligig" / "settings").string();
  writeTextFile(locks, "lock = printing\n");
  const std::string quit = (dir / "quit.script").string();
  const std::string bad = (dir / "bad").string();
  const std::string notMade = (dir / "file" / "pictures").string();
  const struct {
    std::vector<std::string> args;
    int status;
    std::string english, german, french;
    bool noDisplay = false;  // a window run where there is none: SDL's reason follows
  } cases[] = {
      {{"--settings", bad, "--script", quit},
       2,
       bad + ", line 1: unknown setting \"scael\"; the settings are program-disk,",
       bad + ", Zeile 1: unbekannte Einstellung \"scael\"; die Einstellungen sind program-disk,",
       bad + ", ligne 1 : réglage inconnu \"scael\" ; les réglages sont program-disk,"},
      {{"--scale", "40", "--script", quit},
       2,
       "crayonwhirligig: --scale needs a whole number from 1 to 16, not \"40\" (see --help)\n",
       "crayonwhirligig: --scale braucht eine ganze Zahl von 1 bis 16, nicht \"40\" (siehe "
       "--help)\n",
       "crayonwhirligig: --scale demande un nombre entier de 1 à 16, pas \"40\" (voir --help)\n"},
      {{"--printing=no", "--script", quit},
       0,
       "crayonwhirligig: --printing=no is refused: printing is locked by " + locks + ", line 1\n",
       "crayonwhirligig: --printing=no wird abgelehnt: printing ist gesperrt durch " + locks +
           ", Zeile 1\n",
       "crayonwhirligig: --printing=no est refusé : printing est verrouillé par " + locks +
           ", ligne 1\n"},
      {{"--settings", dir.path().string(), "--script", quit},
       2,
       "crayonwhirligig: cannot read the settings file " + dir.path().string() +
           ": it is a folder, not a file (see --help)\n",
       "crayonwhirligig: die Einstellungsdatei " + dir.path().string() +
           " lässt sich nicht lesen: es ist ein Ordner, keine Datei (siehe --help)\n",
       "crayonwhirligig: impossible de lire le fichier de réglages " + dir.path().string() +
           " : c'est un dossier, pas un fichier (voir --help)\n"},
      {{"--data-disk", notMade, "--script", quit},
       1,
       "crayonwhirligig: cannot make the folder " + notMade + ": Not a directory\n",
       "crayonwhirligig: der Ordner " + notMade + " lässt sich nicht anlegen: Not a directory\n",
       "crayonwhirligig: impossible de créer le dossier " + notMade + " : Not a directory\n"},
      {{"--data-disk", (dir / "window").string()},
       1,
       "crayonwhirligig: cannot open the window: ",
       "crayonwhirligig: das Fenster lässt sich nicht öffnen: ",
       "crayonwhirligig: impossible d'ouvrir la fenêtre : ",
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english);
    for (const auto& [language, words] :
         {std::pair{"", c.english}, std::pair{"de", c.german}, std::pair{"fr", c.french}}) {
      BinaryRun how;
      how.environment = {{"LANG", "C.UTF-8"},
                         {"LC_ALL", std::nullopt},
                         {"LC_MESSAGES", std::nullopt},
                         {"LANGUAGE", std::string(language)},
                         {"XDG_CONFIG_DIRS", (dir / "system").string()}};
      if (c.noDisplay) {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"})
          how.environment.emplace_back(name, std::nullopt);
      }
      const ProcessResult r = runBinary(c.args, how);
      EXPECT_EQ(r.exitCode, c.status) << language;
      EXPECT_NE(r.standardError.find(words), std::string::npos) << r.standardError;
    }
  }
}

}  // namespace
}  // namespace cw
