/*
 * Charges virtual time to a machine and compares the times its host is handed with whole multiples
 * of the frame length.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/machine.hpp"

namespace cw {
namespace {

struct FrameCounter final : NullHost {
  std::vector<VirtualNs> frames;
  void frame(const ScreenMemory&, const Colours&, VirtualNs now) override { frames.push_back(now); }
};

TEST(Clock, EveryFrameBoundaryCrossedIsShownOnceAtItsOwnTime) {
  FrameCounter host;
  Machine m(host);
  charge(m, cost::kFrame - 1);
  EXPECT_TRUE(host.frames.empty());
  // Reaching a boundary exactly already counts as crossing it.
  charge(m, 1);
  charge(m, 3 * cost::kFrame);  // a long operation spans three more frames
  ASSERT_EQ(host.frames.size(), 4U);
  for (std::size_t i = 0; i < host.frames.size(); ++i) {
    // The long charge must report 2, 3 and 4 frame lengths, not its end time thrice.
    EXPECT_EQ(host.frames[i], static_cast<VirtualNs>(i + 1) * cost::kFrame);
  }
}

}  // namespace
}  // namespace cw
