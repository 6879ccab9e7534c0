// The add-on diskette as the build made it, read the way the add-on dialog
// reads it: the names file's header and its pairs of set name and file name,
// the list fitting two to a line, and every set on the list present with 16
// to 81 pictures the program accepts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pictures/names_header.hpp"
#include "pictures/picture_strings.hpp"
#include "platform/drive.hpp"
#include "platform/files.hpp"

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

// That each picture stays in its box is the set sheet's test, run on every
// set of both disks.
TEST_F(AddOnDisk, EverySetOnTheListIsThereWith16To81Pictures) {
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
    }
  }
}

}  // namespace
}  // namespace cw
