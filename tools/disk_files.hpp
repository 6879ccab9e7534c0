#pragma once
// The program disk's files, made from the readable sources in data/:
//
//   MAIN.PIC    title.draw + letters.txt   the whole screen memory
//   MENU.PIC    menu.draw + letters.txt    a block of the menu picture, x 19 to 319
//   cross.dat   cross.txt                  a block of the 13 x 13 pointer star
//   xlr.sbr     xlr.txt                    the line and print module's settings
//   set1.stm    set1.stm                   the first picture set
//   tools.pic   tools.draw + letters.txt   the whole screen memory: the file menu
//   yesno.pic   yesno.draw + letters.txt   the whole screen memory: the clear question

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine.hpp"
#include "tools/big_letters.hpp"
#include "tools/source_text.hpp"

namespace cw {

// The menu picture is pasted with its left edge at this x, on a cleared
// screen; everything left of it is the screen's own colour 0.
constexpr int kMenuPictureLeft = 19;

struct DiskFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

class DataSources {
 public:
  explicit DataSources(std::filesystem::path folder);

  std::vector<SourceLine> lines(const std::string& name) const;
  const BigFont& font() const { return font_; }

 private:
  std::filesystem::path folder_;
  BigFont font_;
};

// The screens drawn on a cleared machine; MENU.PIC holds the menu's part
// from x 19 on.
void drawTitleScreen(Machine& m, const DataSources& data);
void drawMenuScreen(Machine& m, const DataSources& data);

// The screens' words (labels and big letters) in the catalogue's language;
// English with an empty one.
std::vector<DiskFile> programDiskFiles(const DataSources& data, const Catalogue& language = {});

}  // namespace cw
