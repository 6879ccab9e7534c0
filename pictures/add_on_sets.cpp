#include "pictures/add_on_sets.hpp"

#include <string>
#include <vector>

#include "pictures/names_header.hpp"
#include "pictures/picture_menu.hpp"
#include "pictures/picture_set.hpp"
#include "platform/catalogue.hpp"
#include "platform/devices.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/graphics.hpp"
#include "platform/text.hpp"
#include "shell/pointer.hpp"

namespace cw {
namespace {

constexpr const char* kNamesFile = "NAMES.stm";
constexpr int kTitleColumn = 10;
constexpr int kSecondEntryColumn = 20;
constexpr int kQuestionRow = 22;
constexpr int kColumns = 40;

struct AddOnSet {
  std::string displayName;
  std::string fileName;  // without ".stm"
};

std::string waitForKey(Machine& m) {
  for (;;) {
    std::string key = pollKey(m);
    if (!key.empty()) return key;
  }
}

// A key, or "n" for a fresh press of either button: a child with only a
// mouse who clicked the middle bar is not stuck at a question only keys
// can answer. The press that opened the dialog must end first, and the
// answering press too, so that it does not act on the picture menu.
std::string waitForKeyOrClick(Program& p) {
  bool buttonsUp = false;
  for (;;) {
    std::string key = pollKey(p.machine);
    if (!key.empty()) return key;
    const bool down = buttonDown(p.machine, Button::Bottom) || buttonDown(p.machine, Button::Top);
    if (!down) {
      buttonsUp = true;
    } else if (buttonsUp) {
      waitBottomRelease(p);
      waitTopRelease(p);
      return "n";
    }
  }
}

// "y" goes on, "n" leaves; any other key asks again on the next line.
bool childHasDiskette(Program& p) {
  for (;;) {
    // TRANSLATORS: at most 40 columns.
    printLine(p.machine, tr(p.machine, "Do you have a GLIMMERSTACK diskette?"));
    const std::string key = waitForKeyOrClick(p);
    if (const std::optional<bool> yes = yesNoAnswer(key, answerLetters(p.machine))) return *yes;
  }
}

void askForTheDiskette(Machine& m) {
  printLine(m, "");
  // TRANSLATORS: at most 40 columns.
  printLine(m, tr(m, "Please insert GLIMMERSTACK diskette."));
  printLine(m, "");
  // TRANSLATORS: at most 40 columns.
  printLine(m, tr(m, "    <press any key when done>"));
  printLine(m, "");
  waitForKey(m);
  m.drive.insert(Disk::AddOn);
}

// Opens the names file and accepts its header; the file stays open only
// when the header is right. A retry of the trap runs all of it again, so
// the diskette is read afresh after the child has changed it.
void openNamesFile(Machine& m) {
  openTextFile(m, kNamesFile);
  try {
    clearScreen(m);
    printLine(m, "");
    tabTo(m, kTitleColumn);
    // TRANSLATORS: at most 31 columns.
    printLine(m, tr(m, "MENU of NAMES"));
    printLine(m, "");
    printLine(m, "");
    // A wrong header is a diskette this program does not know: reported
    // as not found.
    if (readItem(m) != namesHeader) throw DiskError{errc::kFileNotFound, kNamesFile};
  } catch (...) {
    closeFile(m);
    throw;
  }
}

// The pairs after the header, to the end of the file; closes the file. A
// names file that is not a whole list of 1 to 40 sets is a disk error.
std::vector<AddOnSet> readSetList(Machine& m) {
  std::vector<AddOnSet> sets;
  try {
    while (!atEndOfFile(m)) {
      if (sets.size() == kMaxAddOnSets) throw DiskError{errc::kBadFileMode, kNamesFile};
      AddOnSet set;
      set.displayName = readItem(m);
      if (atEndOfFile(m)) throw DiskError{errc::kInputPastEnd, kNamesFile};  // an odd item count
      set.fileName = readItem(m);
      sets.push_back(std::move(set));
    }
  } catch (...) {
    closeFile(m);
    throw;
  }
  closeFile(m);
  if (sets.empty()) throw DiskError{errc::kInputPastEnd, kNamesFile};
  return sets;
}

// A set's name in the child's language when the catalogue knows it.
std::string_view shownName(const Machine& m, const AddOnSet& set) {
  return tr(m, kSetNameContext, set.displayName);
}

// From row 5, two to a line; the second of a line at column 20.
void listSets(Machine& m, const std::vector<AddOnSet>& sets) {
  const int count = static_cast<int>(sets.size());
  for (int k = 1; k <= count; k += 2) {
    printNumber(m, k);
    printText(m, shownName(m, sets[static_cast<std::size_t>(k - 1)]));
    if (k + 1 <= count) {
      tabTo(m, kSecondEntryColumn);
      printNumber(m, k + 1);
      printText(m, shownName(m, sets[static_cast<std::size_t>(k)]));
    }
    printLine(m, "");
  }
}

void blankQuestionRows(Machine& m) {
  const std::string blanks(kColumns, ' ');
  for (int row = kQuestionRow; row <= kQuestionRow + 1; ++row) {
    setTextPosition(m, row, 1);
    printText(m, blanks);
  }
}

// Asks until the number is one of the sets; a wrong one beeps, and the
// question comes again over the old reply.
int askForSetNumber(Machine& m, int count) {
  for (;;) {
    setTextPosition(m, kQuestionRow, 1);
    // TRANSLATORS: at most 38 columns.
    const int n = inputNumber(m, tr(m, "Enter number of the set you want loaded? "));
    if (n >= 1 && n <= count) return n;
    beep(m);
    blankQuestionRows(m);
  }
}

// The set in memory stays as it was, and so does the picture menu's page
// and mark: it shows the page it showed before the dialog.
Screen backToPageShown(Program& p) {
  stepBackOnePage(p);
  return Screen::PictureMenuAgain;
}

// "Disk error" is followed at once by the picture menu, which clears the
// screen: without a wait no frame would ever show it, and the child would
// only see that the set did not come. So it beeps and stays up for a while,
// or until a key or a fresh press of either button says it was seen; that
// press is waited out, so that it does not also act on the picture menu.
constexpr VirtualNs kDiskErrorShown = 2'000'000'000;

void holdDiskError(Program& p) {
  Machine& m = p.machine;
  const VirtualNs until = m.clock.now + kDiskErrorShown;
  beep(m);
  bool buttonsUp = false;
  while (m.clock.now < until) {
    if (!pollKey(m).empty()) return;
    const bool down = buttonDown(m, Button::Bottom) || buttonDown(m, Button::Top);
    if (!down) {
      buttonsUp = true;
    } else if (buttonsUp) {
      waitBottomRelease(p);
      waitTopRelease(p);
      return;
    }
  }
}

void printDiskError(Program& p) {
  // TRANSLATORS: at most 34 columns.
  printLine(p.machine, tr(p.machine, "Disk error"));
  holdDiskError(p);
}

// Below the list, where the text cursor is.
Screen showDiskError(Program& p) {
  printDiskError(p);
  return backToPageShown(p);
}

// Below the question and its reply (rows 22 and 23), on the last row, where
// a line end would scroll the list.
Screen showDiskErrorBelowQuestion(Program& p) {
  setTextPosition(p.machine, kQuestionRow + 2, 1);
  // TRANSLATORS: at most 34 columns.
  printText(p.machine, tr(p.machine, "Disk error"));
  holdDiskError(p);
  return backToPageShown(p);
}

Screen continueAt(Program& p, TrapStep step) {
  if (step == TrapStep::ResetPictureMenu) return Screen::PictureMenuFirstPage;
  return backToPageShown(p);
}

}  // namespace

std::optional<TrapOutcome> addOnRetryAnswer(std::string_view key, AnswerLetters letters) {
  const std::optional<bool> yes = yesNoAnswer(key, letters);
  if (!yes) return std::nullopt;
  return *yes ? TrapOutcome::retry() : TrapOutcome::continueAt(TrapStep::ResetPictureMenu);
}

TrapOutcome addOnDiskErrorHandler(Program& p, int errorCode) {
  Machine& m = p.machine;
  if (errorCode != errc::kFileNotFound) {
    printDiskError(p);
    return TrapOutcome::continueAt(TrapStep::ShowPictureMenu);
  }
  printLine(m, "");
  // TRANSLATORS: at most 40 columns.
  printLine(m, tr(m, "GLIMMERSTACK diskette not found"));
  // TRANSLATORS: at most 40 columns.
  printLine(m, tr(m, "Try again (Y/N)?"));
  for (;;) {
    const std::string key = waitForKey(m);
    if (const std::optional<TrapOutcome> answer = addOnRetryAnswer(key, answerLetters(m))) {
      return *answer;
    }
  }
}

Screen askForAddOnSet(Program& p) {
  Machine& m = p.machine;
  clearScreen(m);
  for (int i = 0; i < 3; ++i) printLine(m, "");
  if (!childHasDiskette(p)) return Screen::PictureMenuFirstPage;
  // On a machine with no diskettes the add-on pictures are simply there.
  if (p.diskPrompts) {
    askForTheDiskette(m);
  } else {
    m.drive.insert(Disk::AddOn);
  }

  armErrorTrap(p, addOnDiskErrorHandler);
  const TrapStep step = guarded(p, [&] { openNamesFile(m); });
  disarmErrorTrap(p);
  if (step != TrapStep::None) return continueAt(p, step);

  std::vector<AddOnSet> sets;
  try {
    sets = readSetList(m);
  } catch (const DiskError&) {
    return showDiskError(p);
  }
  listSets(m, sets);
  const int n = askForSetNumber(m, static_cast<int>(sets.size()));
  try {
    loadPictureSet(p, sets[static_cast<std::size_t>(n - 1)].fileName + ".stm");
  } catch (const DiskError&) {
    return showDiskErrorBelowQuestion(p);
  } catch (const FatalError&) {
    // A set that breaks the picture rules is refused whole (loadPictureSet).
    return showDiskErrorBelowQuestion(p);
  }
  return Screen::PictureMenuFirstPage;
}

}  // namespace cw
