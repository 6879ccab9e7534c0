#pragma once
// Picture-set files: text files of picture strings, one item each, read
// in order to the end of the file; no header, count or terminator.

#include <string_view>

#include "shell/program.hpp"

namespace cw {

// Reads the set file on the disk in the drive into pictureStrings from
// slot 0 and sets pictureCount; slots past the new set keep what they
// held. Called by start-up for "set1.stm" and by the add-on dialog.
//  - More items than the 81 slots: the first 81 are kept, the rest is not
//    read (the menu pages through 81 at most).
//  - No item at all: FatalError 62 naming the file, and nothing changes;
//    the picture menu needs at least one picture to show.
//  - Disk failures come out as DiskError, with the file closed.
void loadPictureSet(Program& p, std::string_view fileName);

}  // namespace cw
