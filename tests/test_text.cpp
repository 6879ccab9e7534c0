#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors.hpp"
#include "platform/machine.hpp"
#include "platform/text.hpp"

namespace cw {
namespace {

// A host whose keyboard holds the given keys, one per poll. "" entries are
// polls with nothing waiting. Running out means the code under test waits
// for a key the test never meant to give: that ends the test.
struct KeyHost final : NullHost {
  std::deque<std::string> keys;
  // A number row that types other characters (a French keyboard's): its
  // keys are the digits queued, its characters what pollKey gives.
  bool frenchNumberRow = false;
  std::string pollKey(VirtualNs) override {
    if (keys.empty()) throw WindowClosed{};
    std::string key = keys.front();
    keys.pop_front();
    if (frenchNumberRow && key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
      return std::string(1, "\x85&\x82\"'(-\x8a_\x87"[key[0] - '0']);
    }
    return key;
  }
  std::string pollDigitKey(VirtualNs now) override {
    const bool french = frenchNumberRow;
    frenchNumberRow = false;
    std::string key = pollKey(now);
    frenchNumberRow = french;
    return key;
  }
  void type(std::string_view text) {
    for (const char c : text) keys.emplace_back(1, c);
  }
};

using CellBytes = std::array<std::uint8_t, 16>;

CellBytes cellBytes(const ScreenMemory& s, int row, int column) {
  CellBytes bytes{};
  for (int y = 0; y < 8; ++y) {
    const std::size_t offset = rowOffset(8 * (row - 1) + y) + 2 * std::size_t(column - 1);
    bytes[2 * std::size_t(y)] = s[offset];
    bytes[2 * std::size_t(y) + 1] = s[offset + 1];
  }
  return bytes;
}

// How each character looks in a cell, learnt by printing it.
const std::map<CellBytes, char>& glyphBook() {
  // Built once, on the first call, on a machine of its own, so learning the glyphs leaves the
  // screen under test alone.
  static const std::map<CellBytes, char> book = [] {
    std::map<CellBytes, char> b;
    NullHost host;
    Machine m(host);
    for (int c = 32; c <= 126; ++c) {
      // Back to the same cell each time: a character must overwrite the one before it completely,
      // or the patterns learnt would be mixtures.
      setTextPosition(m, 1, 1);
      printText(m, std::string(1, char(c)));
      // emplace keeps the first entry when a pattern is already there. Two characters that look
      // alike would therefore leave the book with fewer than the 95 entries for codes 32 to 126.
      b.emplace(cellBytes(m.screen, 1, 1), char(c));
    }
    return b;
  }();
  return book;
}

// One text row read back from the screen memory; '\x7f' marks a cell that
// holds no glyph.
std::string rowText(const Machine& m, int row) {
  // The result has 40 characters whatever the row holds, so column c is at index c - 1 and the
  // tests may take substrings without checking the length.
  std::string text;
  for (int column = 1; column <= 40; ++column) {
    const auto found = glyphBook().find(cellBytes(m.screen, row, column));
    text += found == glyphBook().end() ? '\x7f' : found->second;
  }
  return text;
}

std::string trimmedRow(const Machine& m, int row) {
  std::string text = rowText(m, row);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0: the whole text is erased
  // and the result is "".
  return text.erase(text.find_last_not_of(' ') + 1);
}

std::string blanks(std::size_t n) { return std::string(n, ' '); }

class TextScreen : public ::testing::Test {
 protected:
  // Declared before the machine, which is constructed with a reference to it. Googletest makes a
  // new fixture for each test, so no screen, cursor or key carries over.
  KeyHost host;
  Machine m{host};

