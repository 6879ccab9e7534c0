// Every screen with words, drawn in every language and laid beside the same
// screen in English: a translation may change the words, never the place
// they stand in. Two kinds of words:
//
//  - the words drawn into the program disk's pictures (the menu's cell
//    labels, the file menu's choices, the clear question, the title line):
//    each one drawn alone in its language must stand on one plain colour of
//    its picture, clear of every line, inside its menu cell, and apart from
//    the other words;
//  - the texts the program prints on the 40 by 25 text grid: the whole
//    program is run through every such screen twice on the language's disk,
//    with English texts and with the language's, and the two screens are
//    compared cell by cell.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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
#include "platform/graphics.hpp"
#include "platform/text.hpp"
#include "shell/menu.hpp"
#include "tests/scenario.hpp"
#include "tests/shell_fixture.hpp"
#include "tools/disk_files.hpp"
#include "tools/draw_script.hpp"

namespace cw {
namespace {

// Every language the program has (po/*.po).
std::vector<Catalogue> everyLanguage() {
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

// The context of the web page's own words, which the screens never show.
constexpr std::string_view kPageContext = "web page\x04";

// What a catalogue key means on the screen: the English text, without the
// context some keys carry before a 0x04 (as gettext stores them).
std::string_view shownEnglish(std::string_view key) {
  const std::size_t context = key.find('\x04');
  return context == std::string_view::npos ? key : key.substr(context + 1);
}

// ---- Words drawn into the pictures -----------------------------------------

struct Box {
  int left = kScreenWidth, top = kScreenHeight, right = -1, bottom = -1;
  bool empty() const { return right < left; }
  Box grown(int dx, int dy) const { return {left - dx, top - dy, right + dx, bottom + dy}; }
  bool inside(const Box& outer) const {
    return left >= outer.left && right <= outer.right && top >= outer.top && bottom <= outer.bottom;
  }
  bool meets(const Box& other) const {
    return left <= other.right && other.left <= right && top <= other.bottom && other.top <= bottom;
  }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
  return out << "(" << b.left << ", " << b.top << ")-(" << b.right << ", " << b.bottom << ")";
}

// The pixels where two screens differ, as one box.
Box differences(const ScreenMemory& a, const ScreenMemory& b) {
  Box box;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (pixelAt(a, x, y) == pixelAt(b, x, y)) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
             std::max(box.bottom, y)};
    }
  }
  return box;
}

// The words of each drawing, as the template lists them ("#: data/menu.draw").
std::map<std::string, std::vector<std::string>> drawnWords() {
  std::map<std::string, std::vector<std::string>> words;
  std::ifstream pot(std::filesystem::path(CW_SOURCE_DIR) / "po" / "crayonwhirligig.pot");
  std::string line;
  std::vector<std::string> drawings;
  while (std::getline(pot, line)) {
    if (line.starts_with("#: ")) {
      drawings.clear();
      std::istringstream places(line.substr(3));
      for (std::string place; places >> place;) {
        if (place.starts_with("data/") && place.ends_with(".draw")) {
          drawings.push_back(place.substr(5, place.size() - 10));
        }
      }
    } else if (line.starts_with("msgid \"")) {
      for (const std::string& d : drawings) {
        words[d].push_back(line.substr(7, line.size() - 8));  // no escapes in these
      }
      drawings.clear();
    }
  }
  return words;
}

class Drawing {
 public:
  Drawing(const DataSources& data, std::string name, std::vector<std::string> words)
      : data_(data), name_(std::move(name)), words_(std::move(words)) {
    bare_ = draw({});
  }

  const std::string& name() const { return name_; }
  const std::vector<std::string>& words() const { return words_; }
  const ScreenMemory& bare() const { return bare_; }

  // Where the word stands in the language: the box of the pixels it adds to
  // the picture drawn with every word left blank.
  Box place(const std::string& english, const Catalogue& language) const {
    const auto found = language.texts.find(english);
    const std::string shown = found == language.texts.end() ? english : found->second;
    return differences(bare_, draw({{english, shown}}));
  }

 private:
  // The picture with the given words shown and every other word a blank.
  ScreenMemory draw(const std::map<std::string, std::string>& shown) const {
    NullHost host;
    Machine m(host);
    for (const std::string& word : words_) m.messages.texts[word] = " ";
    for (const auto& [english, text] : shown) m.messages.texts[english] = text;
    clearScreen(m);
    runDrawScript(m, data_.lines(name_ + ".draw"), data_.font());
    return m.screen;
  }

