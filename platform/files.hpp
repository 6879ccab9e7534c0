#pragma once
// Files on the disk in the drive.
//
// Memory-image files (title and dialog screens, block files, the module,
// saved pictures):
//   offset 0  1 byte   0xFD
//   offset 1  2 bytes  segment (0xB800 for the screen memory)
//   offset 3  2 bytes  offset within the segment
//   offset 5  2 bytes  length n of the data
//   offset 7  n bytes  the data
// A writer adds 0x1A and pads with zero bytes to a whole 128-byte record;
// readers read n bytes and ignore the rest, so unpadded files load too, and
// so does a file with anything after its data, however long it is: only its
// first kLongestImageFile bytes are read.
// Errors: missing 53, empty or not 0xFD 54, shorter than 7 + n bytes 62.
// Data that would run past the destination (n larger than the buffer, or
// offset + n past the 16,384 bytes of the screen) is refused with 50 and
// nothing at all is stored: a half-loaded screen or block would be worse
// than the old one.
//
// Every file operation charges cost::kFileOpen, and cost::kFileRecord for
// each 128-byte record (or part of one) read or written.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.hpp"

namespace cw {

void loadScreenFile(Machine& m, std::string_view name);  // into the screen, at the stored offset
void loadImageFile(Machine& m, std::string_view name, std::span<std::uint8_t> buffer);
// What the program keeps beside a saved picture besides its PNG copy
// (Machine::pictureCopy): its making-of, and how to treat the one there.
struct PictureCompanions {
  std::vector<std::uint8_t> makingOf;  // empty: none
  // See DiskDrive::PictureFiles.
  std::function<std::optional<std::string>(const std::vector<std::uint8_t>&)> unreadableMakingOf;
  std::function<bool(const ScreenMemory& oldPicture)> passesThrough;
};
// The whole screen memory, with its companions, as one
// (DiskDrive::writePicture): the picture it replaces is kept in the data
// disk's history first with its companions, unless it is the same, and
// each file kept is logged ("history FROM -> TO") before the save.
void saveScreenFile(Machine& m, std::string_view name, const PictureCompanions& with = {});
// The same for the program's own AUTOSAVE.
void autosaveScreenFile(Machine& m, std::string_view name, const PictureCompanions& with = {});

// The most of a memory-image file that its header can describe: the
// header and 65,535 bytes of data.
constexpr std::size_t kLongestImageFile = 7 + 0xFFFF;

// The segment of the screen memory on the old machine; the files made from
// the screen carry it.
constexpr std::uint16_t kScreenSegment = 0xB800;

// The memory-image format itself, for the disk generator and the readers.
// Data longer than 65,535 bytes cannot be described: FatalError 5.
std::vector<std::uint8_t> makeImageFile(std::uint16_t segment, std::uint16_t offset,
                                        std::span<const std::uint8_t> data);
// The whole screen memory from offset 0 of its segment 0xB800: the file
// saveScreenFile writes, and the script host's `dump`.
std::vector<std::uint8_t> screenImageFile(const ScreenMemory& screen);

struct ImageFileView {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  std::span<const std::uint8_t> data;  // the n data bytes, inside the file's bytes
};
// Reads the header of a memory-image file held in memory; throws DiskError
// 54 or 62 (with `name`) as the loaders do. Used by the loaders and fuzzing.
ImageFileView parseImageFile(std::span<const std::uint8_t> file, std::string_view name);

// Sequential text files, read whole at the open. One file is open at a
// time: a second open is DiskError 55; closing with none open does nothing.
//
// Items:
// - Blanks and line ends (CR, CR LF or LF) before an item are skipped, so
//   a blank line is no item; an item ends at a comma or a line end.
// - An unquoted item loses its trailing blanks.
// - An item beginning with a double quote runs to the closing quote and may
//   hold commas and blanks; an unclosed quote ends at the line end. What
//   follows the closing quote up to the next comma or line end is dropped.
// - An item keeps its first 255 characters; the rest, up to the comma or
//   line end that ends it, is dropped, so one line never becomes two items.
// - A byte 0x1A ends the file, wherever it stands. Other bytes (NUL too)
//   are characters like any other.
// - A UTF-8 byte-order mark at the very start of the file is dropped: some
//   editors write one, and it is no part of the first item.
// atEndOfFile is true once only blanks and line ends remain: a file of one
// item per line gives as many items as it has lines, with or without a
// final line end, and trailing blank lines add none. readItem at the end is
// DiskError 62. Calling either with no file open is FatalError 5.
void openTextFile(Machine& m, std::string_view name);
bool atEndOfFile(Machine& m);
std::string readItem(Machine& m);
// Whether the last readItem cut its item to 255 characters (trailing
// blanks of an unquoted item aside). A picture set, which is taken whole or
// not at all, refuses such an item rather than draw what is left of it.
bool lastItemWasCut(Machine& m);
void closeFile(Machine& m);

// The item rules on a file held in memory, for the two above and fuzzing.
bool atEndOfText(const OpenTextFile& file);
std::string readTextItem(OpenTextFile& file);

// Writes the names matching the pattern from the text cursor: each entry 12
// characters (name padded to 8, a blank, the extension padded to 3), then a
// blank if the cursor column (from 0) + 13 < 40, else a line end; the last
// line is ended unless the cursor is at its start. Sorted by name. Nothing
// matching is DiskError 53. Called by the picture listing of the file menu.
void listFiles(Machine& m, std::string_view pattern);

}  // namespace cw
