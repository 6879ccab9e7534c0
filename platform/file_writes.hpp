#pragma once
// The steps every durable write of the program shares (a saved picture, a
// print kept in its folder, an exported file), and what makes a class's
// shared folder work: what the program makes there is the class's as the
// folder is, and a file another pupil owns is replaced without being
// removed.

#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

namespace cw {

// Writes all the bytes, going on after a signal; false with errno set when
// the system refuses.
bool writeWhole(int fd, std::span<const std::uint8_t> bytes);

// Makes a new or renamed file's name durable, as its data already is. A
// folder that cannot be flushed (some network shares) loses nothing already
// written, so a failure is not reported.
void syncFolder(const std::filesystem::path& folder);

// A file or folder the program has just made in `folder` (open as `fd`)
// takes the folder's group and the folder's group permissions, as far as
// its owner has them, whatever the umask: in a class's shared folder
// (root:class, mode 2770) the next pupil can then replace the file or
// write into the folder. A folder also takes the set-group-id bit. Where
// the system refuses (not a member of that group), it stays as made.
void shareLikeFolder(int fd, const std::filesystem::path& folder);

// Makes the folder and every missing folder above it, each shared like the
// folder it is made in. An error only when the folder is not there after.
std::error_code makeSharedFolders(const std::filesystem::path& folder);

// Puts the bytes into the existing file itself, from its start, and cuts it
// there, written through: for a file in a sticky folder that another user
// owns, which a rename can neither replace nor move. False with errno set
// when the system refuses; never follows a link or opens anything but a
// regular file.
// A write lock on the whole file, taken at once or not at all, owned by
// the open file (so that two of them in one process exclude each other
// too) where the system has such locks, else by the process. False, with
// errno, when another holds it.
bool lockWholeFile(int fd);

bool overwriteInPlace(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

}  // namespace cw