  void printAt(int row, int column, std::string_view text) {
    setTextPosition(m, row, column);
    printText(m, text);
  }
  // Column 41 is a valid expectation: it means the row is full and the wrap is still to come.
  void expectCursor(int row, int column) {
    EXPECT_EQ(cursorRow(m), row);
    EXPECT_EQ(cursorColumn(m), column);
  }
};

TEST_F(TextScreen, TheFontGivesEveryPrintableCharacterItsOwnGlyph) {
  EXPECT_EQ(glyphBook().size(), 95U);  // no two characters look alike
  const CellBytes paper{};
  EXPECT_EQ(glyphBook().at(paper), ' ');
  printAt(1, 1, "\x01\x7f\xe9");  // codes outside 32-126 share one marker glyph
  EXPECT_EQ(rowText(m, 1).substr(0, 3), "\x7f\x7f\x7f");
  EXPECT_EQ(cellBytes(m.screen, 1, 1), cellBytes(m.screen, 1, 3));
  EXPECT_NE(cellBytes(m.screen, 1, 1), paper);
}

// The accented letters the font draws in the upper half look like no
// other letter: an accent lost in a squashed capital would show one letter
// for two (o and O with a tilde, say).
TEST_F(TextScreen, TheUpperHalfsLettersEachHaveTheirOwnGlyph) {
  printAt(1, 1, "\x01");
  const CellBytes marker = cellBytes(m.screen, 1, 1);
  std::map<CellBytes, int> seen;
  for (const auto& [glyph, c] : glyphBook()) seen.emplace(glyph, c);
  for (int code = 128; code < 256; ++code) {
    printAt(1, 1, std::string(1, static_cast<char>(code)));
    const CellBytes glyph = cellBytes(m.screen, 1, 1);
    if (glyph == marker) continue;
    const auto [first, isNew] = seen.emplace(glyph, code);
    EXPECT_TRUE(isNew) << "code " << code << " looks like code " << first->second;
  }
  // The Portuguese letters with tilde, where code page 850 has them.
  for (const int code : {198, 199, 228}) {
    printAt(1, 1, std::string(1, static_cast<char>(code)));
    EXPECT_NE(cellBytes(m.screen, 1, 1), marker) << code;
  }
}

TEST_F(TextScreen, ACharacterCoversItsWholeCellInColours3And0AndNothingElse) {
  // 0x55 is 01 01 01 01 in binary, four pixels of colour 1. Printing uses colours 0 and 3, so a
  // stray write outside the cell shows.
  m.screen.fill(0x55);  // colour 1 everywhere
  printAt(12, 20, "A");
  const int left = 8 * 19;
  const int top = 8 * 11;
  int ink = 0;
  // The loops take in a border one pixel wide around the cell, 10 x 10 pixels in all, to catch a
  // glyph drawn too wide or too high.
  for (int y = top - 1; y <= top + 8; ++y) {
    for (int x = left - 1; x <= left + 8; ++x) {
      const int colour = pixelAt(m.screen, x, y);
      const bool inCell = x >= left && x < left + 8 && y >= top && y < top + 8;
      if (!inCell) {
        EXPECT_EQ(colour, 1) << x << "," << y;
      } else {
        EXPECT_TRUE(colour == 0 || colour == 3) << x << "," << y;
        ink += colour == 3;
      }
    }
  }
  // Without this a cell of plain background would pass the colour checks above.
  EXPECT_GT(ink, 10);
  EXPECT_EQ(rowText(m, 12)[19], 'A');
}

// Where a text lands, where the cursor ends and whether rows 1-24 scrolled.
struct PrintCase {
  const char* what;
  int row, column;
  bool line;  // printLine, else printText
  const char* text;
  // Counted after any scroll: "abc" with a line end on row 24 is expected on row 23.
  int landRow, landColumn;  // where the first character is afterwards
  int endRow, endColumn;
  bool scrolled;
};
// The cases print by what they hold, so the test runner's names are readable
// and the same in every build (not the bytes of the pointers inside).
void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.what; }

class TextPrinting : public TextScreen, public ::testing::WithParamInterface<PrintCase> {};

// A text that does not fit in the rest of its row moves to the next one whole. "abcd" at row 25,
// column 38 needs 4 columns and has 3, so rows 1-24 scroll, the text lands on row 24 from column 1
// and the cursor ends at column 5. The two markers show which rows moved.
TEST_P(TextPrinting, WrapsAndScrollsAtTheEdges) {
  const PrintCase& c = GetParam();
  printAt(2, 1, "mark");    // moves to row 1 when rows 1-24 scroll
  printAt(25, 20, "keep");  // row 25 never moves
  setTextPosition(m, c.row, c.column);
  if (c.line) {
    printLine(m, c.text);
  } else {
    printText(m, c.text);
  }
  const std::string text = c.text;
  EXPECT_EQ(rowText(m, c.landRow).substr(std::size_t(c.landColumn - 1), text.size()), text);
  expectCursor(c.endRow, c.endColumn);
  EXPECT_EQ(rowText(m, c.scrolled ? 1 : 2).substr(0, 4), "mark");
  EXPECT_EQ(rowText(m, 25).substr(19, 4), "keep");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextPrinting,
    ::testing::Values(
        PrintCase{"fits exactly, row full", 10, 38, false, "abc", 10, 38, 10, 41, false},
        PrintCase{"one too long starts the next row", 10, 38, false, "abcd", 11, 1, 11, 5, false},
        PrintCase{"ends in 40, then one line end", 10, 38, true, "abc", 10, 38, 11, 1, false},
        PrintCase{"line end on row 24 scrolls", 24, 38, true, "abc", 23, 38, 24, 1, true},
        PrintCase{"line end on row 25 scrolls 1-24", 25, 1, true, "x", 25, 1, 24, 1, true},
        PrintCase{"ends in 40 on row 25: no scroll", 25, 38, false, "abc", 25, 38, 25, 41, false},
        PrintCase{"wrap from row 25 goes to row 24", 25, 38, false, "abcd", 24, 1, 24, 5, true},
        PrintCase{"wrap from row 24 scrolls", 24, 38, false, "abcd", 24, 1, 24, 5, true},
        PrintCase{"ends in 40 on row 24: no scroll yet", 24, 37, false, "abcd", 24, 37, 24, 41,
                  false},
        PrintCase{"empty line on row 23", 23, 5, true, "", 23, 5, 24, 1, false},
        PrintCase{"a full row from column 1", 7, 1, true,
                  "0123456789012345678901234567890123456789", 7, 1, 8, 1, false}),
    [](const auto& param) {
      // Googletest accepts letters, digits and underscores in these names and wants them unique,
      // so two descriptions must not differ in punctuation alone.
      std::string name = param.param.what;
      for (char& ch : name) {
        // The cast matters because isalnum is undefined for a negative char.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

TEST_F(TextScreen, AFullRowIsFollowedOnTheNextRowWhateverComesNext) {
  // "ab" fills columns 39 and 40, which leaves the cursor at 41 on the same row instead of at the
  // start of row 6.
  printAt(5, 39, "ab");
  expectCursor(5, 41);
  printText(m, "c");  // the wrap waits for the next character
  EXPECT_EQ(trimmedRow(m, 6), "c");

  printAt(24, 39, "ab");
  printText(m, "z");  // and scrolls for it on row 24
  EXPECT_EQ(trimmedRow(m, 23), blanks(38) + "ab");
  EXPECT_EQ(trimmedRow(m, 24), "z");
  expectCursor(24, 2);

  printAt(25, 39, "ab");
  printText(m, "");  // nothing to print: nothing moves
  expectCursor(25, 41);
  EXPECT_EQ(trimmedRow(m, 24), "z");
}

// From column 20 there are 21 columns left, too few for 45 characters. The text starts on row 4,
// puts 40 there and 5 on row 5, and row 3 stays empty.
TEST_F(TextScreen, ATextLongerThanARowWrapsCharacterByCharacter) {
  const std::string text(45, 'w');
  printAt(3, 20, text);  // starts on a fresh row, fills it, goes on
  EXPECT_EQ(trimmedRow(m, 3), "");
  EXPECT_EQ(rowText(m, 4), std::string(40, 'w'));
  EXPECT_EQ(trimmedRow(m, 5), "wwwww");
  expectCursor(5, 6);
}

TEST_F(TextScreen, AScrollMovesRows1To24UpAndClearsRow24) {
  // Each row gets its number as text and as starting column, so a row that moved wrongly, sideways
  // or up, can be told from its neighbours.
  for (int row = 1; row <= 25; ++row) printAt(row, row, "row" + std::to_string(row));
  setTextPosition(m, 24, 30);
  printLine(m, "!");
  for (int row = 1; row <= 22; ++row) {
    // The text now on this row came from the row below, where it started at column row + 1, hence
    // as many blanks as the row's number.
    EXPECT_EQ(trimmedRow(m, row), blanks(std::size_t(row)) + "row" + std::to_string(row + 1));
  }
  EXPECT_EQ(trimmedRow(m, 23), blanks(23) + "row24" + blanks(1) + "!");
  EXPECT_EQ(trimmedRow(m, 24), "");
  EXPECT_EQ(trimmedRow(m, 25), blanks(24) + "row25");
  // Every pixel of row 24 is colour 0, in both banks of the memory.
  for (int y = 184; y < 192; ++y) {
    // ASSERT stops the test at the first wrong pixel; EXPECT could report up to 2560 of them.
    for (int x = 0; x < 320; ++x) ASSERT_EQ(pixelAt(m.screen, x, y), 0) << x << "," << y;
  }
}

// The help pages: a title on row 2, then lines placed by tabTo after the
// line end of the one before, so any extra line advance shows.
struct HelpPage {
  // lines[i] is expected on row firstRow + i.
  int firstRow;
  int column;
  std::vector<std::string> lines;  // the first one starts at column 1
  int footerColumn;
  std::string footer;
};
void PrintTo(const HelpPage& page, std::ostream* os) { *os << page.lines.front(); }

class TextHelpLayout : public TextScreen, public ::testing::WithParamInterface<HelpPage> {};

// The risky lines are those that fill their row. "the top button.  You are at the" has 31
// characters and starts at column 10, so it ends in column 40. Its line end must use up the
// pending wrap and move down one row, not two.
TEST_P(TextHelpLayout, LinesEndingInColumn40MakeNoBlankLines) {
  const HelpPage& page = GetParam();
  // Takes the cursor from row 1 to row 2, where the title belongs.
  printLine(m, "");
  tabTo(m, 11);
  printLine(m, "HELPFUL HINTS");
  setTextPosition(m, page.firstRow, 1);
  printLine(m, page.lines.front());
  for (std::size_t i = 1; i < page.lines.size(); ++i) {
    tabTo(m, page.column);
    printLine(m, page.lines[i]);
  }
  setTextPosition(m, 25, page.footerColumn);
  // No line end here: on row 25 it would scroll rows 1-24 and shift the whole page.
  printText(m, page.footer);

  // Indexed by screen row, so entry 0 is unused. Rows left empty here must be blank on the screen,
  // which catches a line that slipped down.
  std::vector<std::string> want(26);
  want[2] = blanks(10) + "HELPFUL HINTS";
  want[std::size_t(page.firstRow)] = page.lines.front();
  for (std::size_t i = 1; i < page.lines.size(); ++i) {
    want[std::size_t(page.firstRow) + i] = blanks(std::size_t(page.column - 1)) + page.lines[i];
  }
  want[25] = blanks(std::size_t(page.footerColumn - 1)) + page.footer;
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(trimmedRow(m, row), want[std::size_t(row)]) << row;
}

INSTANTIATE_TEST_SUITE_P(
    Pages, TextHelpLayout,
    ::testing::Values(
        HelpPage{6,
                 8,
                 {"TEXT:  Select TEXT, then go to the", "drawing pad.  Put the flashing",
                  "star where you want to begin", "writing.  Press the bottom button",
                  "and type.  When you are finished", "press <ESC> and then the top",
                  "button to get back to the menu."},
                 4,
                 "(Press bottom button to continue)"},
        HelpPage{
            4,
            10,
            {"PICTURE: Select PICTURE, then press", "the top button.  You are at the",
             "picture menu.  Place the", "flashing star on the picture",
             "you like and press the bottom", "button to select it.  Press",
             "the top button to go to the", "drawing pad.  Move the", "joystick until the picture",
             "is where you want it.", "Joystick movement to the left", "makes the picture smaller.",
             "Joystick movement to the", "right makes it bigger.", "Press the bottom button to",
             "place it on the drawing pad."},
            1,
            "(Press bottom button to return to menu)"}));

struct NumberCase {
  int n;
  const char* printed;   // printNumber
  const char* printed2;  // printNumber2
};
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.n; }

class TextNumbers : public TextScreen, public ::testing::WithParamInterface<NumberCase> {};

// printNumber puts a blank or a minus in front and a blank behind; printNumber2 pads to two
// columns and adds nothing to longer numbers. A printed blank looks like an untouched cell, so the
// cursor check is what proves the trailing one: 7 gives " 7 " and ends at column 8.
TEST_P(TextNumbers, PrintInTheirForms) {
  const NumberCase& c = GetParam();
  const std::string one = c.printed;
  const std::string two = c.printed2;
  setTextPosition(m, 3, 5);
  printNumber(m, c.n);
  EXPECT_EQ(rowText(m, 3).substr(4, one.size() + 1), one + " ");
  expectCursor(3, 5 + int(one.size()));
  setTextPosition(m, 4, 5);
  printNumber2(m, c.n);
  EXPECT_EQ(rowText(m, 4).substr(4, two.size() + 1), two + " ");
  expectCursor(4, 5 + int(two.size()));
}

// The smallest int is written as a subtraction because 2147483648 alone does not fit an int. It
// also has no positive counterpart, which makes it the hard case for printing a sign and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextNumbers,
    ::testing::Values(NumberCase{0, " 0 ", " 0"}, NumberCase{7, " 7 ", " 7"},
                      NumberCase{15, " 15 ", "15"}, NumberCase{-3, "-3 ", "-3"},
                      NumberCase{-12, "-12 ", "-12"}, NumberCase{123, " 123 ", "123"},
                      NumberCase{-2147483647 - 1, "-2147483648 ", "-2147483648"}));

TEST_F(TextScreen, ANumberThatDoesNotFitStartsTheNextRowWhole) {
  setTextPosition(m, 9, 38);
  printNumber(m, 15);  // " 15 " needs 4 columns, 3 are left
  EXPECT_EQ(trimmedRow(m, 9), "");
  // The trailing blank is trimmed off here, but it still counts in the cursor's column 5.
  EXPECT_EQ(trimmedRow(m, 10), " 15");
  expectCursor(10, 5);
}

struct TabCase {
  const char* before;  // printed from row 10, column 1
  int column;
  int endRow, endColumn;
};
void PrintTo(const TabCase& c, std::ostream* os) { *os << c.before << " to " << c.column; }

class TextTabbing : public TextScreen, public ::testing::WithParamInterface<TabCase> {};

// Both rows are filled first so that blanks written by tabTo stand out. With 25 letters the cursor
// is at 26, past column 20: the tab goes to row 11, blanks columns 1 to 19 and leaves the y's from
// column 20 on.
TEST_P(TextTabbing, MovesRightOrToTheNextRowFirst) {
  const TabCase& c = GetParam();
  printAt(10, 1, std::string(40, 'x'));
  printAt(11, 1, std::string(40, 'y'));
  printAt(10, 1, c.before);
  const int startColumn = cursorColumn(m);
  tabTo(m, c.column);
  expectCursor(c.endRow, c.endColumn);
  // The cells passed over are blanks now; the rest keeps its text.
  const std::string row = rowText(m, c.endRow);
  // On the same row the blanks start where the cursor was; after moving down they start at column
  // 1.
  const int from = c.endRow == 10 ? startColumn : 1;
  const char kept = c.endRow == 10 ? 'x' : 'y';
  EXPECT_EQ(row.substr(std::size_t(from - 1), std::size_t(c.column - from)),
            blanks(std::size_t(c.column - from)));
  EXPECT_EQ(row.substr(std::size_t(c.column - 1)), std::string(std::size_t(41 - c.column), kept));
}

INSTANTIATE_TEST_SUITE_P(Cases, TextTabbing,
                         ::testing::Values(TabCase{"abcd", 20, 10, 20},  // right on the row
                                           TabCase{"abcd", 5, 10, 5},    // already there
                                           TabCase{"abcdefghijklmnopqrstuvwxy", 20, 11, 20},
                                           TabCase{"abcdefghijklmnopqrstuvwxyz01234567890123", 20,
                                                   11, 20},  // from a full row: one row on
                                           TabCase{"abcdefghijklmnopqrstuvwxyz01234567890123", 40,
                                                   11, 40}));

TEST_F(TextScreen, TabbingPastTheColumnOnRow24Scrolls) {
  printAt(24, 1, "one two three");
  tabTo(m, 5);
  EXPECT_EQ(trimmedRow(m, 23), "one two three");
  expectCursor(24, 5);
}

TEST_F(TextScreen, PositionsOffTheScreenAreIllegalCalls) {
  // One step beyond each end of rows 1-25 and columns 1-40. Column 41 can be reported for a full
  // row but can't be set.
  const std::pair<int, int> offScreen[] = {{0, 1}, {26, 1}, {1, 0}, {1, 41}};
  for (const auto& [row, column] : offScreen) {
    // Caught by hand because EXPECT_THROW checks the type of the exception but not its code.
    try {
      setTextPosition(m, row, column);
      ADD_FAILURE() << row << "," << column;
    } catch (const FatalError& e) {
      EXPECT_EQ(e.code, errc::kIllegalCall);
    }
  }
  for (const int column : {0, 41}) EXPECT_THROW(tabTo(m, column), FatalError) << column;
}

// ---- Line entry ------------------------------------------------------------

TEST_F(TextScreen, InputLineEchoesAfterThePromptAndStaysOnTheLine) {
  // The arrow key needs its length given, since the zero byte would otherwise end the string at
  // once.
  host.keys = {"", "H", "i", std::string("\0M", 2), "", "!", "\r"};  // an arrow key: ignored
  setTextPosition(m, 20, 4);
  EXPECT_EQ(inputLine(m, "Press <Enter> when Printer ready."), "Hi!");
  EXPECT_EQ(trimmedRow(m, 20), blanks(3) + "Press <Enter> when Printer ready.Hi!");
  // The prompt's 33 characters take columns 4 to 36 and the reply 37 to 39. Enter itself does not
  // move the cursor.
  expectCursor(20, 40);
  EXPECT_TRUE(host.keys.empty());
}

TEST_F(TextScreen, BackspaceTakesOffTheLastCharacterAndEscTheWholeReply) {
  setTextPosition(m, 5, 1);
  host.type("\bab\bc\x01\t\x1b");  // Backspace on nothing, b erased, control keys ignored, ESC
  // ESC has emptied the reply, so this starts afresh: x and y are typed and erased, and z is what
  // remains, in the reply as on the screen.
  host.type("xy\b\bz\r");
  EXPECT_EQ(inputLine(m, "? "), "z");
  EXPECT_EQ(trimmedRow(m, 5), "? z");
  expectCursor(5, 4);
}

// Erasing has to find the cell where a character was echoed, which may be on an earlier row or one
// that has moved since. In the first part d and c go from row 11, then b from column 40 of row 10,
// and the cursor ends there.
TEST_F(TextScreen, BackspaceFollowsTheEchoBackAcrossAWrapAndAScroll) {
  setTextPosition(m, 10, 36);
  host.type("abcd\b\b\b\r");  // the prompt fills 36-38, a and b 39-40, c and d row 11
  EXPECT_EQ(inputLine(m, "Go:"), "a");
  EXPECT_EQ(trimmedRow(m, 10), blanks(35) + "Go:a");
  EXPECT_EQ(trimmedRow(m, 11), "");
  expectCursor(10, 40);

  // On row 24 the wrap scrolls: the echo before it is on row 23 now.
  setTextPosition(m, 24, 38);
  // x and y fill columns 39 and 40; z scrolls, so y must be erased on row 23 and not on row 24,
  // where it was typed.
  host.type("xyz\b\b\r");
  EXPECT_EQ(inputLine(m, "P"), "x");
  EXPECT_EQ(trimmedRow(m, 23), blanks(37) + "Px");
  EXPECT_EQ(trimmedRow(m, 24), "");
  expectCursor(23, 40);

  // On row 25 the echo wraps to row 24 by scrolling rows 1-24; row 25 stays.
  setTextPosition(m, 25, 37);
  // z lands on row 24 but x and y stay on row 25, so the erasing goes from row 24 down to row 25,
  // and q takes x's old place at column 39.
  host.type("xyz\b\b\bq\r");
  EXPECT_EQ(inputLine(m, "N:"), "q");
  EXPECT_EQ(trimmedRow(m, 25), blanks(36) + "N:q");
  EXPECT_EQ(trimmedRow(m, 24), "");
  EXPECT_EQ(trimmedRow(m, 8), blanks(35) + "Go:a");  // scrolled twice
  expectCursor(25, 40);
}

TEST_F(TextScreen, AReplyHoldsAtMost255Characters) {
  setTextPosition(m, 1, 1);
  // The 45 characters over the limit are dropped, while Enter still ends the reply.
  host.type(std::string(300, 'k') + "\r");
  EXPECT_EQ(inputLine(m, ""), std::string(255, 'k'));
}

struct ReplyCase {
  const char* typed;         // one reply, Enter added
  std::optional<int> value;  // none: refused, then "7" is typed
};
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.typed); }

