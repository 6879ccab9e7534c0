#pragma once
// Text that comes from outside the program (picture sets, the add-on names
// file, the settings file, scripts: files a parent may have written on any
// machine, with any editor) and what the program says back about it.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace cw {

// Editors on some systems begin a UTF-8 file with a byte-order mark (the
// bytes EF BB BF). It is no part of the text: every reader of a text file
// drops it before reading the first line or item.
std::string_view withoutByteOrderMark(std::string_view text);

// The text as it may be quoted in a message (standard error, the event log,
// a message box): printable ASCII and well-formed UTF-8 stay as they are;
// tab, line ends, other control characters, DEL, the C1 controls and the
// invisible format characters (zero widths, direction marks, byte-order
// marks) become \t, \n, \r, \xNN or \u{XXXX}; a byte that is no part of
// well-formed UTF-8 becomes \xNN. So a file can neither send a terminal an
// escape sequence through a message nor hide a character in it. A
// backslash stays as it is, so the result comes out the same again.
std::string printable(std::string_view text);

// A small text file read whole, for the readers that are not disks of the
// drive (the settings file, the user's folder list). Only a regular file
// (a link to one too) of at most `mostBytes` is read; a FIFO or a device
// is refused without waiting on it. The byte-order mark is dropped. On
// failure nothing is returned and `problem` says why, in words to follow
// "cannot read FILE: ".
std::optional<std::string> readSmallTextFile(const std::filesystem::path& path,
                                             std::size_t mostBytes, std::string& problem);

}  // namespace cw
