#include "shell/run.hpp"

#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pad/pad.hpp"
#include "platform/blocks.hpp"
#include "platform/devices.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/graphics.hpp"
#include "platform/history.hpp"
#include "platform/outside_text.hpp"
#include "platform/text.hpp"
#include "shell/pointer.hpp"
#include "shell/program.hpp"
#include "shell/startup.hpp"
#include "storage/making_of/recorder.hpp"

namespace cw {
namespace {

// A saved picture like any other: the child can load it from the file menu.
constexpr std::string_view kAutosaveName = "AUTOSAVE.   ";

// Escaped: what was being done may name a file or quote from one.
std::string describe(const FatalError& e) {
  return errorMessage(e.code) + " (" + printable(e.what) + ")";
}

void reportOnStderrAndLog(Program& p, const FatalError& e) {
  std::cerr << "crayonwhirligig: stopped by error " << e.code << ": " << describe(e) << '\n';
  p.machine.host.logEvent(p.machine.clock.now,
                          "fatal " + std::to_string(e.code) + " " + describe(e));
}

bool anyPixelSet(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) {
    if (b != 0) return true;
  }
  return false;
}

// The gap bytes after each bank of rows show nothing and do not count.
bool screenHasDrawing(const ScreenMemory& s) {
  const std::span<const std::uint8_t> all(s);
  const std::size_t bankBytes = kBytesPerRow * (kScreenHeight / 2);
  return anyPixelSet(all.subspan(0, bankBytes)) || anyPixelSet(all.subspan(kOddRowBank, bankBytes));
}

bool padImageHasDrawing(const Program& p) {
  return anyPixelSet(std::span<const std::uint8_t>(p.padImage).subspan(4));
}

// Puts the pad on the screen when it has anything on it; false when there
// is nothing to keep.
bool showPadWithoutPointer(Program& p) {
  if (p.padActive) {
    takeOffPadMarks(p);
    return screenHasDrawing(p.machine.screen);
  }
  if (!padImageHasDrawing(p)) return false;
  pasteBlock(p.machine, 0, 0, p.padImage, PasteAction::Copy);
  return true;
}

// What became of the drawing as the program ended.
struct Kept {
  enum class Where { Nothing, Autosave, Rescued, Lost };
  Where where = Where::Nothing;
  int code = 0;                   // why AUTOSAVE could not be written
  std::filesystem::path rescued;  // Rescued: the file it went to instead
  std::string problem;            // what is wrong where the number says too little
};

// The child knows the picture as AUTOSAVE; a folder of that name is no
// broken device, nor is a link in the history folder's place.
std::string autosaveFailure(const Kept& kept) {
  if (!kept.problem.empty()) return kept.problem;
  if (kept.code == errc::kPathFileAccess) return "a folder is in its place";
  return errorMessage(kept.code);
}

// What the disk error says beyond its number: the history folder that is
// none (the error's name is then the folder's).
std::string problemOf(Program& p, const DiskError& e) {
  if (e.name != kHistoryFolder) return "";
  const std::string problem = historyFolderProblem(p.machine.drive.folder(Disk::Data));
  return problem.empty() ? "the history folder .history is not a folder" : problem;
}

void logAndReport(Program& p, const Kept& kept, int rescueCode) {
  Machine& m = p.machine;
  m.host.logEvent(m.clock.now,
                  "autosave-failed " + std::to_string(kept.code) + " " + autosaveFailure(kept));
  std::string message =
      "crayonwhirligig: the drawing could not be kept as AUTOSAVE on the "
      "data disk (error " +
      std::to_string(kept.code) + ": " + autosaveFailure(kept) + "); ";
  if (kept.where == Kept::Where::Rescued) {
    m.host.logEvent(m.clock.now, "save " + kept.rescued.string());
    message += "it is kept in " + printable(kept.rescued.string()) + " instead\n";
  } else {
    message += "nor anywhere else (error " + std::to_string(rescueCode) + ": " +
               errorMessage(rescueCode) + "): the drawing is lost\n";
  }
  // In one piece: the window host's event log shares standard error.
  std::cerr << message << std::flush;
}

// The data disk could not take AUTOSAVE: the screen (the pad as the child
// last saw it) goes to a place of the user's own instead, under a new name.
Kept rescueDrawing(Program& p, Kept kept) {
  kept.where = Kept::Where::Lost;
  int rescueCode = 0;
  try {
    kept.rescued = p.machine.drive.rescue("AUTOSAVE", screenImageFile(p.machine.screen));
    kept.where = Kept::Where::Rescued;
  } catch (const DiskError& e) {
    rescueCode = e.code;
  }
  logAndReport(p, kept, rescueCode);
  return kept;
}

// One attempt at AUTOSAVE, whatever happens: Autosave, Nothing (an empty
// pad), or Lost with the disk error.
Kept saveAutosave(Program& p) {
  int code = 0;
  std::string problem;
  try {
    if (!showPadWithoutPointer(p)) return {};
    p.machine.drive.insert(Disk::Data);
    autosaveScreenFile(p.machine, kAutosaveName, makingOfToKeep(p));
    return {Kept::Where::Autosave, 0, {}, {}};
  } catch (const DiskError& e) {
    code = e.code;
    problem = problemOf(p, e);
  } catch (const FatalError& e) {
    code = e.code;
  } catch (const WindowClosed&) {
    code = errc::kDeviceIoError;
  }
  return {Kept::Where::Lost, code, {}, problem};
}

// AUTOSAVE, else the rescue.
Kept keepDrawing(Program& p) {
  const Kept kept = saveAutosave(p);
  if (kept.where != Kept::Where::Lost) return kept;
  return rescueDrawing(p, kept);
}

// The host asked for the drawing to be safe now, the program going on (a
// hidden browser tab, which may be discarded without a word): AUTOSAVE as
// at a close, and everything the keeping touched put back as it was. A
// failure is logged; the close, if it comes, tries again and rescues.
void keepDrawingAndGoOn(Program& p) {
  Machine& m = p.machine;
  const ScreenMemory screen = m.screen;
  const Colours colours = m.colours;
  const TextCursor cursor = m.cursor;
  const MacroPen pen = m.pen;
  const Disk disk = m.drive.current();
  const bool outlineShown = p.outlineShown;
  const Kept kept = saveAutosave(p);
  m.screen = screen;
  m.colours = colours;
  m.cursor = cursor;
  m.pen = pen;
  m.drive.insert(disk);
  p.outlineShown = outlineShown;
  if (kept.where == Kept::Where::Lost) {
    m.host.logEvent(m.clock.now,
                    "autosave-failed " + std::to_string(kept.code) + " " + autosaveFailure(kept));
  }
}

// A long word (a path) is cut after its last '/' that fits, else at the width.
std::size_t cutOf(std::string_view word, std::size_t width) {
  const std::size_t slash = word.substr(0, width).rfind('/');
  return slash != std::string_view::npos && slash > 0 ? slash + 1 : width;
}

// The words of a text on lines of at most `width` characters.
std::vector<std::string> wrapWords(std::string_view text, std::size_t width) {
  std::vector<std::string> lines(1);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(start, end - start);
    start = end + 1;
    while (!word.empty()) {
      const std::size_t room = lines.back().empty() ? width : width - lines.back().size() - 1;
      if (word.size() > room && !lines.back().empty()) {
        lines.emplace_back();
        continue;
      }
      const std::size_t take = word.size() <= room ? word.size() : cutOf(word, room);
      if (!lines.back().empty()) lines.back() += ' ';
      lines.back() += word.substr(0, take);
      word.remove_prefix(take);
      if (!word.empty()) lines.emplace_back();
    }
  }
  return lines;
}

