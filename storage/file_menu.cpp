#include "storage/file_menu.hpp"

#include <algorithm>
#include <string>

#include "module/print_screen.hpp"
#include "platform/blocks.hpp"
#include "platform/catalogue.hpp"
#include "platform/devices.hpp"
#include "platform/files.hpp"
#include "platform/graphics.hpp"
#include "platform/speech.hpp"
#include "platform/text.hpp"
#include "shell/pointer.hpp"
#include "storage/disk_prompts.hpp"
#include "storage/making_of/recorder.hpp"
#include "storage/picture_files.hpp"
#include "storage/printer_menu.hpp"

namespace cw {
namespace {

// A title's file has an explicitly blank extension, so the drive adds none
// and the saved pictures are exactly the data disk's files without one.
constexpr std::string_view kBlankExtension = ".   ";
constexpr std::string_view kPicturePattern = "*.   ";
constexpr std::size_t kMaxTitle = 8;

constexpr int kMessageRow = 22, kMessageColumn = 6;
constexpr int kTitleRow = 5, kTitleColumn = 6;

constexpr char kBackspace = 8, kEnter = 13, kEscape = 27;
constexpr unsigned char kFirstTitleCode = '0';
constexpr unsigned char kDelete = 127;

enum class Choice { Print = 1, Load, Save, List, Return };

// The five choices of "tools.pic": choice n lies inside this box.
constexpr int kChoiceLeft = 36, kChoiceRight = 276;
constexpr int choiceTop(int n) { return 20 * n + 23; }
constexpr int choiceBottom(int n) { return 20 * n + 42; }

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
std::string dashes() { return std::string(39, '-'); }

std::string pictureFileName(const Program& p) {
  return p.pictureTitle + std::string(kBlankExtension);
}

void printAt(Machine& m, int row, int column, std::string_view text) {
  setTextPosition(m, row, column);
  printText(m, text);
}

std::string waitForKey(Machine& m) {
  for (;;) {
    std::string key = pollKey(m);
    if (!key.empty()) return key;
  }
}

// One digit from "1" to "5"; every other key is dropped unheard. A child
// with only a mouse cannot type one, and could not leave: a fresh press of
// the top button (the one that leaves the pad) counts as "5", back to the
// menu. Fresh: seen up first, so a press still held from the menu does not.
int waitForChoice(Machine& m) {
  bool topWasUp = false;
  for (;;) {
    const std::string key = pollDigitKey(m);
    if (key.size() == 1 && key[0] >= '1' && key[0] <= '5') return key[0] - '0';
    const bool topDown = buttonDown(m, Button::Top);
    if (topDown && topWasUp) return static_cast<int>(Choice::Return);
    topWasUp = !topDown;
  }
}

void loadToolsScreen(Program& p) {
  armErrorTrap(p, programDiskErrorHandler);
  guarded(p, [&] { loadScreenFile(p.machine, "tools.pic"); });
  noteDrawnWords(p.machine,
                 {"FILES", "1", "Print the picture", "2", "Load a picture", "3", "Save the picture",
                  "4", "List the pictures", "5", "Back to the menu"});
}

// Steps 2 to 6 of the menu: the screen, the instruction, the digit, the
// box round the chosen line.
Choice askForChoice(Program& p) {
  Machine& m = p.machine;
  loadToolsScreen(p);
  eraseMessageArea(m);
  // TRANSLATORS: at most 34 columns.
  const std::string_view instruction = tr(m, "Type the number of your choice.");
  printText(m, instruction);
  p.choiceNumber = waitForChoice(m);
  printAt(m, kMessageRow, kMessageColumn,
          blanks(std::max(31, static_cast<int>(instruction.size()))));
  drawBox(m, kChoiceLeft, choiceTop(p.choiceNumber), kChoiceRight, choiceBottom(p.choiceNumber), 3);
  return static_cast<Choice>(p.choiceNumber);
}

// Backspace takes the last character off and puts the "_" back under the cursor.
void eraseTitleCharacter(Program& p) {
  Machine& m = p.machine;
  p.typedTitle.pop_back();
  setTextPosition(m, cursorRow(m), cursorColumn(m) - 1);
  const QuietPrinting typing(m);
  printText(m, "_");
  setTextPosition(m, cursorRow(m), cursorColumn(m) - 1);
}

// One key of the title entry; false when it ends the entry.
bool takeTitleKey(Program& p, const std::string& key) {
  Machine& m = p.machine;
  if (key == std::string(1, kEnter)) return false;
  if (key == std::string(1, kEscape)) {
    p.titleCancelled = true;
    return false;
  }
  if (key == std::string(1, kBackspace) && !p.typedTitle.empty()) {
    eraseTitleCharacter(p);
  } else if (!titleCanHold(key[0]) || p.typedTitle.size() >= kMaxTitle) {
    beep(m);
  } else {
    p.typedTitle.push_back(key[0]);
    const QuietPrinting typing(m);  // the child's own letters are not read back
    printText(m, key.substr(0, 1));
  }
  return true;
}

}  // namespace

bool titleCanHold(char c) {
  const auto code = static_cast<unsigned char>(c);
  // Arrow and function keys (NUL first), the blank, "." "-" "/" and the
  // other signs below "0" never reach a file name. From "0" up, a title
  // holds what a name on the data disk can: not "\" (a folder separator
  // on some hosts), DEL or the codes from 128, which a host folder does not
  // keep as themselves. Typed, they would only ever end in "Disk error".
  return code >= kFirstTitleCode && code < kDelete && c != '\\';
}

void enterTitle(Program& p) {
  Machine& m = p.machine;
  eraseMessageArea(m);
  // TRANSLATORS: at most 34 columns.
  const std::string_view instruction = tr(m, "Type title and press <ENTER>.");
  printLine(m, instruction);
  // The blanks to fill in follow the question, however long it is.
  printAt(m, kTitleRow, kTitleColumn,
          // TRANSLATORS: at most 25 columns, the blanks to fill in after it.
          std::string(tr(m, "Your picture title?")) + " " + std::string(kMaxTitle, '_'));
  setTextPosition(m, kTitleRow, cursorColumn(m) - static_cast<int>(kMaxTitle));
  p.typedTitle.clear();
  while (takeTitleKey(p, waitForKey(m))) {
  }
  p.pictureTitle = p.typedTitle;
  if (p.titleCancelled) {
    p.titleCancelled = false;
    p.pictureTitle.clear();
  }
  // The instruction goes, however long its translation is.
  setTextPosition(m, kMessageRow, kMessageColumn);
  printLine(m, blanks(static_cast<int>(instruction.size())));
}

void loadPicture(Program& p) {
  Machine& m = p.machine;
  promptDataDisk(p);
  armErrorTrap(p, loadErrorHandler);
  const TrapStep step = guarded(p, [&] { loadScreenFile(m, pictureFileName(p)); });
  if (step != TrapStep::AfterLoad) {
    captureBlock(m, 0, 0, kScreenWidth - 1, kScreenHeight - 1, p.padImage);
    mendPictureFiles(m, pictureFileName(p));
    makingOfAfterLoad(p, pictureFileName(p));
  }
  // afterLoad: where loadErrorHandler continues.
  promptProgramDisk(p);
}

void savePicture(Program& p) {
  Machine& m = p.machine;
  promptDataDisk(p);
  // The save writes what the screen shows.
  pasteBlock(m, 0, 0, p.padImage, PasteAction::Copy);
  armErrorTrap(p, saveErrorHandler);
  guarded(p, [&] { saveScreenFile(m, pictureFileName(p), makingOfToKeep(p)); });
  promptProgramDisk(p);
}

namespace {

// A key, or a fresh press of either button (seen up first, as the menu's
// own press may still be held).
void waitForKeyOrPress(Machine& m) {
  bool upFirst = false;
  for (;;) {
    if (!pollKey(m).empty()) return;
    const bool down = buttonDown(m, Button::Bottom) || buttonDown(m, Button::Top);
    if (down && upFirst) return;
    upFirst = !down;
  }
}

}  // namespace

void listPictures(Program& p) {
  Machine& m = p.machine;
  clearScreen(m);
  promptDataDisk(p);
  printLine(m, "");
  printLine(m, "");
  printLine(m, dashes());
  armErrorTrap(p, listErrorHandler);
  guarded(p, [&] { listFiles(m, kPicturePattern); });
  mendListedPictures(m, kPicturePattern);
  printLine(m, "");
  printLine(m, dashes());
  for (int i = 0; i < 3; ++i) printLine(m, "");
  // The program-disk prompt is what holds the listing up for the child to
  // read; without prompts, a key or a press does.
  if (!p.diskPrompts) waitForKeyOrPress(m);
  promptProgramDisk(p);
}

namespace {

// With printing off there is no printer menu to choose a colour scheme
// from, nor a printer to get ready: the child is told at once.
void printOrSayNoPrinter(Program& p) {
  if (p.printer != nullptr) {
    showPrinterMenu(p);
    return;
  }
  refusePrint(p.machine, PrintFailure{N_("No printer here,"), "no printer was chosen"});
}

}  // namespace

void showFileMenu(Program& p) {
  Machine& m = p.machine;
  togglePointer(p);
  captureBlock(m, 0, 0, kScreenWidth - 1, kScreenHeight - 1, p.menuImage);
  for (;;) {
    const Choice choice = askForChoice(p);
    if (choice == Choice::List) {
      listPictures(p);
      continue;
    }
    if (choice == Choice::Print) printOrSayNoPrinter(p);
    if (choice == Choice::Load || choice == Choice::Save) {
      enterTitle(p);
      // An empty title (Enter at once, or ESC) touches no disk.
      if (p.pictureTitle.empty()) break;
      if (choice == Choice::Load) {
        loadPicture(p);
      } else {
        savePicture(p);
      }
    }
    break;
  }
  disarmErrorTrap(p);
  pasteBlock(m, 0, 0, p.menuImage, PasteAction::Copy);
  togglePointer(p);
}

// --- the handlers ---------------------------------------------------------

std::string_view saveErrorMessage(int errorCode) {
  switch (errorCode) {
    // TRANSLATORS: at most 34 columns.
    case errc::kDiskFull: return N_("Disk is full. ");
    // TRANSLATORS: at most 34 columns.
    case errc::kWriteProtected: return N_("Write protected. ");
    // TRANSLATORS: at most 34 columns.
    default: return N_("Disk error. ");
  }
}

std::optional<TrapOutcome> saveErrorAnswer(std::string_view key, AnswerLetters letters) {
  const std::optional<bool> yes = yesNoAnswer(key, letters);
  if (!yes) return std::nullopt;
  return *yes ? TrapOutcome::retry() : TrapOutcome::next();
}

std::optional<TrapOutcome> loadErrorAtOnce(int errorCode) {
  if (errorCode == errc::kFileNotFound) return std::nullopt;
  return TrapOutcome::continueAt(TrapStep::AfterLoad);
}

std::optional<TrapOutcome> loadErrorAnswer(std::string_view key, AnswerLetters letters) {
  const std::optional<bool> yes = yesNoAnswer(key, letters);
  if (!yes) return std::nullopt;
  return *yes ? TrapOutcome::retry() : TrapOutcome::continueAt(TrapStep::AfterLoad);
}

TrapOutcome listErrorDecision(int) { return TrapOutcome::next(); }

namespace {

// Waits for one of the four answer keys, erasing row 22 after every key.
TrapOutcome askYesNo(Program& p,
                     std::optional<TrapOutcome> (*answer)(std::string_view, AnswerLetters)) {
  Machine& m = p.machine;
  for (;;) {
    const std::string key = waitForKey(m);
    setTextPosition(m, kMessageRow, kMessageColumn);
    printLine(m, blanks(34));
    if (const std::optional<TrapOutcome> outcome = answer(key, answerLetters(m))) return *outcome;
  }
}

}  // namespace

// Each message goes up on a blank message area: the ends of a longer one
// before it (a disk prompt, another message) never show after it.
TrapOutcome saveErrorHandler(Program& p, int errorCode) {
  Machine& m = p.machine;
  beep(m);
  eraseMessageArea(m);
  printText(m, tr(m, saveErrorMessage(errorCode)));
  // TRANSLATORS: at most 40 columns.
  printLine(m, tr(m, "Try again (Y/N)?"));
  const TrapOutcome outcome = askYesNo(p, saveErrorAnswer);
  // The save writes the screen: the pad alone again, without the message.
  if (outcome.kind == TrapOutcome::Kind::Retry) pasteBlock(m, 0, 0, p.padImage, PasteAction::Copy);
  return outcome;
}

TrapOutcome loadErrorHandler(Program& p, int errorCode) {
  Machine& m = p.machine;
  beep(m);
  eraseMessageArea(m);
  if (const std::optional<TrapOutcome> atOnce = loadErrorAtOnce(errorCode)) {
    // The program-disk prompt at afterLoad covers it at once.
    // TRANSLATORS: at most 34 columns.
    printLine(m, tr(m, "Disk error"));
    return *atOnce;
  }
  // TRANSLATORS: the picture's title (up to 8 letters) follows.
  // At most 34 columns.
  printText(m, tr(m, "File "));
  printText(m, p.pictureTitle);
  // TRANSLATORS: follows the picture's title.
  // At most 34 columns.
  printText(m, tr(m, " not found."));
  setTextPosition(m, 23, kMessageColumn);
  // TRANSLATORS: at most 34 columns.
  printLine(m, tr(m, " Try again (Y/N)?"));
  return askYesNo(p, loadErrorAnswer);
}

TrapOutcome listErrorHandler(Program&, int errorCode) { return listErrorDecision(errorCode); }

}  // namespace cw
