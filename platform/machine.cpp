#include "platform/machine.hpp"

namespace cw {

void charge(Machine& m, VirtualNs cost) {
  m.clock.now += cost;
  // A long operation may cross several boundaries; the display samples the
  // screen once for each, as it would have scanned it several times.
  while (m.clock.now >= m.clock.nextFrame) {
    m.host.frame(m.screen, m.colours, m.clock.nextFrame);
    m.clock.nextFrame += cost::kFrame;
  }
}

}  // namespace cw
