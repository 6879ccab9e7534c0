#pragma once
// For parents: a saved picture's making-of as an animated GIF (through
// giflib), 640 by 480 (the screen's 4:3 shape: each pixel 2 wide and 2.4
// tall), in the export's colours. However long the drawing took, it plays
// in 10 to 20 seconds: pauses longer than a second are cut to one, the rest
// sped up or slowed down to fit, and no stroke is left out; the last frame,
// the picture itself, is held a few seconds before it plays again.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/drive.hpp"
#include "platform/host.hpp"
#include "storage/making_of/making_of.hpp"

namespace cw {

constexpr int kGifWidth = 640, kGifHeight = 480;

// One frame of the animation: the pad after recorded frame `frame`, shown
// for `delayCs` hundredths of a second.
struct GifStep {
  std::size_t frame = 0;
  int delayCs = 0;
  friend bool operator==(const GifStep&, const GifStep&) = default;
};
// When each recorded frame shows (by their times alone; frames that fall
// between two steps show in the later one).
std::vector<GifStep> gifSteps(const std::vector<MakingOfFrame>& frames);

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
