#pragma once
// The files beside a saved picture (its making-of and its PNG copy) as the
// picture is loaded or listed. A save writes the three as one, but one cut
// short (a power cut, a kill) or an older version of the program can leave
// a companion that no longer fits its picture; it is mended here, under
// the data disk's lock so that no save comes between: a making-of that goes
// on past the picture is cut back to where it showed it (the story up to
// the picture is kept whole), and a PNG copy that shows another drawing is
// made again from the picture. A making-of this version cannot read is
// left as it is. Nothing of this shows to the child; failures change
// nothing.

#include <string_view>

#include "platform/machine.hpp"

namespace cw {

// The picture of this name on the disk in the drive.
void mendPictureFiles(Machine& m, std::string_view pictureName);
// Every picture the pattern lists on the disk in the drive.
void mendListedPictures(Machine& m, std::string_view pattern);

}  // namespace cw
