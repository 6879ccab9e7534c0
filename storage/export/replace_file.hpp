#pragma once
// Files written for parents and file managers beside the pictures and in
// an export folder: the PNG copies, the exported pictures and their GIFs.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace cw {

// Puts `bytes` at `path` as the program's saves are written: into a new
// file beside it (made exclusively under a name no one can guess, never
// through a link), flushed to the disk, then renamed over `path`, and the
// folder flushed after. A failure leaves an earlier file whole, and a link
// or anything else planted in the folder is replaced, never written
// through. "" when written, else why not, in words for a parent.
std::string replaceFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace cw
