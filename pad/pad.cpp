#include "pad/pad.hpp"

namespace cw {

// Placeholders until the pad lands.
void enterPad(Program&) {}
void returnToMenu(Program&) {}
void restorePad(Program&) {}
void updateRubberBand(Program&) {}
void eraseBoxBand(Program&) {}

}  // namespace cw