class TextNumberReplies : public TextScreen, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(TextNumberReplies, AreTakenOrRefusedWithRedo) {
  const ReplyCase& c = GetParam();
  host.type(std::string(c.typed) + "\r");
  // Queued only for replies expected to be refused. If a good reply were refused, the keys would
  // run out and KeyHost would end the test by throwing.
  if (!c.value) host.type("7\r");
  setTextPosition(m, 10, 1);
  const int n = inputNumber(m, "Number? ");
  EXPECT_EQ(n, c.value.value_or(7));
  EXPECT_TRUE(host.keys.empty());
  if (c.value) {
    // The prompt takes 8 columns, so the reply starts at column 9: after "42" the cursor is at 11,
    // still on the prompt's row.
    expectCursor(10, 9 + int(std::string(c.typed).size()));
  } else {
    EXPECT_EQ(trimmedRow(m, 11), "?Redo from start");
    EXPECT_EQ(trimmedRow(m, 12), "Number? 7");
  }
}

// Blanks around a number, a sign and leading zeros are accepted, and an empty or blank reply
// counts as 0. Refused are a sign without digits, blanks or letters among the digits, fractions
// and values just or far outside the range of int.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextNumberReplies,
    ::testing::Values(ReplyCase{"42", 42}, ReplyCase{"  -7 ", -7}, ReplyCase{"+5", 5},
                      ReplyCase{"0012", 12}, ReplyCase{"", 0}, ReplyCase{"   ", 0},
                      ReplyCase{"2147483647", 2147483647},
                      ReplyCase{"-2147483648", -2147483647 - 1}, ReplyCase{"abc", {}},
                      ReplyCase{"1 2", {}}, ReplyCase{"5x", {}}, ReplyCase{"-", {}},
                      ReplyCase{"+-3", {}}, ReplyCase{"3.5", {}}, ReplyCase{"2147483648", {}},
                      ReplyCase{"99999999999999999999", {}}));

