#pragma once
// The virtual clock. The program never sleeps; every platform operation
// charges the clock what it would have cost on the old machine, and the
// hosts pace and sample the display by it (see the cost table below).

#include <cstdint>

#include "platform/host.hpp"

namespace cw {

// What each platform operation costs, in one place. Tuned so that
//  - a pass of a pointer loop (a key poll, a stick read, two button reads,
//    four 13x13 star pastes) costs about 4 ms: a few hundred polls a second,
//    and the star is caught off in some frames;
//  - a full-screen capture or paste costs about 0.17 s, so that the flip to
//    the pad (a capture and a paste) outlasts an ordinary press of up to a
//    third of a second, which then flips once, as on the old machine;
//  - a line or a whole-screen fill (under 6 ms) finishes within a frame, and
//    no pass of a pointer loop costs more than 10 ms but for a beep: the
//    fill tool's pass that fills the whole screen also hides and shows the
//    star and polls (about 4 ms more);
//  - a file costs what a modern disk takes, small against a frame: the
//    title screen is up within a few milliseconds of the start, and a
//    screen loaded from disk appears at once (no child waits for a floppy;
//    start-up holds the title on its own).
namespace cost {
constexpr VirtualNs kInputRead = 500'000;  // each pollKey, readJoystick, buttonDown
constexpr VirtualNs kBlockPixel = 2'700;   // each pixel captured or pasted
constexpr VirtualNs kDrawPixel = 1'000;    // each pixel set by a line, box, text or setPixel
constexpr VirtualNs kFillPixel = 90;       // each pixel painted by floodFill
constexpr VirtualNs kClearScreen = 5'000'000;
constexpr VirtualNs kBeep = 220'000'000;          // the program waits for the tone
constexpr VirtualNs kFileOpen = 1'000'000;        // each file opened, read, written or listed
constexpr VirtualNs kFileRecord = 10'000;         // each 128-byte record read or written
constexpr VirtualNs kPrintPage = 1'500'000'000;   // a page printed: the child sees the pad go out
constexpr VirtualNs kFrame = 1'000'000'000 / 60;  // the display samples the screen this often
}  // namespace cost

struct Clock {
  VirtualNs now = 0;
  VirtualNs nextFrame = cost::kFrame;
};

}  // namespace cw