constexpr int kReportColumn = 2;
constexpr std::size_t kReportWidth = 38;
constexpr int kLastReportRow = 21;

// What the screen says about the drawing, line by line: the path on lines
// of its own, so that a parent can copy it.
std::vector<std::string> keptLines(const Machine& m, const Kept& kept) {
  std::vector<std::string> lines;
  const auto add = [&](std::string_view text) {
    for (std::string& line : wrapWords(text, kReportWidth)) lines.push_back(std::move(line));
  };
  // What went wrong, in the child's language, as the report's error line.
  const auto why = [&] {
    if (!kept.problem.empty()) return std::string(tr(m, kept.problem));
    // TRANSLATORS: at most 76 columns, wrapped onto two report lines of 38.
    return kept.code == errc::kPathFileAccess ? std::string(tr(m, "a folder is in its place"))
                                              : errorMessage(m, kept.code);
  };
  switch (kept.where) {
    case Kept::Where::Nothing: break;
    // TRANSLATORS: at most 76 columns, wrapped onto two report lines of 38.
    case Kept::Where::Autosave: add(tr(m, "The drawing is kept as AUTOSAVE.")); break;
    case Kept::Where::Rescued:
      // TRANSLATORS: at most 76 columns, wrapped onto two report lines of 38.
      add(tr(m, "The drawing could not be kept"));
      // TRANSLATORS: at most 76 columns, wrapped onto two report lines of 38.
      add(std::string(tr(m, "as AUTOSAVE: ")) + why() + ".");
      lines.emplace_back();
      // TRANSLATORS: at most 76 columns, wrapped onto two report lines of 38.
      add(tr(m, "It is kept in"));
      add(kept.rescued.string());
      break;
    case Kept::Where::Lost:
      // TRANSLATORS: at most 76 columns, wrapped onto two report lines of 38.
      add(tr(m, "The drawing could not be kept"));
      // TRANSLATORS: at most 76 columns, wrapped onto two report lines of 38.
      add(std::string(tr(m, "as AUTOSAVE: ")) + why() + ",");
      // TRANSLATORS: at most 76 columns, wrapped onto two report lines of 38.
      add(tr(m, "nor anywhere else. It is lost."));
      break;
  }
  return lines;
}