  const DataSources& data_;
  std::string name_;
  std::vector<std::string> words_;
  ScreenMemory bare_{};
};

// The menu cell the box lies in (inside its frame), if any.
std::optional<int> cellHolding(const Box& b) {
  for (int cell = 0; cell < 12; ++cell) {
    const CellBox c = menuCellBox(cell);
    if (b.inside({c.left + 1, c.top + 1, c.right - 1, c.bottom - 1})) return cell;
  }
  return std::nullopt;
}

// The picture's pixel that is not the plain colour of the box, if any.
std::optional<std::string> notPlain(const ScreenMemory& bare, const Box& b) {
  if (!b.inside({0, 0, kScreenWidth - 1, kScreenHeight - 1})) return "runs off the screen";
  const int under = pixelAt(bare, b.left, b.top);
  for (int y = b.top; y <= b.bottom; ++y) {
    for (int x = b.left; x <= b.right; ++x) {
      if (pixelAt(bare, x, y) != under) {
        return "touches the picture at " + std::to_string(x) + ", " + std::to_string(y);
      }
    }
  }
  return std::nullopt;
}

// A translation makes a word wider or narrower, never taller: a pixel
// either side of it is the plain colour it stands on, so that it touches
// no line of the picture and no frame.
std::optional<std::string> touchesThePicture(const ScreenMemory& bare, const Box& word) {
  return notPlain(bare, word.grown(1, 0));
}

// Two words on one plain part of the picture need a blank letter between
// them to read as two; words with a line between them need only not meet.
bool tooClose(const ScreenMemory& bare, const Box& a, const Box& b) {
  const Box both{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                 std::max(a.bottom, b.bottom)};
  if (!notPlain(bare, both)) return a.grown(4, 0).meets(b.grown(4, 0));
  return a.meets(b);
}

TEST(TranslatedScreens, EveryDrawnWordKeepsToItsPlace) {
  const DataSources data(std::filesystem::path(CW_SOURCE_DIR) / "data");
  const std::map<std::string, std::vector<std::string>> words = drawnWords();
  ASSERT_EQ(words.size(), 4u) << "the title, the menu, the file menu and the clear question";
  std::vector<Catalogue> languages{Catalogue{}};
  for (Catalogue& l : everyLanguage()) languages.push_back(std::move(l));
  for (const auto& [name, english] : words) {
    const Drawing drawing(data, name, english);
    for (const Catalogue& language : languages) {
      const std::string lang = language.language.empty() ? "en" : language.language;
      std::vector<std::pair<std::string, Box>> placed;
      for (const std::string& word : drawing.words()) {
        const std::string where = lang + ", " + name + ".draw, \"" + word + "\"";
        const Box box = drawing.place(word, language);
        if (box.empty()) {
          ADD_FAILURE() << where << ": not drawn";
          continue;
        }
        if (const auto fault = touchesThePicture(drawing.bare(), box)) {
          ADD_FAILURE() << where << ": " << *fault << " (the word at " << box << ")";
        }
        if (name == "menu") {
          const std::optional<int> englishCell = cellHolding(drawing.place(word, {}));
          if (englishCell && cellHolding(box) != englishCell) {
            const CellBox c = menuCellBox(*englishCell);
            ADD_FAILURE() << where << ": wider than menu cell " << *englishCell << " ("
                          << Box{c.left, c.top, c.right, c.bottom} << "), the word at " << box;
          }
        }
        for (const auto& [other, otherBox] : placed) {
          if (tooClose(drawing.bare(), box, otherBox)) {
            ADD_FAILURE() << where << ": runs into \"" << other << "\" (" << box << " and "
                          << otherBox << ")";
          }
        }
        placed.emplace_back(word, box);
      }
    }
  }
}

// ---- Texts on the text grid ------------------------------------------------

// The 8 by 8 cells of the screen read back as letters, by the font's own
// glyphs: a blank, a letter, or a part of a picture (or of the star).
constexpr char kPictureCell = '\x7f';

