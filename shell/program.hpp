#pragma once
// The Program record: all state the program's routines share. Routines are
// free functions over it (`void pollPointer(Program& p)`); there are no
// classes with behaviour in the program. Flags are bools (the old machine's
// -1 and 0); `paletteNumber` keeps its 0 / -1 values because it is shown.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/blocks.hpp"
#include "platform/machine.hpp"
#include "storage/error_trap.hpp"
#include "storage/making_of/making_of.hpp"

namespace cw {

class PrinterBackend;

constexpr std::size_t kLineModuleBytes = 422;
constexpr int kPictureSlots = 81;

template <std::size_t N>
using BlockBuffer = std::array<std::uint8_t, N>;

struct LineBand {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct BoxBand {
  int ax = 0, ay = 0;  // anchor hot spot
  int nx = 0, ny = 0;  // corner drawn last
  int lx = 0, ly = 0;  // corner drawn before
};

struct Program {
  explicit Program(Machine& m) : machine(m) {}

  Machine& machine;

  // Pointer input.
  int pointerX = 0, pointerY = 0;          // the star's top-left corner, -6..313 by -6..193
  int lastPointerX = 0, lastPointerY = 0;  // where the star was last drawn
  bool keyboardMode = false;
  std::string lastKey;
  bool bottomButton = false, topButton = false;
  int joyLeft = 0, joyTop = 0, joyRight = 0, joyBottom = 0;

  // The menu.
  int selection = 0;
  int menuPointerX = 0, menuPointerY = 0;
  bool cellHighlighted = false;
  int colourPickX = 254;
  int drawColour = 3;
  int backgroundColour = 0;
  int paletteNumber = -1;  // 0: palette 0, -1: palette 1
  // The menu item the star rests on, and since when: its name is said
  // once when it has rested there a while (with the speak setting on).
  int restingItem = -1;
  VirtualNs restingSince = 0;
  bool restingItemSaid = false;

  // Block buffers, fixed for the whole run.
  BlockBuffer<kFullScreenBlockBytes> menuImage{};
  BlockBuffer<kFullScreenBlockBytes> padImage{};
  BlockBuffer<kSmallBlockBytes> starImage{};
  BlockBuffer<kSmallBlockBytes> stampImage{};
  BlockBuffer<kWorkBlockBytes> workBlock{};
  std::array<std::uint8_t, kLineModuleBytes> lineModule{};
  PrinterBackend* printer = nullptr;  // where printScreen sends its pages; main chooses it
  // A saved picture the program was started with: put on the pad after the
  // calibration, as if the child had loaded it.
  std::optional<ScreenMemory> startPicture;
  std::vector<std::uint8_t> startMakingOf;  // the making-of beside it (empty: none)
  // The "Insert ... disk" prompts; without them the disk asked for is
  // simply put in the drive.
  bool diskPrompts = true;
  // The least time from one print to the next (a class printing the same
  // page thirty times over): 0 lets every print through. `lastPrint`: when
  // the last page went to printScreen, nothing before the first.
  VirtualNs printDelay = 0;
  std::optional<VirtualNs> lastPrint;

  // The pad and its tools.
  bool padActive = false;
  int anchorX = 0, anchorY = 0;
  bool anchorSet = false;
  int padRestores = 0;  // ESC restores so far: a loop can tell one happened in its poll
  LineBand lineBand{};
  BoxBand boxBand{};
  bool penDown = false;
  int prevPointerX = 0, prevPointerY = 0;
  bool dotDown = false;
  bool typing = false;  // the text tool waits for keys; the star is off, the cursor shows

  // The picture library.
  std::array<std::string, kPictureSlots> pictureStrings{};
  int pictureCount = 0;
  int nextPicture = 0;
  bool pictureChosen = false;
  int chosenPictureIndex = 0;
  int chosenCellX = 0, chosenCellY = 0;
  bool pictureOnPad = false;
  bool sizingPicture = false;
  bool outlineShown = false;  // the sizing outline is on the screen
  int sizeSetting = 0;

  // Storage.
  ErrorTrap trap{};
  std::string pictureTitle;
  std::string typedTitle;
  bool titleCancelled = false;
  int choiceNumber = 0;
  MakingOf makingOf{};  // how the pad came about, kept beside every save
};

}  // namespace cw
