#pragma once
// Picture-set files: text files of picture strings, one item each, read
// in order to the end of the file; no header, count or terminator.

#include <string_view>

#include "shell/program.hpp"

namespace cw {

// Reads the set file on the disk in the drive into pictureStrings from
// slot 0 and sets pictureCount; slots past the new set keep what they
// held. Called by start-up for "set1.stm" and by the add-on dialog.
//
// A set is taken whole or not at all: the file is read to its end and every
// picture checked (pictureStringFault) before a slot changes, so no outline
// walk ever meets a letter it cannot carry out, and a refused set leaves
// the loaded one as it was. The file is closed on every way out.
//  - Disk failures (missing, unreadable) come out as DiskError.
//  - No item at all: FatalError 62; more than 81 items or a picture that
//    breaks the rules: FatalError 54. Each names the file, and for a bad
//    picture its number (from 1) and what is wrong with it.
void loadPictureSet(Program& p, std::string_view fileName);

}  // namespace cw