class ScreenReader {
 public:
  ScreenReader() {
    NullHost host;
    for (int code = 1; code < 256; ++code) {
      Machine m(host);
      setTextPosition(m, 1, 1);
      printText(m, std::string(1, static_cast<char>(code)));
      glyphs_.emplace(cell(m.screen, 1, 1), static_cast<char>(code));
    }
  }

  // The row (1 to 25) as text.
  std::string row(const ScreenMemory& s, int r) const {
    std::string text;
    for (int c = 1; c <= kTextColumns; ++c) {
      const auto found = glyphs_.find(cell(s, r, c));
      text += found == glyphs_.end() ? kPictureCell : found->second;
    }
    return text;
  }

  static std::string cell(const ScreenMemory& s, int r, int c) {
    std::string pixels;
    for (int y = 0; y < kTextCellSize; ++y) {
      for (int x = 0; x < kTextCellSize; ++x) {
        pixels += static_cast<char>(
            '0' + pixelAt(s, kTextCellSize * (c - 1) + x, kTextCellSize * (r - 1) + y));
      }
    }
    return pixels;
  }

 private:
  std::map<std::string, char> glyphs_;
};

// A row as a message shows it: a picture's part as '#', a letter beyond
// plain ASCII as '?'.
std::string readable(const std::string& row) {
  std::string shown = row;
  for (char& c : shown) {
    if (c == kPictureCell) c = '#';
    if (static_cast<unsigned char>(c) >= 128) c = '?';
  }
  return shown;
}

bool isLetter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 128;
}

// Where the catalogue's English texts stand in a row of the English
// screen, longest first, each where it is a whole word or text: the keys
// of the texts found and their columns (0-based).
std::vector<std::pair<std::string, std::size_t>> textsIn(const std::string& row,
                                                         const Catalogue& language) {
  std::vector<std::string> keys;
  for (const auto& [key, text] : language.texts) {
    if (key.starts_with(kPageContext)) continue;            // the web page's, not the screen's
    if (shownEnglish(key).size() > 1) keys.push_back(key);  // not the answer letters
  }
  std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
    return shownEnglish(a).size() > shownEnglish(b).size();
  });
  std::vector<bool> taken(row.size(), false);
  std::vector<std::pair<std::string, std::size_t>> found;
  for (const std::string& key : keys) {
    const std::string_view english = shownEnglish(key);
    for (std::size_t at = row.find(english); at != std::string::npos;
         at = row.find(english, at + 1)) {
      const std::size_t end = at + english.size();
      const bool wordStart = at == 0 || !isLetter(row[at - 1]) || !isLetter(english.front());
      const bool wordEnd = end == row.size() || !isLetter(row[end]) || !isLetter(english.back());
      if (!wordStart || !wordEnd ||
          std::any_of(taken.begin() + static_cast<long>(at), taken.begin() + static_cast<long>(end),
                      [](bool t) { return t; })) {
        continue;
      }
      std::fill(taken.begin() + static_cast<long>(at), taken.begin() + static_cast<long>(end),
                true);
      found.emplace_back(key, at);
    }
  }
  return found;
}

// The first and last column (1-based) of a letter in row[from..to], if any.
std::optional<std::pair<int, int>> letters(const std::string& row, int from, int to) {
  std::optional<std::pair<int, int>> span;
  for (int c = from; c <= to; ++c) {
    const char ch = row[static_cast<std::size_t>(c - 1)];
    if (ch == ' ' || ch == kPictureCell) continue;
    if (!span) span = std::pair{c, c};
    span->second = c;
  }
  return span;
}

bool sameCell(const ScreenMemory& a, const ScreenMemory& b, int r, int c) {
  return ScreenReader::cell(a, r, c) == ScreenReader::cell(b, r, c);
}

// The parts of a picture a text stands on, and may run along: a band the
// English text is printed over (the picture cell beside it repeats in the
// cell after), as the picture and printer menus' lines on their frames.
std::set<std::string> bandsUnder(const ScreenMemory& s, const std::string& row, int r) {
  std::set<std::string> bands;
  for (int c = 1; c <= kTextColumns; ++c) {
    const char ch = row[static_cast<std::size_t>(c - 1)];
    if (ch == ' ' || ch == kPictureCell) continue;
    for (const int step : {-1, 1}) {
      const int next = c + step, after = c + 2 * step;
      if (after < 1 || after > kTextColumns) continue;
      const std::string beside = ScreenReader::cell(s, r, next);
      if (row[static_cast<std::size_t>(next - 1)] == kPictureCell &&
          beside == ScreenReader::cell(s, r, after)) {
        bands.insert(beside);
      }
    }
  }
  return bands;
}