// Prints the text's lines from the row on; returns the row after them.
int printLines(Machine& m, int row, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (row > kLastReportRow) break;
    setTextPosition(m, row++, kReportColumn);
    printLine(m, line);
  }
  return row;
}

void startReport(Machine& m) {
  setColours(m, 0, 1);
  clearScreen(m);
}

void endReport(Machine& m) {
  setTextPosition(m, 23, kReportColumn);
  // TRANSLATORS: at most 39 columns.
  printText(m, tr(m, "Press a key or a button to end."));
}

void showFatalReport(Program& p, const FatalError& e, const Kept& kept) {
  Machine& m = p.machine;
  startReport(m);
  setTextPosition(m, 8, kReportColumn);
  // TRANSLATORS: at most 38 columns.
  printLine(m, tr(m, "Crayonwhirligig had to stop."));
  setTextPosition(m, 10, kReportColumn);
  printLine(m,
            // TRANSLATORS: at most 8 columns.
            std::string(tr(m, "Error ")) + std::to_string(e.code) + ": " + errorMessage(m, e.code));
  const int row = printLines(m, 11, wrapWords(shownDetail(m, e), kReportWidth));
  if (kept.where != Kept::Where::Nothing) printLines(m, row + 1, keptLines(m, kept));
  endReport(m);
}

void showRescueReport(Program& p, const Kept& kept) {
  Machine& m = p.machine;
  startReport(m);
  printLines(m, 8, keptLines(m, kept));
  endReport(m);
}

// A report stays up until someone has seen it: in a window the program
// would otherwise vanish with it. Closing the window (or a script's end)
// ends the wait too, and so does the deadline when there is one.
void waitUntilReportSeen(Program& p, std::optional<VirtualNs> longest = std::nullopt) {
  Machine& m = p.machine;
  const VirtualNs until = longest ? m.clock.now + *longest : 0;
  const auto over = [&] { return longest && m.clock.now >= until; };
  const auto anyButton = [&] {
    return buttonDown(m, Button::Bottom) || buttonDown(m, Button::Top);
  };
  try {
    while (anyButton() && !over()) {
    }  // a press held when the program stopped is not the answer
    while (pollKey(m).empty() && !anyButton() && !over()) {
    }
  } catch (const WindowClosed&) {
  }
}

// Long enough to read where the drawing went; short enough that a
// desktop logging out is not kept waiting for long.
constexpr VirtualNs kLongestRescueReport = 30'000'000'000;

}  // namespace

int runProgram(Machine& m, const std::function<void(const Program&)>& atEnd,
               PrinterBackend* printer, const StartSettings& start) {
  // The record holds the full-screen buffers: too big for a thread's stack.
  const auto program = std::make_unique<Program>(m);
  Program& p = *program;
  p.printer = printer;
  p.startPicture = start.picture;
  p.startMakingOf = start.pictureMakingOf;
  p.diskPrompts = start.diskPrompts;
  p.printDelay = VirtualNs{start.printDelaySeconds} * 1'000'000'000;
  m.keepDrawing = [&p] { keepDrawingAndGoOn(p); };
  std::optional<FatalError> fatal;
  try {
    startUp(p);
  } catch (const WindowClosed&) {
    // The window was closed or the script ended: an ordinary end.
  } catch (const FatalError& e) {
    fatal = e;
  } catch (const DiskError& e) {
    fatal = fatalFrom(e);
  } catch (const std::exception& e) {
    // A fault of the program itself (out of memory, a bug): the drawing is
    // kept all the same.
    fatal = FatalError{errc::kInternalError, e.what()};
  }
  if (fatal) reportOnStderrAndLog(p, *fatal);
  m.keepDrawing = nullptr;  // from here on the program keeps it itself
  const Kept kept = keepDrawing(p);
  const bool notKept = kept.where == Kept::Where::Rescued || kept.where == Kept::Where::Lost;
  if (fatal) {
    showFatalReport(p, *fatal, kept);
    waitUntilReportSeen(p);
  } else if (notKept) {
    // The window was closed, but the user must learn where the drawing went.
    showRescueReport(p, kept);
    if (m.host.reopen()) waitUntilReportSeen(p, kLongestRescueReport);
  }
  if (atEnd) atEnd(p);
  // A close that could not keep the drawing where it belongs did not do
  // what was asked.
  return fatal || notKept ? 1 : 0;
}

}  // namespace cw
