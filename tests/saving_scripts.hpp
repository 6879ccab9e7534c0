#pragma once
// Steps of scripts that draw and save as a child does, for the tests that
// run the real program on the built program disk several times over one
// data disk: calibrated at (0, 0) and (330, 210), so that a reading is the
// star's hot spot plus 4 on both axes.

#include <string>

namespace cw::saving {

inline const std::string kCalibrate =
    "stick 0 0\nwait 4000\npress bottom\nwait 300\nrelease bottom\nwait 300\n"
    "stick 330 210\npress bottom\nwait 300\nrelease bottom\nwait 1000\n";

// A box with the box tool, from (x1, y1) to (x2, y2); back on the menu.
inline std::string box(int x1, int y1, int x2, int y2) {
  const auto stick = [](int x, int y) {
    return "stick " + std::to_string(x + 4) + " " + std::to_string(y + 4) + "\n";
  };
  return "stick 269 46\nwait 100\nclick bottom\nwait 600\nclick top\nwait 800\n" + stick(x1, y1) +
         "wait 400\nclick bottom\nwait 300\n" + stick((x1 + x2) / 2, (y1 + y2) / 2) + "wait 300\n" +
         stick(x2, y2) + "wait 300\nclick bottom\nwait 500\nclick top\nwait 800\n";
}

// Choice 2 (load), 3 (save) or 4 (list) of the file menu, the title typed
// and the disk prompts answered; back on the menu.
inline std::string fileChoice(char choice, const std::string& title = "") {
  std::string s = std::string("stick 199 128\nwait 100\nclick bottom\nwait 1500\nkey ") + choice +
                  "\nwait 300\n";
  if (choice == '4') return s + "key k\nwait 500\nkey k\nwait 500\nkey 5\nwait 1500\n";
  return s + "key " + title +
         "\nwait 300\nkey <Enter>\nwait 500\nkey k\nwait 500\nkey k\nwait 1500\n";
}

}  // namespace cw::saving