// Every way a translated screen can break its English layout, row by row:
// a text on a row the English leaves empty (a line too long for the row
// goes on at the left of the next), a text over a picture's lines, a text
// beyond its row's room (the message area ends at its last column), a text
// started left of where the English starts (a line's end wrapped onto the
// row) unless it ends where the English ends (a text set to the right), and
// a text that is not whole where its English stands (another text printed
// over it).
std::vector<std::string> layoutFaults(const ScreenReader& reader, const ScreenMemory& english,
                                      const ScreenMemory& translated, const Catalogue& language) {
  std::vector<std::string> faults;
  for (int r = 1; r <= kTextRows; ++r) {
    const std::string e = reader.row(english, r), t = reader.row(translated, r);
    const auto fault = [&](const std::string& what) {
      faults.push_back("row " + std::to_string(r) + ": " + what + "\n    English: \"" +
                       readable(e) + "\"\n    here:    \"" + readable(t) + "\"");
    };
    if (!letters(e, 1, kTextColumns)) {
      for (int c = 1; c <= kTextColumns; ++c) {
        if (!sameCell(english, translated, r, c)) {
          fault("a text in column " + std::to_string(c) + " of a row the English leaves empty");
          break;
        }
      }
      continue;
    }
    // The row's room: each run of cells between parts of a picture.
    const std::set<std::string> bands = bandsUnder(english, e, r);
    const auto room = [&](const ScreenMemory& s, const std::string& row, int c) {
      return row[static_cast<std::size_t>(c - 1)] != kPictureCell ||
             bands.count(ScreenReader::cell(s, r, c)) > 0;
    };
    for (int from = 1; from <= kTextColumns;) {
      if (!room(english, e, from)) {
        if (!sameCell(english, translated, r, from)) {
          fault("a text over the picture in column " + std::to_string(from));
        }
        ++from;
        continue;
      }
      int to = from;
      while (to < kTextColumns && room(english, e, to + 1)) ++to;
      const auto englishSpan = letters(e, from, to);
      const auto shownSpan = letters(t, from, to);
      if (!englishSpan) {
        for (int c = from; c <= to; ++c) {
          if (!sameCell(english, translated, r, c)) {
            fault("a text in column " + std::to_string(c) + ", where the English has none");
            break;
          }
        }
      } else if (shownSpan) {
        int last = to;
        const bool message = r >= kMessageArea.firstRow && r <= kMessageArea.lastRow &&
                             englishSpan->first > kMessageArea.firstColumn;
        if (message) last = std::min(last, kMessageArea.lastColumn);
        if (shownSpan->second > last) {
          fault("the text runs to column " + std::to_string(shownSpan->second) + ", past " +
                std::to_string(last));
        }
        if (shownSpan->first < englishSpan->first && shownSpan->second != englishSpan->second) {
          fault("a text starts in column " + std::to_string(shownSpan->first) +
                ", left of the English in " + std::to_string(englishSpan->first));
        }
        for (int c = from; c <= to; ++c) {
          if (!room(translated, t, c)) {
            fault("a broken cell in column " + std::to_string(c));
            break;
          }
        }
      }
      from = to + 1;
    }
    for (const auto& [key, column] : textsIn(e, language)) {
      const std::string& text = language.texts.at(key);
      if (t.find(text) == std::string::npos) {
        fault("\"" + readable(text) + "\" (\"" + std::string(shownEnglish(key)) +
              "\") is not whole here");
      }
    }
  }
  return faults;
}

// The program through every screen that shows its texts, each dumped under
// its name: the calibration and its error, the menu, the clear question,
// the help pages, the file menu with title entry, disk prompts, a title not
// found, a full disk, the printer menu and printing, the list, the picture
// menu and the add-on dialog.
struct Shot {
  std::string name;
  std::string steps;  // what brings the program there from the shot before
};

