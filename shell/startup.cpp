#include "shell/startup.hpp"

#include <string>
#include <string_view>

#include "pictures/picture_set.hpp"
#include "platform/blocks.hpp"
#include "platform/catalogue.hpp"
#include "platform/devices.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "platform/graphics.hpp"
#include "platform/speech.hpp"
#include "platform/text.hpp"
#include "shell/menu.hpp"
#include "shell/pointer.hpp"
#include "storage/making_of/recorder.hpp"

namespace cw {
namespace {

constexpr int kMinimumSpan = 20;  // raw units per axis between the two corners
constexpr int kMenuPictureX = 19;
// From the start to the calibration screen, the title shows this long.
constexpr VirtualNs kTitleShownUntil = 1'500'000'000;

// No error trap is armed at start-up: a data file that cannot be read ends
// the program, and the report says which file and why.
template <typename Load>
void loadDataFile(std::string_view name, Load load) {
  try {
    load();
  } catch (const DiskError& e) {
    // TRANSLATORS: the report's line of what the program was doing when it
    // had to stop (no width limit); %s is the file's name.
    throw fatalError(e.code, N_("loading %s from the program disk"), {std::string(name)});
  }
}

// A block file's header decides how much of its buffer a paste reads and
// where it draws; one that does not fit is a broken data file, reported as
// such instead of as an illegal call on the first paste.
void requireBlock(std::span<const std::uint8_t> block, std::size_t capacity, int maxWidth,
                  std::string_view name) {
  const int width = blockWidth(block);
  const int height = blockHeight(block);
  if (width <= maxWidth && height <= kScreenHeight && blockBytes(width, height) <= capacity) return;
  // TRANSLATORS: as "loading %s from the program disk" (no width limit);
  // the file's name, then the block's width and height in pixels.
  throw fatalError(errc::kBadFileMode, N_("loading %s: its block of %s by %s pixels does not fit"),
                   {std::string(name), std::to_string(width), std::to_string(height)});
}

void setUpScreen(Program& p) {
  Machine& m = p.machine;
  setGraphicsMode(m);
  setColours(m, 0, 1);
  clearScreen(m);
  // The blank screen as a full-screen block, as a capture would give it.
  blankScreenBlock(p.padImage);
  p.colourPickX = 254;
  p.drawColour = 3;
  p.backgroundColour = 0;
  p.paletteNumber = -1;
}

// The title stays up while the other files load, and then some: a file
// costs next to nothing now, and the child should see the title.
void loadDataFiles(Program& p) {
  Machine& m = p.machine;
  loadDataFile("MAIN.PIC", [&] { loadScreenFile(m, "MAIN.PIC"); });
  // The title's big letters are the program's name: said while they show.
  noteDrawnWords(m, {"Crayonwhirligig"});
  sayShownText(m);
  loadDataFile("set1.stm", [&] { loadPictureSet(p, "set1.stm"); });
  loadDataFile("xlr.sbr", [&] { loadImageFile(m, "xlr.sbr", p.lineModule); });
  loadDataFile("cross.dat", [&] { loadImageFile(m, "cross.dat", p.starImage); });
  requireBlock(p.starImage, p.starImage.size(), kScreenWidth, "cross.dat");
  waitUntil(m, kTitleShownUntil);
  clearScreen(m);
}

void printAt(Machine& m, int row, int column, std::string_view text) {
  setTextPosition(m, row, column);
  printLine(m, text);
}

RawStick readCornerWhenPressed(Program& p) {
  waitBottomPress(p);
  return readJoystick(p.machine);
}

void calibrateOnce(Program& p) {
  Machine& m = p.machine;
  // A 33 by 33 frame for the screen, with the corner to point at filled.
  drawBox(m, 40, 8, 72, 40, 3);
  fillBox(m, 40, 8, 48, 16, 3);
  // TRANSLATORS: at most 37 columns.
  printAt(m, 8, 4, tr(m, "Move joystick to upper left corner"));
  // TRANSLATORS: at most 37 columns.
  printAt(m, 9, 4, tr(m, "and press lower button."));
  const RawStick upperLeft = readCornerWhenPressed(p);
  p.joyLeft = upperLeft.x;
  p.joyTop = upperLeft.y;
  waitBottomRelease(p);

  fillBox(m, 41, 9, 48, 16, 0);  // the frame's own edges stay
  fillBox(m, 64, 32, 72, 40, 3);
  // TRANSLATORS: at most 37 columns.
  printAt(m, 11, 4, tr(m, "Move joystick to lower right corner"));
  // TRANSLATORS: at most 37 columns.
  printAt(m, 12, 4, tr(m, "and press lower button."));
  // No wait for the release: a press still held after an error takes the
  // next upper-left reading at once.
  const RawStick lowerRight = readCornerWhenPressed(p);
  p.joyRight = lowerRight.x;
  p.joyBottom = lowerRight.y;
  clearScreen(m);
}

void showMenuAtStart(Program& p) {
  Machine& m = p.machine;
  loadDataFile("MENU.PIC", [&] { loadImageFile(m, "MENU.PIC", p.menuImage); });
  requireBlock(p.menuImage, p.menuImage.size(), kScreenWidth - kMenuPictureX, "MENU.PIC");
  clearScreen(m);
  // On the cleared screen the exclusive-or paste gives the picture itself.
  pasteBlock(m, kMenuPictureX, 0, p.menuImage, PasteAction::Xor);
  // At 0, 0: the first poll takes it off there and draws it at the stick.
  toggleLastPointer(p);
  // With the pointer at 0, 0 a single pick from 20, 20 highlights cell 0.
  p.menuPointerX = 20;
  p.menuPointerY = 20;
  pickMenuItem(p);
}

}  // namespace

bool calibrationSpansEnough(const Program& p) {
  // In long long: raw readings are the host's, and any int must compare.
  const auto spans = [](long long low, long long high) { return low + kMinimumSpan <= high; };
  return spans(p.joyLeft, p.joyRight) && spans(p.joyTop, p.joyBottom);
}

void calibrateJoystick(Program& p) {
  Machine& m = p.machine;
  for (;;) {
    calibrateOnce(p);
    if (calibrationSpansEnough(p)) return;
    // Not cleared before the next attempt: the message stays in view.
    beep(m);
    // TRANSLATORS: at most 33 columns.
    printAt(m, 14, 8, tr(m, "Joystick error"));
  }
}

namespace {

// The picture the program was started with goes on the pad as a load from
// the file menu puts it there: the pad's image is the whole screen.
void putStartPictureOnPad(Program& p) {
  if (!p.startPicture) return;
  Machine& m = p.machine;
  m.screen = *p.startPicture;
  captureBlock(m, 0, 0, kScreenWidth - 1, kScreenHeight - 1, p.padImage);
  makingOfAfterOpen(p, p.startMakingOf);
  clearScreen(m);
}

}  // namespace

void startUp(Program& p) {
  setUpScreen(p);
  loadDataFiles(p);
  calibrateJoystick(p);
  putStartPictureOnPad(p);
  showMenuAtStart(p);
  mainLoop(p);
}

}  // namespace cw
