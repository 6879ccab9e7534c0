// Placeholder: the drawing-macro interpreter is being written.
#include "platform/macro.hpp"

namespace cw {

void drawMacro(Machine&, std::string_view) {}

}  // namespace cw
