// Placeholder: text on the graphics screen is being written.
#include "platform/text.hpp"

namespace cw {

void setTextPosition(Machine& m, int row, int column) {
  m.cursor.row = row;
  m.cursor.column = column;
}
void printText(Machine&, std::string_view) {}
void printLine(Machine&, std::string_view) {}
void printNumber(Machine&, int) {}
void printNumber2(Machine&, int) {}
void tabTo(Machine&, int) {}
int cursorRow(const Machine& m) { return m.cursor.row; }
int cursorColumn(const Machine& m) { return m.cursor.column; }
std::string inputLine(Machine&, std::string_view) { return {}; }
int inputNumber(Machine&, std::string_view) { return 0; }

}  // namespace cw
