#pragma once
// The set author's view of a picture-set file: every picture in a numbered
// cell as the picture menu shows it, and a list of every picture the
// program would refuse or show wrongly.
//
//   make_disks --sheet SET.stm OUT.png [--page N] [--factor N] [--zoom N]
//
// The set is read item by item as the program reads it. Each cell shows the
// picture drawn as the menu draws it (colour 3, one pixel a step with
// --factor 1) in the box the menu lifts it off as, framed just outside;
// what falls outside that box shows in colour 2. Cells come in pages of 16,
// four across as on the menu; --page N makes a sheet of page N only.
// --factor N draws every picture N pixels a step (1 to 11), to see it as
// the child sizes it on the pad. The sheet keeps the screen's shape: each
// pixel is --zoom wide (2 at factor 1, else 1) and 6/5 of that tall.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

// One item of a set file and the line it begins on (from 1).
struct SetItem {
  int line = 0;
  std::string picture;
  bool cutShort = false;  // longer than an item can be; the reader kept 255
};

std::vector<SetItem> readSetItems(std::string_view fileBytes);

// What is wrong, with the line of the picture (0 for the set as a whole);
// none for a set the program takes as it is.
struct SetProblem {
  int line = 0;
  std::string text;  // "picture 12: ..." or about the whole set
};
std::vector<SetProblem> setProblems(const std::vector<SetItem>& items);

struct SheetOptions {
  int factor = 1;  // pixels a step
  int zoom = 2;    // sheet pixels across one screen pixel
  int page = 0;    // 1 and up: that page of 16 only; 0: every picture
};

// The PNG file of the contact sheet.
std::vector<std::uint8_t> contactSheetPng(const std::vector<SetItem>& items,
                                          const SheetOptions& options);

// The command (the arguments after --sheet): writes the sheet, prints each
// problem as "SET.stm:LINE: picture N: what" to the error stream, and gives the exit status (0
// fine, 1 problems or an unreadable file, 2 wrong arguments).
int setSheetCommand(const std::vector<std::string>& arguments);

}  // namespace cw
