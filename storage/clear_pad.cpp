#include "storage/clear_pad.hpp"

#include "platform/blocks.hpp"
#include "platform/files.hpp"
#include "platform/graphics.hpp"
#include "platform/speech.hpp"
#include "shell/pointer.hpp"
#include "storage/disk_prompts.hpp"
#include "storage/making_of/recorder.hpp"

namespace cw {
namespace {

// The YES answer of "yesno.pic": a bottom press with the pointer (the
// star's corner) inside, that is the hot spot within x 59..125, y 65..127.
constexpr bool onYes(int pointerX, int pointerY) {
  return pointerX > 52 && pointerX < 120 && pointerY > 58 && pointerY < 122;
}

}  // namespace

void confirmClearPad(Program& p) {
  Machine& m = p.machine;
  togglePointer(p);
  captureBlock(m, 0, 0, kScreenWidth - 1, kScreenHeight - 1, p.menuImage);
  armErrorTrap(p, programDiskErrorHandler);
  guarded(p, [&] { loadScreenFile(m, "yesno.pic"); });
  noteDrawnWords(
      m, {"CLEAR THE PAD?", "Point at YES or NO and press", "YES", "Clear it", "NO", "Keep it"});
  togglePointer(p);
  for (;;) {
    pollPointer(p);
    if (p.bottomButton) {
      // Tested first: a poll that finds both buttons down is a bottom press.
      if (onYes(p.pointerX, p.pointerY)) {
        clearScreen(m);
        captureBlock(m, 0, 0, kScreenWidth - 1, kScreenHeight - 1, p.padImage);
        makingOfFromBlank(p);
      }
      break;
    }
    if (p.topButton) break;
  }
  pasteBlock(m, 0, 0, p.menuImage, PasteAction::Copy);
  togglePointer(p);
  // programDiskErrorHandler stays armed until the next arming or disarming.
  p.pointerX = p.menuPointerX;
  p.pointerY = p.menuPointerY;
}

}  // namespace cw
