#pragma once
// PNG pictures of the program disk's screens, to look at before shipping
// them (make_disks --png DIR): the title screen, the menu as the program
// first shows it and with each of its boxes highlighted, the pointer star
// on every colour, the file menu and the clear question, and a contact sheet of each picture set.

#include <filesystem>
#include <vector>

#include "tools/disk_files.hpp"

namespace cw {

// Writes the PNGs into the folder; returns the paths written.
std::vector<std::filesystem::path> writePreviews(const std::vector<DiskFile>& files,
                                                 const std::filesystem::path& folder);

}  // namespace cw
