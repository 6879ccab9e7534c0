#pragma once
// The making-of file kept beside a saved picture (TITLE.MKO on the data
// disk; the listing shows only names without an extension):
//
//   offset 0  4 bytes  "CWMO"
//   offset 4  1 byte   the format's version, 1
//   offset 5  ...      a zlib stream (deflate.hpp) of:
//     number  bucketMs (frames closer than this were merged)
//     number  the count of frames, at least 1
//     each frame: number  milliseconds since the frame before (the first: since 0)
//                 number  length of its changes, then the changes
//                 (see MakingOfFrame)
//   numbers are unsigned LEB128 of at most 63 bits.
//
// A reader of a later version plays every version-1 file; a file of a
// later version than it knows is refused as such.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/making_of/making_of.hpp"

namespace cw {

constexpr std::uint8_t kMakingOfVersion = 1;
// The file never grows past this: the frames are thinned until it fits.
constexpr std::size_t kMostMakingOfFileBytes = std::size_t{1} << 20;

// The file's bytes; thins the record (for good) until they fit the limit.
// Empty when they cannot be made.
std::vector<std::uint8_t> encodeMakingOf(MakingOf& record);

// A file that cannot be played.
struct MakingOfError {
  std::string why;  // in words for a parent
};
// The record of a file; throws MakingOfError for anything but a whole file
// this version can play. `shown` of the result is the pad after its last
// frame.
MakingOf decodeMakingOf(std::span<const std::uint8_t> file);

}  // namespace cw
