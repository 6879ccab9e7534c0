#include "pad/stamps.hpp"

namespace cw {

// Placeholders until the stamps land.
Position pasteClamped(Program&, int x, int y, std::span<const std::uint8_t>, PasteAction) {
  return {x, y};
}
void eraserTool(Program&) {}
void stampTool(Program&) {}

}  // namespace cw
