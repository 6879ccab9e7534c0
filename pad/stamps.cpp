#include "pad/stamps.hpp"

#include <algorithm>

#include "pad/pad.hpp"
#include "shell/pointer.hpp"

namespace cw {

namespace {

// The 7 x 7 eraser block: header and seven rows of two bytes.
constexpr std::size_t kEraserBlockBytes = blockBytes(7, 7);
static_assert(kEraserBlockBytes == 18);
// What the eraser exchanges with the star: enough for the whole block.
constexpr std::size_t kEraserExchangeBytes = 22;
static_assert(kEraserExchangeBytes >= kEraserBlockBytes);

int clampTo(int v, int limit) { return v < 0 ? 0 : (v > limit ? limit : v); }

// The star's buffer takes the tool's block and gives the star back later;
// the pointer is off the screen meanwhile, so the swap never shows.
template <std::size_t N>
void exchangeWithStar(Program& p, BlockBuffer<N>& other, std::size_t bytes) {
  togglePointer(p);
  std::swap_ranges(p.starImage.begin(), p.starImage.begin() + static_cast<std::ptrdiff_t>(bytes),
                   other.begin());
  togglePointer(p);
}

}  // namespace

Position pasteClamped(Program& p, int x, int y, std::span<const std::uint8_t> block,
                      PasteAction action) {
  const Position at{clampTo(x, kScreenWidth - blockWidth(block)),
                    clampTo(y, kScreenHeight - blockHeight(block))};
  pasteBlock(p.machine, at.x, at.y, block, action);
  return at;
}

// The star's buffer holds the all-colour-3 eraser block, which the pointer
// shows inverted and the eraser pastes inverted: colour 0. The hot spot is
// the square's bottom-right pixel. A held button erases on every pass.
void eraserTool(Program& p) {
  exchangeWithStar(p, p.workBlock, kEraserExchangeBytes);
  for (;;) {
    if (p.bottomButton) {
      togglePointer(p);
      pasteClamped(p, p.pointerX, p.pointerY, p.starImage, PasteAction::CopyInverted);
      togglePointer(p);
    }
    if (p.topButton) {
      exchangeWithStar(p, p.workBlock, kEraserExchangeBytes);
      returnToMenu(p);
      return;
    }
    pollPointer(p);
  }
}

// The mask (workBlock) clears the stamp's strokes, then the stamp in
// drawColour (in the star's buffer) is or-ed in: pad pixels between the
// strokes stay. A held button stamps on every pass.
void stampTool(Program& p) {
  exchangeWithStar(p, p.stampImage, p.stampImage.size());
  for (;;) {
    if (p.bottomButton) {
      togglePointer(p);
      pasteClamped(p, p.pointerX, p.pointerY, p.workBlock, PasteAction::And);
      pasteClamped(p, p.pointerX, p.pointerY, p.starImage, PasteAction::Or);
      togglePointer(p);
    }
    if (p.topButton) {
      exchangeWithStar(p, p.stampImage, p.stampImage.size());
      returnToMenu(p);
      return;
    }
    // A stamp in colour 0 is invisible as a pointer: flash its mask.
    if (p.drawColour == 0) {
      pasteClamped(p, p.pointerX, p.pointerY, p.workBlock, PasteAction::Xor);
      pasteClamped(p, p.pointerX, p.pointerY, p.workBlock, PasteAction::Xor);
    }
    pollPointer(p);
  }
}

}  // namespace cw