// The add-on set number and any other number asked for: the number row's
// keys are digits there whatever they type elsewhere; a line of text takes
// what they type.
TEST_F(TextScreen, ANumberTakesTheNumberRowAsDigitsOnAnyKeyboard) {
  host.frenchNumberRow = true;
  host.type("12\r");
  EXPECT_EQ(inputNumber(m, "Which? "), 12);
  host.type("12\r");
  EXPECT_EQ(inputLine(m, ""), "&\x82");
}

TEST_F(TextScreen, RedoIsSaidInTheMachinesLanguage) {
  m.messages.texts["?Redo from start"] = "?Noch mal";
  setTextPosition(m, 10, 1);
  host.type("x\r7\r");
  EXPECT_EQ(inputNumber(m, "Number? "), 7);
  EXPECT_EQ(trimmedRow(m, 11), "?Noch mal");
}

// The first prompt is on row 22, its refusal on 23 and the second prompt on 24. The second refusal
// and the third prompt each scroll once, which brings the first prompt up to row 20.
TEST_F(TextScreen, RedoOnTheBottomRowsScrollsLikeAnyOtherText) {
  setTextPosition(m, 22, 1);
  host.type("no\ryes\r12\r");
  EXPECT_EQ(inputNumber(m, "Which? "), 12);
  // "?Redo from start" twice, each time the prompt again on the next row.
  EXPECT_EQ(trimmedRow(m, 20), "Which? no");
  EXPECT_EQ(trimmedRow(m, 21), "?Redo from start");
  EXPECT_EQ(trimmedRow(m, 22), "Which? yes");
  EXPECT_EQ(trimmedRow(m, 23), "?Redo from start");
  EXPECT_EQ(trimmedRow(m, 24), "Which? 12");
}

}  // namespace
}  // namespace cw
