#include <gtest/gtest.h>

#include <algorithm>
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
#include "platform/machine.hpp"
#include "platform/png.hpp"
#include "platform/text.hpp"
#include "shell/options.hpp"
#include "storage/file_menu.hpp"
#include "tests/scenario.hpp"
#include "tests/shell_fixture.hpp"
#include "tests/test_pad_fixture.hpp"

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
      {"\xc2\xab \xc2\xbb", "\xae \xaf"},  // « »
      {"l\xe2\x80\x99image", "l'image"},   // typographic '
      {"a\xc2\xa0?", "a ?"},               // no-break space
      {"\xc3\x80 \xe2\x82\xac", "? ?"},    // À and €: none
      {"\xc3", "?"},                       // cut short
      {"\xc3(", "?("},                     // broken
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
    EXPECT_EQ(chooseCatalogue(wantedLanguages(c.option, fromEnvironment)).language, c.chosen);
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

TEST(Catalogues, GermanFrenchAndSpanishAreBuiltIn) {
  std::vector<std::string> languages;
  for (const Catalogue& c : everyCatalogue()) languages.push_back(c.language);
  std::sort(languages.begin(), languages.end());
  EXPECT_EQ(languages, (std::vector<std::string>{"de", "es", "fr"}));
}

// How many columns each text has where the program prints it: the rest of
// its row from its column, or less where a drawing, a box or another text
// follows it (the picture menu's strip is eight columns a label, the
// message area of the dialogs columns 6 to 39). A text a program change
// adds must be given its place here.
const std::map<std::string, int>& places() {
  static const std::map<std::string, int> p = [] {
    std::map<std::string, int> m;
    const auto at = [&](int columns, std::initializer_list<const char*> texts) {
      for (const char* t : texts) m[t] = columns;
    };
    at(1, {"y", "n"});
    at(6, {"Top"});
    at(8, {"Bottom", "Get More", "pictures", "Return", "to Menu", "Error "});
    at(13, {"Joystick"});
    at(25, {"the menu and the", "Drawing Pad", "or place something", "on the Drawing Pad"});
    at(26, {"Your picture title?"});
    at(27, {"<Picture Menu>", "<Printer Menu>", "1 - Print Black on White",
            "2 - Print White on Black", "3 - Return to Main Menu"});
    at(28, {"Illegal function call", "File not found", "Bad file mode", "File already open",
            "Device I/O error", "Disk full", "Input past end", "Bad file name",
            "Disk write protected", "Disk not ready", "Path/File access error", "Internal error"});
    at(32, {"File too big for its destination"});  // as long as the English
    at(30, {"HELPFUL HINTS"});
    at(31, {"MENU of NAMES", "the top button.  You are at the", "picture menu.  Place the",
            "flashing star on the picture", "you like and press the bottom",
            "button to select it.  Press", "the top button to go to the", "drawing pad.  Move the",
            "joystick until the picture", "is where you want it.", "Joystick movement to the left",
            "makes the picture smaller.", "Joystick movement to the", "right makes it bigger.",
            "Press the bottom button to", "place it on the drawing pad."});
    at(33, {"Joystick error", "<Press number (1-3) of choice>", "drawing pad.  Put the flashing",
            "star where you want to begin", "writing.  Press the bottom button",
            "and type.  When you are finished", "press <ESC> and then the top",
            "button to get back to the menu."});
    at(34, {"Printing, please wait.", "Picture kept to print later.", "Disk error",
            "Insert Data Disk and", " press any key.", "Insert Crayonwhirligig disk",
            " and press any key.", "Type the number of your choice.",
            "Type title and press <ENTER>.", " Try again (Y/N)?"});
    at(36, {"Press <Enter> when Printer ready."});
    at(37, {"(Press bottom button to continue)", "Move joystick to upper left corner",
            "and press lower button.", "Move joystick to lower right corner"});
    at(38, {"Enter number of the set you want loaded? ", "Crayonwhirligig had to stop."});
    at(39, {"Press a key or a button to end."});
    // Where the drawing went as the program ended: wrapped to the report's
    // 38 columns, so a line only has to fit two of them.
    at(76, {"The drawing is kept as AUTOSAVE.", "The drawing could not be kept", "as AUTOSAVE: ",
            "It is kept in", "nor anywhere else. It is lost.", "a folder is in its place"});
    // The program disk's drawings: a menu cell's label, the words under the
    // stamps, colours and paper, the file menu's choices (to the box's
    // edge), the clear question's words, the title's line; in big letters
    // the file menu's title between its two pictures and the panels' YES
    // and NO.
    at(8, {"DRAW", "LINE", "DOTS", "BOX", "ERASE", "ZIGZAG", "PICTURE", "FILL", "TEXT", "CLEAR",
           "HELP", "STAMPS", "COLOURS"});
    at(6, {"PAPER"});
    at(5, {"FILES"});
    at(4, {"YES", "NO"});
    at(10, {"Clear it", "Keep it"});
    at(20, {"CLEAR THE PAD?"});
    at(22, {"Print the picture", "Load a picture", "Save the picture", "List the pictures",
            "Back to the menu"});
    at(38, {"Point at YES or NO and press"});
    at(40, {"A drawing program for children"});
    at(40, {"Do you have a GLIMMERSTACK diskette?", "Please insert GLIMMERSTACK diskette.",
            "    <press any key when done>", "GLIMMERSTACK diskette not found", "Try again (Y/N)?",
            "Top    Button: Flip/flop between", "Bottom Button: Pick from the menu",
            "TEXT:  Select TEXT, then go to the", "PICTURE: Select PICTURE, then press",
            "(Press bottom button to return to menu)"});
    // The add-on sets' names, two to a line of the add-on dialog.
    for (const char* name : {"Animals", "Things that go", "Holidays", "Toys"}) {
      m[std::string(kSetNameContext) + '\x04' + name] = 15;
    }
    // Parts of a line: what the whole line may hold is checked below.
    at(34, {"No printer here,", "Printer trouble,", "Print not kept,", "Prints folder full,",
            "Wait a little,", "Disk is full. ", "Write protected. ", "Disk error. ", "File ",
            " not found."});
    return m;
  }();
  return p;
}

