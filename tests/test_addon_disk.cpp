// The add-on diskette as the build made it, read the way the add-on dialog
// reads it: the names file's header and its pairs of set name and file name,
// the list fitting two to a line, and every set on the list present with 16
// to 81 pictures that draw inside the box the picture menu lifts them off as.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures/names_header.hpp"
#include "pictures/picture_strings.hpp"
#include "platform/drive.hpp"
#include "platform/files.hpp"
#include "platform/graphics.hpp"
#include "platform/macro.hpp"

namespace cw {
namespace {

const std::filesystem::path kAddOnDisk = CW_BUILT_ADDON_DISK;

struct SetEntry {
  std::string displayName, fileName;
};

class AddOnDisk : public ::testing::Test {
 protected:
  AddOnDisk() : m_(host_, DiskDrive(kAddOnDisk, kAddOnDisk, kAddOnDisk)) {
    m_.drive.insert(Disk::AddOn);
  }

  std::vector<std::string> items(const std::string& file) {
    std::vector<std::string> read;
    openTextFile(m_, file);
    while (!atEndOfFile(m_)) read.push_back(readItem(m_));
    closeFile(m_);
    return read;
  }

  // The sets after the header; the header itself is checked by its test.
  std::vector<SetEntry> sets() {
    const std::vector<std::string> names = items("NAMES.stm");
    std::vector<SetEntry> list;
    for (std::size_t i = 1; i + 1 < names.size(); i += 2) list.push_back({names[i], names[i + 1]});
    return list;
  }

  // Where a picture drawn as the picture menu draws it leaves pixels: how
  // many inside its 41 by 33 box and how many outside.
  std::pair<int, int> pixelsAroundBox(const std::string& picture) {
    constexpr int kX = 100, kY = 100;
    clearScreen(m_);
    drawMacro(m_, menuPictureCommand(picture, kX, kY));
    int inside = 0, outside = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        if (getPixel(m_, x, y) == 0) continue;
        const bool in = x >= kX - 6 && x <= kX + 34 && y >= kY - 30 && y <= kY + 2;
        (in ? inside : outside) += 1;
      }
    }
    return {inside, outside};
  }

  NullHost host_;
  Machine m_;
};

TEST_F(AddOnDisk, NamesFileIsTheHeaderThenPairsOfThreeTo40Sets) {
  const std::vector<std::string> names = items("NAMES.stm");
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), namesHeader);
  EXPECT_EQ((names.size() - 1) % 2, 0U) << "a set name without its file name";
  EXPECT_GE(names.size() - 1, 2U * 3);
  EXPECT_LE(names.size() - 1, 2U * 40);
}

// The dialog lists " k name" from column 1 and the next set from column 20;
// a name that reaches column 20, or the screen's last column, runs into the
// next entry or wraps.
TEST_F(AddOnDisk, SetNamesListTwoToALineAndFileNamesAreNamesOfTheDrive) {
  const std::vector<SetEntry> list = sets();
  for (std::size_t i = 0; i < list.size(); ++i) {
    const SetEntry& set = list[i];
    SCOPED_TRACE(set.displayName);
    const int number = static_cast<int>(i) + 1;
    const int width = 2 + static_cast<int>(std::to_string(number).size()) +
                      static_cast<int>(set.displayName.size());
    const int firstColumn = number % 2 == 1 ? 1 : 20;
    EXPECT_LE(firstColumn + width - 1, number % 2 == 1 ? 19 : 39);
    EXPECT_FALSE(set.displayName.empty());
    EXPECT_EQ(set.fileName.find('.'), std::string::npos) << "given without .stm";
    EXPECT_NO_THROW((void)DiskDrive::canonicalName(set.fileName + ".stm")) << set.fileName;
  }
}

TEST_F(AddOnDisk, EverySetOnTheListHolds16To81PicturesInsideTheirBoxes) {
  const std::vector<SetEntry> list = sets();
  ASSERT_GE(list.size(), 3U);
  for (const SetEntry& set : list) {
    SCOPED_TRACE(set.fileName);
    std::vector<std::string> pictures;
    ASSERT_NO_THROW(pictures = items(set.fileName + ".stm"));
    EXPECT_GE(pictures.size(), 16U);
    EXPECT_LE(pictures.size(), 81U);
    for (const std::string& picture : pictures) {
      EXPECT_EQ(pictureStringFault(picture), "") << picture;
      const auto [inside, outside] = pixelsAroundBox(picture);
      EXPECT_GT(inside, 0) << picture;
      EXPECT_EQ(outside, 0) << picture;
    }
  }
}

}  // namespace
}  // namespace cw
