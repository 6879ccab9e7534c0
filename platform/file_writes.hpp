#pragma once
// The two steps every durable write of the program shares (a saved
// picture, a print kept in its folder, an exported file).

#include <cstdint>
#include <filesystem>
#include <span>

namespace cw {

// Writes all the bytes, going on after a signal; false with errno set when
// the system refuses.
bool writeWhole(int fd, std::span<const std::uint8_t> bytes);

// Makes a new or renamed file's name durable, as its data already is. A
// folder that cannot be flushed (some network shares) loses nothing already
// written, so a failure is not reported.
void syncFolder(const std::filesystem::path& folder);

}  // namespace cw
