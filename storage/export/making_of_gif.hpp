#pragma once
// For parents: a saved picture's making-of as an animated GIF file, written
// through giflib from the images storage/making_of/animation.hpp plans, in
// the export's colours.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/drive.hpp"
#include "platform/host.hpp"
#include "storage/making_of/animation.hpp"

namespace cw {

// The GIF file of a record whose frames fit the screen; empty if giflib
// fails.
std::vector<std::uint8_t> makingOfGif(const std::vector<MakingOfFrame>& frames,
                                      const Colours& colours);

// The GIF of the making-of beside the saved picture NAME on the data disk
// (in the drive): none for a picture saved without one; `why` says why not
// for one that cannot be read or played, or that does not end on the
// picture.
struct MakingOfGif {
  std::vector<std::uint8_t> bytes;
  std::string why;
};
MakingOfGif makingOfGifOf(DiskDrive& drive, const std::string& name, const ScreenMemory& picture,
                          const Colours& colours);
// The same for a making-of that `read` reads (a kept drawing's in the
// history); `read` throws DiskError as the drive does.
MakingOfGif makingOfGifOf(const std::function<std::vector<std::uint8_t>()>& read,
                          const ScreenMemory& picture, const Colours& colours);

}  // namespace cw