std::vector<Shot> shots() {
  using namespace shelltest;
  const std::string openFileMenu =
      stickAt(cellPickX(10), cellPickY(10)) + "wait 100\nclick bottom\nwait 3000\n";
  const std::string press = "press bottom\nwait 300\nrelease bottom\nwait 600\n";
  return {
      {"calibration, upper left", "stick 0 0\nwait 5000\n"},
      {"calibration, lower right", press},
      {"calibration error", "stick 5 5\n" + press},
      {"menu", "stick 0 0\n" + press + "stick 1024 1024\n" + press + "wait 2000\n"},
      {"clear question",
       stickAt(cellPickX(9), cellPickY(9)) + "wait 100\nclick bottom\nwait 1500\n"},
      {"help, joystick", "click top\nwait 1500\n" + stickAt(cellPickX(11), cellPickY(11)) +
                             "wait 100\nclick bottom\nwait 1500\n"},
      {"help, text", "click bottom\nwait 1500\n"},
      {"help, picture", "click bottom\nwait 1500\n"},
      {"file menu", "click bottom\nwait 1500\n" + openFileMenu},
      {"title entry", "key 3\nwait 300\n"},
      {"data disk prompt", "key CAT\nwait 300\nkey <Enter>\nwait 3000\n"},
      {"disk full", "key k\nwait 3000\n"},
      {"program disk prompt", "key n\nwait 3000\n"},
      {"title not found", "key k\nwait 3000\n" + openFileMenu +
                              "key 2\nwait 300\nkey NOPE\nwait 300\nkey <Enter>\nwait 3000\n"
                              "key k\nwait 3000\n"},
      {"printer menu",
       "key n\nwait 3000\nkey k\nwait 3000\n" + openFileMenu + "key 1\nwait 1000\n"},
      {"printer ready", "key 1\nwait 300\n"},
      {"printing", "key <Enter>\nwait 300\n"},
      {"list",
       "wait 4000\nkey 3\nwait 3000\n" + openFileMenu + "key 4\nwait 1000\nkey k\nwait 3000\n"},
      {"picture menu", "key k\nwait 3000\nkey 5\nwait 3000\n" +
                           stickAt(cellPickX(6), cellPickY(6)) +
                           "wait 100\nclick bottom\nwait 3000\n"},
      {"add-on question", stickAt(148, 178) + "wait 100\nclick bottom\nwait 2000\n"},
      {"add-on insert", "key y\nwait 1000\n"},
      {"add-on sets", "key k\nwait 3000\n"},
  };
}

// The screens of one run, by shot.
std::map<std::string, ScreenMemory> runThroughTheScreens(const std::string& language,
                                                         const Catalogue& texts) {
  TempDir out, prints;
  std::string script;
  const std::vector<Shot> all = shots();
  for (std::size_t i = 0; i < all.size(); ++i) {
    script += all[i].steps + "dump " + (out / std::to_string(i)).string() + "\n";
  }
  script += "key 1\nwait 300\nkey <Enter>\nwait 3000\nquit\n";
  FilePrinter printer(prints.path());
  ScenarioOptions options;
  options.printer = &printer;
  options.programDisk = std::string(CW_BUILT_PROGRAM_DISK) + "-" + language;
  options.beforeRun = [&](Machine& m) {
    m.messages = texts;
    // The save of CAT finds the data disk full once.
    m.drive.injectFault({DriveFault::When::Write, errc::kDiskFull, 1});
  };
  const ScenarioResult r = runScenario(script, options);
  EXPECT_EQ(r.failure, "") << language;
  std::map<std::string, ScreenMemory> screens;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!std::filesystem::exists(out / std::to_string(i))) {
      ADD_FAILURE() << language << ": the run never reached " << all[i].name;
      continue;
    }
    screens[all[i].name] = shelltest::readDump(out / std::to_string(i));
  }
  return screens;
}

TEST(TranslatedScreens, EveryTextKeepsToItsPlaceOnEveryScreen) {
  const ScreenReader reader;
  for (const Catalogue& catalogue : everyLanguage()) {
    const std::string& language = catalogue.language;
    const auto english = runThroughTheScreens(language, {});
    const auto translated = runThroughTheScreens(language, catalogue);
    for (const Shot& shot : shots()) {
      if (!english.count(shot.name) || !translated.count(shot.name)) continue;
      for (const std::string& fault :
           layoutFaults(reader, english.at(shot.name), translated.at(shot.name), catalogue)) {
        ADD_FAILURE() << language << ", " << shot.name << ", " << fault;
      }
    }
  }
}

}  // namespace
}  // namespace cw
