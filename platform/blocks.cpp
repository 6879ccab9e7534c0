#include "platform/blocks.hpp"

namespace cw {

// Stubs so the tree links; the block routines follow.
int blockWidth(std::span<const std::uint8_t>) { return 0; }
int blockHeight(std::span<const std::uint8_t>) { return 0; }
void captureBlock(Machine&, int, int, int, int, std::span<std::uint8_t>) {}
void pasteBlock(Machine&, int, int, std::span<const std::uint8_t>, PasteAction) {}
void invertBlockPixels(std::span<std::uint8_t>) {}
void recolourBlock(std::span<std::uint8_t>, int) {}
void copyBlockPixels(std::span<const std::uint8_t>, std::span<std::uint8_t>) {}

}  // namespace cw
