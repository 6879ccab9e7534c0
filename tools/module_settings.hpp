#pragma once
// The data of "xlr.sbr", the line and print module's file. Both routines of
// the module are built into the program, so the file carries no code: only
// the settings the print routine reads, made from data/xlr.txt.
//
//   offset 0   4 bytes    "XLR1": what the file holds, and its version
//   offset 4   1 byte     printer dots across for one screen pixel
//   offset 5   1 byte     printer dots down for one screen pixel
//   offset 6   32 bytes   how colours 0 to 3 print: for each an 8 x 8 dot
//                         pattern repeated over the page, one byte a row,
//                         top row first, bit 7 the leftmost dot, 1 a dot

#include <cstdint>
#include <span>
#include <vector>

#include "tools/source_text.hpp"

namespace cw {

constexpr std::size_t kModuleSettingsBytes = 38;

std::vector<std::uint8_t> readModuleSettings(std::span<const SourceLine> lines);

}  // namespace cw
