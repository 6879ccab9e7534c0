#include "storage/clear_pad.hpp"

namespace cw {

// Placeholder until the confirmation lands: returns at once, leaving the
// menu and the pad as they were.
void confirmClearPad(Program&) {}

}  // namespace cw
