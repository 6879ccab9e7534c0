#pragma once
// The data disk's history: every drawing that a save replaced, so that no
// save destroys one (a child who draws something new without loading
// AUTOSAVE first, a picture saved under the title AUTOSAVE, another
// child's CAT saved over on a class folder). It is a hidden folder of the data disk, so a
// class's shared folder keeps the drawings of all its machines in one
// place, and the browser's data disk keeps them as the desktop's does; the
// drive never lists it, so the child's listing does not show it.
//
// A kept drawing is named after the title and the local time its file was
// last written, "AUTOSAVE-2026-12-17-150405", and "-2", "-3"... when a name
// is taken: no kept drawing is ever replaced. The newest kHistoryKept and
// all from the last kHistoryDays days stay; older ones are removed when
// another is kept. Only files of exactly that name form are ever removed.

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

constexpr std::string_view kHistoryFolder = ".history";
constexpr std::size_t kHistoryKept = 100;
constexpr int kHistoryDays = 30;
// What goes into the history with a drawing and leaves it with it: its
// making-of and its PNG copy, kept under the drawing's history name with
// these endings ("AUTOSAVE-2026-12-17-150405.MKO").
constexpr std::array<std::string_view, 2> kKeptBeside = {".MKO", ".png"};

// The name of a drawing of the title last written at `made` (local time);
// `copy` 2 and up for the second and later drawings of the same second.
std::string historyName(std::string_view title, std::time_t made, int copy = 1);

// Of the names in a history folder, those that may go at `now`: names of
// historyName's form that are neither among the newest kHistoryKept nor
// from the last kHistoryDays days. Other names are never listed.
std::vector<std::string> historyNamesToRemove(const std::vector<std::string>& names,
                                              std::time_t now);

// The kept drawings of a data disk (regular files of historyName's form,
// no links), oldest first; none when it has no history.
std::vector<std::filesystem::path> historyFiles(const std::filesystem::path& dataDisk);

// What is wrong with a data disk's history folder, in words for a parent
// (a text of the catalogues, for the screen): a link or a file in its
// place; "" when it is a folder or is not there (it is made at the first
// keeping). Only a real folder is used: a link could lead anywhere.
std::string historyFolderProblem(const std::filesystem::path& dataDisk);

// One kept drawing's bytes, read as the drive reads a file (a regular file
// only, never through a link, at most kMaxDiskFileBytes); DiskError with
// the file's name as the drive's.
std::vector<std::uint8_t> readHistoryFile(const std::filesystem::path& path);

// ---- For the drive's saves ------------------------------------------------

// Removes what historyNamesToRemove names from the folder, with what was
// kept beside each. Failures change
// nothing the program relies on and are not reported.
void pruneHistory(const std::filesystem::path& historyFolder, std::time_t now);

// A lock on a data disk that every copy of the program takes around the
// last steps of AUTOSAVE, so that two closing at the same moment (two
// machines on one shared folder) take turns. It is a record lock (fcntl)
// on a hidden file of the disk: the system drops it when its holder ends,
// however it ends, so a lock is never left behind by a program that died
// (the file itself may be, and is then taken and removed by the next).
// Waits at most `wait` for another holder; held() says whether it got it.
// Without it (a network file system without locking, a holder that hangs)
// the save relies on renames that cannot replace a file.
class DataDiskLock {
 public:
  DataDiskLock(const std::filesystem::path& folder, std::chrono::milliseconds wait);
  ~DataDiskLock();
  DataDiskLock(const DataDiskLock&) = delete;
  DataDiskLock& operator=(const DataDiskLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

// What a rename that must not replace anything did.
enum class RenameOutcome {
  Done,         // `from` is now `to`
  Taken,        // `to` exists; nothing changed
  Vanished,     // `from` is not there (another program moved it)
  Unsupported,  // the file system cannot do it atomically; nothing changed
  NotOurs,      // `from` is another user's in a sticky folder; nothing changed
};

// renameat2 with RENAME_NOREPLACE where the system and the file system
// have it (and `mayUse`); else Unsupported. Other failures are thrown as
// DiskError (with `name`).
RenameOutcome renameWithoutReplacing(const std::filesystem::path& from,
                                     const std::filesystem::path& to, bool mayUse,
                                     std::string_view name);

// For a file that cannot be moved (NotOurs): a copy of it at `to`, made
// new (Taken when `to` exists), with its time of last change, shared like
// the folder it is made in, written through. Vanished when `from` is not
// there; other failures are thrown as DiskError (with `name`).
RenameOutcome copyWithoutReplacing(const std::filesystem::path& from,
                                   const std::filesystem::path& to, std::string_view name);

}  // namespace cw
