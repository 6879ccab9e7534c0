#pragma once
// What an export leaves out that a parent would look for, and why: a file
// on the data disk (or in its history) that looks like a picture or a
// picture's making-of but that the program does not read, as the drive
// reads nothing but plain files of title names (platform/drive.hpp).
// The program's own hidden files, files with other endings (the pictures'
// PNG copies among them) and the companions of pictures that are skipped
// themselves are no part of it.

#include <filesystem>
#include <string>
#include <vector>

namespace cw {

struct SkippedFile {
  std::string name;  // the file's name in its folder, as it is
  std::string why;   // in words for a parent
};

// The data disk's: files without an ending that are no picture the drive
// reads (a link, a folder, a FIFO, a name that is no title, a second file
// of the same title in other letters), and making-of files of `pictures`
// (the titles exported) that are no plain file. Sorted by name.
std::vector<SkippedFile> skippedOnDataDisk(const std::filesystem::path& dataDisk,
                                           const std::vector<std::string>& pictures);

// The history's: whatever in it is neither a kept drawing of `drawings`
// (historyFiles) nor a companion of one, and the making-of files of those
// drawings that are no plain file. Sorted by name.
std::vector<SkippedFile> skippedInHistory(const std::filesystem::path& historyFolder,
                                          const std::vector<std::filesystem::path>& drawings);

}  // namespace cw
