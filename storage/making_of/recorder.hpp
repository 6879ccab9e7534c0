#pragma once
// Keeps the making-of of the pad (see making_of.hpp) as the child draws,
// and writes it beside every saved picture. None of this shows: it reads
// the screen, charges the clock nothing, and a making-of that cannot be
// read or written is passed over in silence (the picture is what counts).

#include <string_view>
#include <vector>

#include "platform/files.hpp"

#include "shell/program.hpp"

namespace cw {

// How often the pad is looked at while a tool runs, in virtual time.
constexpr VirtualNs kMakingOfSampleNs = 100'000'000;

// The end of every pointer poll: while the pad is up, at most once every
// kMakingOfSampleNs, records it as the child sees it without the star, the
// bands and the other marks that come and go.
void samplePadForMakingOf(Program& p);
// The pad was cleared (the clear question's YES): the record starts afresh.
void makingOfFromBlank(Program& p);
// A picture was loaded onto the screen from the file of
// this name on the data disk, which is in the drive: goes on from the
// picture's own making-of when it has one that leads to it (cut back to
// where it showed the picture, if it goes on past it), else starts from
// the picture.
void makingOfAfterLoad(Program& p, std::string_view pictureName);
// The same for a picture opened from elsewhere (crayonwhirligig FILE), with
// the bytes of the making-of beside it (empty: none).
void makingOfAfterOpen(Program& p, const std::vector<std::uint8_t>& makingOf);
// The screen is about to be saved: records it as the last frame, and gives
// the making-of's file to write beside it with the rules for the one there
// (storage layer's PictureCompanions).
PictureCompanions makingOfToKeep(Program& p);

}  // namespace cw
