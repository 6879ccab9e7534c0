#pragma once
// A making-of as an animation for parents, 640 by 480 (the screen's 4:3
// shape: each pixel 2 wide and 2.4 tall), planned here and written as a GIF
// by the desktop's export (giflib) and by the page (its own encoder) alike,
// so both show the same images for the same times. However long the
// drawing took, it plays in 10 to 20 seconds: pauses longer than a second
// are cut to one, the rest sped up or slowed down to fit, and no stroke is
// left out; the last image, the picture itself, is held a few seconds
// before it plays again.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/drive.hpp"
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

// One image of the animation: the rectangle of the 640 by 480 picture that
// changed since the image before (the first: all of it), as colour numbers
// 0 to 3, row by row from the top, drawn over what is shown and left there
// for `delayCs` hundredths of a second.
struct GifImage {
  int left = 0, top = 0, width = 0, height = 0;
  int delayCs = 0;
  std::vector<std::uint8_t> pixels;
};
// Calls put with each image in turn; false when a frame's changes do not
// fit the screen or put says false (put has seen the images before).
bool animateMakingOf(const std::vector<MakingOfFrame>& frames,
                     const std::function<bool(const GifImage&)>& put);

// The making-of beside the saved picture NAME on the data disk (in the
// drive), ready to animate: none for a picture saved without one; none,
// with `why` for a parent, for one that cannot be read or played, or that
// does not end on the picture.
struct PlayableMakingOf {
  std::optional<MakingOf> record;
  std::string why;
};
PlayableMakingOf playableMakingOf(DiskDrive& drive, const std::string& name,
                                  const ScreenMemory& picture);
// The same for a making-of that `read` reads (a kept drawing's in the
// history); `read` throws DiskError as the drive does.
PlayableMakingOf playableMakingOf(const std::function<std::vector<std::uint8_t>()>& read,
                                  const ScreenMemory& picture);

}  // namespace cw
