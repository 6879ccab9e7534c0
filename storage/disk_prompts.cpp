/*
 * Shows a two-line prompt near the bottom of the screen, waits for a key, and only then switches
 * the drive to the disk asked for. The error handler relies on that order: the drive already holds
 * the program disk when the load is retried.
 */
#include "storage/disk_prompts.hpp"

#include <string_view>

#include "platform/graphics.hpp"
#include "platform/text.hpp"
#include "shell/menu.hpp"

namespace cw {

namespace {

constexpr int kPromptTop = 168;     // text row 22
constexpr int kPromptBottom = 183;  // text row 23
constexpr int kPromptLeft = 32;     // text column 5

void showPrompt(Program& p, int right, std::string_view first, std::string_view second, Disk disk) {
  Machine& m = p.machine;
  fillBox(m, kPromptLeft, kPromptTop, right, kPromptBottom, 0);
  setTextPosition(m, 22, 6);
  printText(m, first);
  setTextPosition(m, 23, 6);
  printText(m, second);
  waitAnyKey(p);
  m.drive.insert(disk);
}

}  // namespace

void promptDataDisk(Program& p) {
  // 20 characters from column 6 end at x 199, so 207 leaves one blank cell on the right.
  showPrompt(p, 207, "Insert Data Disk and", " press any key.", Disk::Data);
}

void promptProgramDisk(Program& p) {
  showPrompt(p, 263, "Insert Crayonwhirligig disk", " and press any key.", Disk::Program);
}

TrapOutcome::Kind programDiskDecision(int errorCode) {
  return errorCode == errc::kFileNotFound ? TrapOutcome::Kind::Retry : TrapOutcome::Kind::Fatal;
}

TrapOutcome programDiskErrorHandler(Program& p, int errorCode) {
  if (programDiskDecision(errorCode) == TrapOutcome::Kind::Retry) {
    promptProgramDisk(p);
    return TrapOutcome::retry();
  }
  // Disarming inside a running handler is enough to make the failure fatal.
  disarmErrorTrap(p);
  return TrapOutcome::fatal();
}

}  // namespace cw
