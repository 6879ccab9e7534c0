#pragma once
// Keeps the making-of of the pad (see making_of.hpp) as the child draws,
// and writes it beside every saved picture. None of this shows: it reads
// the screen, charges the clock nothing, and a making-of that cannot be
// read or written is passed over in silence (the picture is what counts).

#include <string_view>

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
// picture's own making-of when it has one that ends on it, else starts from
// the picture.
void makingOfAfterLoad(Program& p, std::string_view pictureName);
// The screen was saved as the picture of this name on the disk in the
// drive: records it as the last frame and writes the making-of beside it.
void keepMakingOf(Program& p, std::string_view pictureName);

}  // namespace cw
