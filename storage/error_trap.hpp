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

  friend bool operator==(const TrapOutcome&, const TrapOutcome&) = default;
};

// A handler gets the failed operation's error number and says where the
// program goes on. Handlers keep nothing between runs.
using TrapHandler = TrapOutcome (*)(Program& p, int errorCode);

struct ErrorTrap {
  TrapHandler handler = nullptr;       // the armed handler, or none
  bool handling = false;               // a handler is running
  bool disarmedWhileHandling = false;  // the running handler gave up: fatal
};

// Arming replaces whatever was armed; there is no stack of handlers.
void armErrorTrap(Program& p, TrapHandler handler);
// Clears the slot. Called by a running handler, it makes the failure fatal.
void disarmErrorTrap(Program& p);

// Runs the operation; on DiskError runs the armed handler. Retry runs the
// operation again from its start, so whatever it works out inside (a file
// name, a title) is worked out afresh; Next abandons it; ContinueAt hands
// the step back. Returns TrapStep::None when the operation succeeded or was
// skipped, else the step to continue at. A failure with nothing armed or
// inside a handler, a handler's Fatal and a handler that disarms end the
// program: FatalError with the failure's number and file.
TrapStep guarded(Program& p, const std::function<void()>& operation);

}  // namespace cw
