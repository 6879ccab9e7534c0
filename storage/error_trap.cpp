#include "storage/error_trap.hpp"

#include "shell/program.hpp"

namespace cw {

namespace {

[[noreturn]] void endProgram(Program& p, const DiskError& failure) {
  p.trap.handler = nullptr;
  p.trap.handling = false;
  throw fatalFrom(failure);
}

// Runs the armed handler for one failure and gives its outcome, Fatal when
// the handler disarmed the trap. A disk failure inside the handler is
// fatal itself; it is reported rather than the one that started the handler.
TrapOutcome runHandler(Program& p, const DiskError& failure) {
  p.trap.handling = true;
  p.trap.disarmedWhileHandling = false;
  TrapOutcome outcome;
  try {
    outcome = p.trap.handler(p, failure.code);
  } catch (const DiskError& inner) {
    endProgram(p, inner);
  } catch (...) {
    // A closed window while the handler waits for a key: not a disk
    // failure, but the trap must not stay marked as handling.
    p.trap.handling = false;
    throw;
  }
  p.trap.handling = false;
  if (p.trap.disarmedWhileHandling || p.trap.handler == nullptr) return TrapOutcome::fatal();
  return outcome;
}

}  // namespace

void armErrorTrap(Program& p, TrapHandler handler) { p.trap.handler = handler; }

void disarmErrorTrap(Program& p) {
  p.trap.handler = nullptr;
  if (p.trap.handling) p.trap.disarmedWhileHandling = true;
}

TrapStep guarded(Program& p, const std::function<void()>& operation) {
  for (;;) {
    try {
      operation();
      return TrapStep::None;
    } catch (const DiskError& failure) {
      if (p.trap.handler == nullptr || p.trap.handling) endProgram(p, failure);
      const TrapOutcome outcome = runHandler(p, failure);
      switch (outcome.kind) {
        case TrapOutcome::Kind::Retry: continue;
        case TrapOutcome::Kind::Next: return TrapStep::None;
        case TrapOutcome::Kind::ContinueAt: return outcome.step;
        case TrapOutcome::Kind::Fatal: endProgram(p, failure);
      }
    }
  }
}

}  // namespace cw