// The texts of the menu entry and the metainfo, which the desktop shows,
// not the program: those of the template found only under desktop/.
const std::set<std::string>& desktopTexts() {
  static const std::set<std::string> texts = [] {
    // A quoted line of the template, its escapes read.
    const auto unquoted = [](std::string_view quoted) {
      std::string text;
      for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
        if (quoted[i] == '\\' && i + 2 < quoted.size()) {
          ++i;
          text += quoted[i] == 'n' ? '\n' : quoted[i] == 't' ? '\t' : quoted[i];
        } else {
          text += quoted[i];
        }
      }
      return text;
    };
    std::set<std::string> found;
    std::ifstream pot(std::filesystem::path(CW_SOURCE_DIR) / "po" / "crayonwhirligig.pot");
    std::string line, id;
    bool offScreen = false, inId = false;
    while (std::getline(pot, line)) {
      if (inId && line.starts_with("\"")) {
        id += unquoted(line);
        continue;
      }
      if (inId && offScreen) found.insert(id);
      inId = false;
      if (line.starts_with("#: ")) {
        // The grown-ups' texts of --help and the start-up box are no screen's either.
        std::istringstream places(line.substr(3));
        offScreen = true;
        for (std::string place; places >> place;) {
          if (!place.starts_with("desktop/") && place != "shell/options.cpp" &&
              place != "shell/main.cpp")
            offScreen = false;
        }
      } else if (line.starts_with("msgid \"")) {
        id = unquoted(std::string_view(line).substr(6));
        inId = true;
      }
    }
    return found;
  }();
  return texts;
}

std::size_t lengthIn(const Catalogue& c, const std::string& english) {
  const auto found = c.texts.find(english);
  return (found == c.texts.end() ? english : found->second).size();
}

