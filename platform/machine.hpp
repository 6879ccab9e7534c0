#pragma once
// The machine the program runs on: its screen memory, the adapter's colour
// register, the text cursor, the drawing-macro pen, the disk drive, the
// virtual clock and the host. Every platform operation takes it first.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/catalogue.hpp"
#include "platform/clock.hpp"
#include "platform/drive.hpp"
#include "platform/host.hpp"
#include "platform/screen_memory.hpp"
#include "platform/speech.hpp"

namespace cw {

struct TextCursor {
  int row = 1;     // 1..25
  int column = 1;  // 1..41 (41: the row is full; the next character goes on the next row)
};

// The drawing-macro interpreter's pen; it persists between macro strings.
struct MacroPen {
  int x = 160;
  int y = 100;
  int colour = 3;
  int scale = 4;  // a step is scale / 4 pixels
};

// The one sequential text file that may be open.
struct OpenTextFile {
  std::string name;
  std::string bytes;
  std::size_t position = 0;
  // The last item read was longer than an item holds and was cut short:
  // a reader that must take its file whole or not at all asks.
  bool lastItemCut = false;
};

struct Machine {
  explicit Machine(Host& h, DiskDrive d = DiskDrive{}) : host(h), drive(std::move(d)) {}

  Host& host;
  DiskDrive drive;
  // On a cache line's start, so that full-width pastes, which go along it
  // in aligned 64-byte pieces, meet rows on those boundaries.
  alignas(64) ScreenMemory screen{};
  Colours colours{};
  TextCursor cursor{};
  MacroPen pen{};
  Clock clock{};
  std::optional<OpenTextFile> textFile;
  // The PNG copy for file managers that goes beside every saved picture,
  // made by the desktop's main (it has libpng): the copy's bytes for a
  // screen, and whether a copy's bytes show that screen. Empty: PNG copies
  // are off, and a save leaves none beside its picture.
  std::function<std::vector<std::uint8_t>(const ScreenMemory&)> pictureCopy;
  std::function<bool(std::span<const std::uint8_t>, const ScreenMemory&)> copyShows;
  Catalogue messages{};  // the texts in the child's language; empty: English
  Speech speech{};       // the words on the screen read aloud (off unless asked for)
  // What keeps the drawing when the host asks (Host::keepDrawingAsked);
  // the program sets it, the input calls run it.
  std::function<void()> keepDrawing;
  bool keepingDrawing = false;
};

// Charges the clock and lets the host see every frame boundary crossed.
// Called by every platform operation, never by the program.
void charge(Machine& m, VirtualNs cost);

}  // namespace cw
