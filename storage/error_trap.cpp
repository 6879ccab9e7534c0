#include "storage/error_trap.hpp"

#include "shell/program.hpp"

namespace cw {

// Placeholders until the error trap lands.
void armErrorTrap(Program& p, TrapHandler handler) { p.trap.handler = handler; }
void disarmErrorTrap(Program& p) { p.trap.handler = nullptr; }
TrapStep guarded(Program&, const std::function<void()>& operation) {
  operation();
  return TrapStep::None;
}

}  // namespace cw
