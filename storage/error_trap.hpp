#pragma once
// The disk-error trap: one slot for the armed handler and a flag while it
// runs. Every disk operation the program guards goes through `guarded`,
// which runs the operation and, on DiskError, the armed handler; the
// handler's outcome says where the program goes on.

#include <functional>

#include "platform/errors.hpp"

namespace cw {

struct Program;

// Named steps a handler may continue at; they belong to the operation that
// armed the handler, which branches on the step `guarded` hands back.
enum class TrapStep { None, AfterLoad, ShowPictureMenu, ResetPictureMenu };

struct TrapOutcome {
  enum class Kind { Retry, Next, ContinueAt, Fatal };
  Kind kind = Kind::Fatal;
  TrapStep step = TrapStep::None;  // for ContinueAt

  static TrapOutcome retry() { return {Kind::Retry, TrapStep::None}; }
  static TrapOutcome next() { return {Kind::Next, TrapStep::None}; }
  static TrapOutcome continueAt(TrapStep s) { return {Kind::ContinueAt, s}; }
  static TrapOutcome fatal() { return {Kind::Fatal, TrapStep::None}; }
};

using TrapHandler = TrapOutcome (*)(Program& p, int errorCode);

struct ErrorTrap {
  TrapHandler handler = nullptr;  // the armed handler, or none
  bool handling = false;          // a handler is running
};

void armErrorTrap(Program& p, TrapHandler handler);
void disarmErrorTrap(Program& p);

// Runs the operation; on DiskError runs the armed handler (a failure with
// none armed, or inside a handler, is fatal). Retry runs the operation
// again, its arguments worked out afresh by the operation itself. Returns
// TrapStep::None when the operation succeeded or was skipped (Next), else
// the step to continue at.
TrapStep guarded(Program& p, const std::function<void()>& operation);

}  // namespace cw
