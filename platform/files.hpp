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
// A writer adds 0x1A and pads to a whole 128-byte record; readers read n
// bytes and ignore the rest. Errors: missing 53, not 0xFD 54, shorter than
// n 62, data that would run past the destination 50 (nothing is stored).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.hpp"

namespace cw {

void loadScreenFile(Machine& m, std::string_view name);  // into the screen, at the stored offset
void loadImageFile(Machine& m, std::string_view name, std::span<std::uint8_t> buffer);
void saveScreenFile(Machine& m, std::string_view name);  // the whole screen memory

// The memory-image format itself, for the disk generator and the readers.
std::vector<std::uint8_t> makeImageFile(std::uint16_t segment, std::uint16_t offset,
                                        std::span<const std::uint8_t> data);

// Sequential text files. Items end at a comma or a line end (CR, CR LF or
// LF), leading blanks are skipped, a double-quoted item keeps its commas and
// blanks, an item holds at most 255 characters. One file is open at a time.
void openTextFile(Machine& m, std::string_view name);
bool atEndOfFile(Machine& m);
std::string readItem(Machine& m);
void closeFile(Machine& m);

// Writes the names matching the pattern from the text cursor: each entry 12
// characters (name padded to 8, a blank, the extension padded to 3), then a
// blank if the cursor column (from 0) + 13 < 40, else a line end; the last
// line is ended. Nothing matching is DiskError 53.
void listFiles(Machine& m, std::string_view pattern);

}  // namespace cw
