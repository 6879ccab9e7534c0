#pragma once
// Text on the graphics screen, in 40 columns by 25 rows of 8 x 8 cells, in
// colour 3 on colour 0 over the whole cell. A text longer than the rest of
// the row starts on the next row. Going below row 24 (a line end on row 24
// or 25, or a wrap there) scrolls rows 1-24 up one row, clears row 24 and
// leaves the cursor on row 24; row 25 never scrolls.

#include <string>
#include <string_view>

#include "platform/machine.hpp"

namespace cw {

constexpr int kTextColumns = 40, kTextRows = 25, kTextCellSize = 8;

void setTextPosition(Machine& m, int row, int column);
void printText(Machine& m, std::string_view text);  // cursor stays after it
void printLine(Machine& m, std::string_view text);  // then column 1 of the next row
void printNumber(Machine& m, int n);                // blank or "-", digits, one blank
void printNumber2(Machine& m, int n);               // right-justified in 2 columns
void tabTo(Machine& m, int column);                 // to the next row first when past it
int cursorRow(const Machine& m);

// Whether the font has a glyph of its own for the code (the blank and the
// ASCII signs, and the letters of the code page's upper half it draws);
// every other code shows one glyph for all.
bool fontDraws(char code);

// What a child typed (UTF-8, from a keyboard) as the program's characters:
// each one the font draws, as its code page byte; the others are dropped,
// as a key that types nothing.
std::string typedCharacters(std::string_view utf8);
int cursorColumn(const Machine& m);

// The message area of the dialogs: rows 22 and 23 from column 5 (the disk
// prompts' boxes start there, the messages a column later) to column 39.
// Printed blank before a message goes up, so that a message never shows
// the end of a longer one before it. The file menu and the print module
// call it; the cursor is left at row 22, column 6.
struct MessageArea {
  int firstRow, lastRow, firstColumn, lastColumn;
};
constexpr MessageArea kMessageArea{22, 23, 5, 39};
void eraseMessageArea(Machine& m);

// Echoed line entry after the prompt, with Backspace, ended by Enter; the
// cursor does not move to a new line.
std::string inputLine(Machine& m, std::string_view prompt);
// As inputLine, the number row's keys typing their digits whatever the
// layout (pollDigitKey); a reply that is not a number gets "?Redo from
// start" and the prompt again.
int inputNumber(Machine& m, std::string_view prompt);

}  // namespace cw
