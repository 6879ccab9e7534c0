#include "storage/disk_prompts.hpp"

#include <algorithm>
#include <string_view>

#include "platform/catalogue.hpp"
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
  // A machine with no diskettes (a school's, set up once) has every disk
  // in its folder: the prompt would only make the child press a key.
  if (!p.diskPrompts) {
    m.drive.insert(disk);
    return;
  }
  first = tr(m, first);
  second = tr(m, second);
  // The box is blanked one column past the longer line, as wide as it needs.
  const auto longest = static_cast<int>(std::max(first.size(), second.size()));
  right = std::clamp(8 * (6 + longest) - 1, right, kScreenWidth - 1);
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
  showPrompt(p, 207,
             // TRANSLATORS: at most 34 columns, row 22 of the disk prompt.
             N_("Insert Data Disk and"),
             // TRANSLATORS: at most 34 columns, row 23 of the disk prompt.
             N_(" press any key."), Disk::Data);
}

void promptProgramDisk(Program& p) {
  showPrompt(p, 263,
             // TRANSLATORS: at most 34 columns, row 22 of the disk prompt.
             N_("Insert Crayonwhirligig disk"),
             // TRANSLATORS: at most 34 columns, row 23 of the disk prompt.
             N_(" and press any key."), Disk::Program);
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
