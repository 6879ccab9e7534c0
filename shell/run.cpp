#include "shell/run.hpp"

#include <exception>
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
#include "platform/text.hpp"
#include "shell/pointer.hpp"
#include "shell/program.hpp"
#include "shell/startup.hpp"

namespace cw {
namespace {

// A saved picture like any other: the child can load it from the file menu.
constexpr std::string_view kAutosaveName = "AUTOSAVE.   ";

std::string describe(const FatalError& e) { return errorMessage(e.code) + " (" + e.what + ")"; }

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

void reportAutosaveFailure(int code, std::string_view what) {
  std::cerr << "crayonwhirligig: the drawing could not be kept as AUTOSAVE: error " << code << ": "
            << errorMessage(code) << " (" << what << ")\n";
}

// One attempt, whatever happens: a failure is reported and the program ends
// all the same.
bool keepPadAsAutosave(Program& p) {
  try {
    if (!showPadWithoutPointer(p)) return false;
    p.machine.drive.insert(Disk::Data);
    saveScreenFile(p.machine, kAutosaveName);
    return true;
  } catch (const DiskError& e) {
    reportAutosaveFailure(e.code, "saving " + e.name);
  } catch (const FatalError& e) {
    reportAutosaveFailure(e.code, e.what);
  } catch (const WindowClosed&) {
    std::cerr << "crayonwhirligig: the drawing could not be kept as AUTOSAVE\n";
  }
  return false;
}

// Words of a long text on lines that fit from the report's column.
std::vector<std::string> wrapWords(std::string_view text, std::size_t width) {
  std::vector<std::string> lines(1);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(start, std::min(end - start, width));
    if (!lines.back().empty() && lines.back().size() + 1 + word.size() > width)
      lines.emplace_back();
    if (!lines.back().empty()) lines.back() += ' ';
    lines.back() += word;
    start = end + 1;
  }
  return lines;
}

void showFatalReport(Program& p, const FatalError& e, bool padKept) {
  Machine& m = p.machine;
  constexpr int kColumn = 2;
  constexpr std::size_t kWidth = 38;
  setColours(m, 0, 1);
  clearScreen(m);
  setTextPosition(m, 8, kColumn);
  printLine(m, "Crayonwhirligig had to stop.");
  setTextPosition(m, 10, kColumn);
  printLine(m, "Error " + std::to_string(e.code) + ": " + errorMessage(e.code));
  int row = 11;
  for (const std::string& line : wrapWords(e.what, kWidth)) {
    if (row > 20) break;
    setTextPosition(m, row++, kColumn);
    printLine(m, line);
  }
  if (padKept) {
    setTextPosition(m, row + 1, kColumn);
    printLine(m, "The drawing is kept as AUTOSAVE.");
  }
  setTextPosition(m, 23, kColumn);
  printText(m, "Press a key or a button to end.");
}

// The report stays up until someone has seen it: in a window the program
// would otherwise vanish with it. Closing the window (or a script's end)
// ends the wait too.
void waitUntilReportSeen(Program& p) {
  Machine& m = p.machine;
  const auto anyButton = [&] {
    return buttonDown(m, Button::Bottom) || buttonDown(m, Button::Top);
  };
  try {
    while (anyButton()) {
    }  // a press held when the program stopped is not the answer
    while (pollKey(m).empty() && !anyButton()) {
    }
  } catch (const WindowClosed&) {
  }
}

}  // namespace

int runProgram(Machine& m, const std::function<void(const Program&)>& atEnd,
               PrinterBackend* printer) {
  // The record holds the full-screen buffers: too big for a thread's stack.
  const auto program = std::make_unique<Program>(m);
  Program& p = *program;
  p.printer = printer;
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
  const bool padKept = keepPadAsAutosave(p);
  if (fatal) {
    showFatalReport(p, *fatal, padKept);
    waitUntilReportSeen(p);
  }
  if (atEnd) atEnd(p);
  return fatal ? 1 : 0;
}

}  // namespace cw
