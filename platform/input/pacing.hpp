#pragma once
// Pacing the program by its virtual clock. The program never waits; at
// each frame boundary a host asks how long to sleep so that
// virtual time does not run ahead of real time. Pure arithmetic, no host's types.
//
// When the program falls behind (a slow machine, a suspended laptop, the
// window dragged), real time is not made up by running flat out: once it
// is more than kMaxLag behind, the clocks are lined up again.

#include <cstdint>

#include "platform/host.hpp"

namespace cw::input {

using RealNs = std::int64_t;  // a steady clock, in nanoseconds

class Pacer {
 public:
  static constexpr RealNs kMaxLag = 100'000'000;

  explicit Pacer(RealNs start) : origin_(start) {}

  // How long to sleep before showing the frame at virtual time `frameAt`,
  // real time being `realNow`.
  RealNs sleepBefore(VirtualNs frameAt, RealNs realNow) {
    const RealNs due = origin_ + frameAt;
    if (realNow - due > kMaxLag) origin_ = realNow - frameAt;
    return due > realNow ? due - realNow : 0;
  }

 private:
  RealNs origin_;  // the real time of virtual time 0
};

}  // namespace cw::input