TEST(Catalogues, EveryTextFitsWhereTheEnglishStands) {
  for (const Catalogue& c : everyCatalogue()) {
    SCOPED_TRACE(c.language);
    std::size_t onScreen = 0;
    for (const auto& [english, text] : c.texts) {
      if (desktopTexts().count(english)) continue;
      ++onScreen;
      const auto place = places().find(english);
      if (place == places().end()) {
        ADD_FAILURE() << "\"" << english << "\" has no place in this test";
        continue;
      }
      EXPECT_LE(text.size(), static_cast<std::size_t>(place->second)) << "\"" << text << "\"";
    }
    EXPECT_EQ(onScreen, places().size()) << "a text is not translated";
    EXPECT_FALSE(desktopTexts().empty());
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

// The big letters have A to Z, "?", "!" and the Spanish opening question
// mark (data/letters.txt); a translation of a big text may use no others.
TEST(Catalogues, BigTextsUseOnlyTheBigLetters) {
  const std::string bigLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ?! \xa8";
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
      if (desktopTexts().count(english)) continue;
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

// ---- A whole run in each language --------------------------------------------

Catalogue catalogueFor(const std::string& language) {
  for (Catalogue& c : everyCatalogue()) {
    if (c.language == language) return c;
  }
  ADD_FAILURE() << "no catalogue " << language;
  return {};
}

// A set's name comes from the diskette: the catalogue gives the names of
// our own diskette in the language, and leaves any other as it is, even
// one that reads as a message of the program.
TEST(Catalogues, SetNamesAreShownInTheLanguageWhenTheyAreOurs) {
  const struct {
    std::string name, language, shown;
  } cases[] = {
      {"Animals", "de", "Tiere"},
      {"Things that go", "fr", "V\x82hicules"},
      {"Toys", "es", "Juguetes"},
      {"Holidays", "de", "Feste & Ferien"},
      {"Animals", "", "Animals"},
      {"Dinosaurs", "de", "Dinosaurs"},    // another diskette's
      {"animals", "de", "animals"},        // as that diskette spells it
      {"Disk error", "de", "Disk error"},  // a message, not a set
      {"", "fr", ""},
  };
  NullHost host;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language + ": " + c.name);
    Machine m(host);
    if (!c.language.empty()) m.messages = catalogueFor(c.language);
    EXPECT_EQ(tr(m, kSetNameContext, c.name), c.shown);
    EXPECT_EQ(tr(m, "Animals"), "Animals") << "a set's name is no message of its own";
  }
}

// Draw a dot, save it as CAT, clear nothing, load CAT back, print it; a
// title that is not there asks again in the language, answered with its
// own yes letter and then no; the file menu and the disk prompts speak it.
TEST(TranslatedRun, DrawSaveLoadAndPrintInEachLanguage) {
  using namespace shelltest;
  using namespace padtest;
  const struct {
    std::string language;
    std::string yes, no;  // as a child there types them
  } languages[] = {{"de", "J", "n"}, {"fr", "o", "N"}, {"es", "S", "n"}};
  for (const auto& [language, yes, no] : languages) {
    SCOPED_TRACE(language);
    const Catalogue catalogue = catalogueFor(language);
    NullHost host;
    Machine shown(host);
    shown.messages = catalogue;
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
// its program disk (the file menu's choices drawn in German) and its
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
  Machine german(host);
  german.messages = catalogueFor("de");
  {
    const ProcessResult r = run({}, "de_DE.UTF-8");
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    const ScreenMemory menu = readDump(dir / "menu.dump");
    EXPECT_TRUE(showsText(menu, 22, 6, tr(german, "Type the number of your choice.")));
    const ScreenMemory drawn =
        readDump(std::filesystem::path(CW_BUILT_PROGRAM_DISK "-de") / "tools.pic");
    EXPECT_TRUE(std::equal(menu.begin(), menu.begin() + 4000, drawn.begin()))
        << "the German file menu picture";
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

}  // namespace
}  // namespace cw
