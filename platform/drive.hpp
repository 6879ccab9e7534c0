#pragma once
// The disk drive. Like the old machine, the program sees one drive holding
// one disk at a time; each disk is a folder of the host. Names behave as on
// that machine: up to eight characters, a dot and up to three characters of
// extension, matched without regard to letter case and listed in capitals.
// No name can reach outside its disk's folder, and a save replaces a file
// atomically (temporary file, then rename), so a failed save leaves the
// earlier file whole.
//
// Every failure is thrown as DiskError with the old machine's number:
//   missing file 53, no space 61, read-only or no permission 70,
//   a name that cannot be a plain file of the folder 64, a disk folder that
//   does not exist 71, a save where a folder of that name stands 75, a file
//   larger than kMaxDiskFileBytes 50, anything else 57.
//
// Names: a base of 1-8 characters, optionally a dot and an extension of 0-3.
// Blanks after either part are padding ("CAT.   " is the file CAT); blanks
// inside, control characters, bytes of 128 and up, '/', '\\', '*' and a
// second dot make a bad name. A name without a dot has no extension: nothing
// is added. Host files whose names are not such names, symbolic links and
// anything but regular files are invisible to the program.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

enum class RenameOutcome;

enum class Disk { Program, Data, AddOn };

// Larger than any diskette of the old machine; a bigger host file is refused
// (DiskError 50) rather than read into memory.
constexpr std::uintmax_t kMaxDiskFileBytes = 4u << 20;

// A fault a test injects into the drive instead of breaking the host.
// Rescue faults each place a rescued drawing is tried in.
struct DriveFault {
  enum class When { Read, Write, Rename, List, Rescue };
  When when = When::Write;
  int code = 0;       // the DiskError number the operation fails with
  int remaining = 1;  // how many operations fail before the fault clears; -1 forever
};

class DiskDrive {
 public:
  DiskDrive() = default;
  DiskDrive(std::filesystem::path program, std::filesystem::path data, std::filesystem::path addOn);

  // Answering a disk prompt puts that disk in the drive.
  void insert(Disk disk) { current_ = disk; }
  Disk current() const { return current_; }
  const std::filesystem::path& folder(Disk disk) const;

  // Whole-file access on the disk in the drive. `name` is the program's
  // name ("MENU.PIC", "CAT.   ", "set1.stm").
  std::vector<std::uint8_t> readFile(std::string_view name);
  // The first `bytes` bytes of the file, all of it when it is shorter, and
  // never more than kMaxDiskFileBytes: for the memory-image files, whose
  // header says how much of them counts. What follows is not read at all,
  // so a longer file is no error.
  std::vector<std::uint8_t> readFileStart(std::string_view name, std::size_t bytes);
  void writeFile(std::string_view name, const std::vector<std::uint8_t>& bytes);
  // The program's own AUTOSAVE: writeFile that never destroys a drawing.
  // The file the save would replace is first moved into the disk's history
  // folder (platform/history.hpp), unless it holds the same bytes (then it
  // stays as it is). Two programs doing this on one folder at the same
  // moment (two machines of a class on one share) take turns through a
  // DataDiskLock; without the lock every step is a rename that cannot
  // replace a file, so each drawing ends as the file or in the history,
  // whatever the timing. Where neither the lock nor such renames are to
  // be had, it replaces nothing and throws DiskError 57. Otherwise fails
  // as writeFile does.
  struct KeptFile {
    std::filesystem::path from, to;  // moved from the disk into the history
    // Why its making-of could not be read by this version, when that is why
    // it was kept (the same picture is otherwise left where it is).
    std::string unreadableMakingOf;
  };
  struct KeepingSave {
    std::filesystem::path saved;  // the file that now holds the bytes
    std::vector<KeptFile> kept;   // in the order they were kept
  };
  KeepingSave writeFileKeepingOld(std::string_view name, const std::vector<std::uint8_t>& bytes);

  // A saved picture with what goes beside it (kKeptBeside of
  // platform/history.hpp), written as writeFileKeepingOld writes a file and
  // as one thing: the picture replaced, its making-of and its PNG copy are
  // kept in the history together, and the new three are put in place under
  // the data disk's lock, so that another program never sees or takes half
  // of them. A companion that cannot be written costs the picture nothing.
  struct PictureFiles {
    std::vector<std::uint8_t> picture;
    std::vector<std::uint8_t> makingOf;             // empty: none was made
    std::optional<std::vector<std::uint8_t>> copy;  // none: no PNG copy is written
    // PNG copies are off: one beside the picture goes (with the picture it
    // shows into the history, when that is kept), never to show another.
    bool removeCopy = false;
    // Why this version cannot read the making-of now beside the picture,
    // nothing when it can. One it cannot read (a newer version's) is never
    // replaced: it is kept in the history with its picture, same or not.
    std::function<std::optional<std::string>(const std::vector<std::uint8_t>&)> unreadableMakingOf;
    // Whether the new making-of passes through the picture file now on the
    // disk (that drawing loaded and drawn on). It then goes in before the
    // picture: a save cut short leaves a making-of that still holds the old
    // picture's whole story, and the picture's load cuts it back to that.
    std::function<bool(const std::vector<std::uint8_t>& oldPicture)> passesThrough;
  };
  KeepingSave writePicture(std::string_view name, const PictureFiles& files);

  // How long a save waits for another program's lock on the data disk; a
  // load or a listing that mends a picture's files waits as long.
  std::chrono::milliseconds lockWait() const { return lockWait_; }

  // For tests: what the host's file system is to be taken to lack (a
  // network share or a FAT stick has no renameat2 that refuses to
  // replace), how long writeFileKeepingOld waits for another program's
  // lock, and a call before each of its attempts to put the new file in
  // place (0 the first), where a test acts as another program.
  struct FileSystemLimits {
    bool renameNoReplace = true;
  };
  void pretendFileSystem(FileSystemLimits limits) { limits_ = limits; }
  void setLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }
  void setBeforePlacing(std::function<void(int attempt)> hook) { beforePlacing_ = std::move(hook); }

  // The names on the disk in the drive that match the pattern ("*.   ",
  // "*.STM"; * and ? as wildcards), in capitals, sorted.
  std::vector<std::string> list(std::string_view pattern);

  // The host file a read or write of the name uses on the disk in the
  // drive: the matching file if there is one, else the name in capitals.
  // saveScreenFile logs it.
  std::filesystem::path hostPath(std::string_view name);

  void injectFault(DriveFault fault) { faults_.push_back(fault); }

  // Where a drawing goes that cannot be saved on its disk: folders the
  // user's account can write (see rescueFoldersOf; none unless given),
  // tried in turn, and last a fresh private folder in the temporary
  // directory. Each folder is made (mode 0700) if missing.
  void setRescueFolders(std::vector<std::filesystem::path> folders) {
    rescueFolders_ = std::move(folders);
  }
  // Writes the bytes as a new file "STEM-N", N the first number not taken
  // (so no earlier rescue is ever replaced), in the first place that takes
  // it whole, and returns its path. Throws the last DiskError when none does.
  std::filesystem::path rescue(std::string_view stem, const std::vector<std::uint8_t>& bytes);

  // The name as the drive stores it: "NAME.EXT" or "NAME" in capitals;
  // throws DiskError 64 for a name that cannot be a plain file of a disk.
  static std::string canonicalName(std::string_view name);
  // Whether a canonical name matches the pattern: base and extension are
  // matched apart, '*' standing for any run of characters (none too) and
  // '?' for exactly one. Throws DiskError 64 for a malformed pattern.
  static bool matchesPattern(std::string_view pattern, std::string_view name);

 private:
  // The file NAME of the inserted disk: whole (at most kMaxDiskFileBytes),
  // or with `atMost` only its first bytes.
  std::vector<std::uint8_t> readNamedFile(std::string_view name, std::optional<std::size_t> atMost);
  void failIfFaulted(DriveFault::When when);
  // The folder of the disk in the drive (DiskError 71 if it is not there).
  // The first time, removes the temporaries of saves an earlier run left
  // unfinished (hidden .cw-save-XXXXXX files untouched for a minute).
  const std::filesystem::path& openDisk(std::string_view name);
  // The bytes in a new hidden file of the folder, written through and
  // with the mode given; returns its path.
  std::filesystem::path writeTemporary(const std::filesystem::path& dir,
                                       const std::vector<std::uint8_t>& bytes,
                                       std::string_view name, std::optional<unsigned> mode);
  RenameOutcome placeWithoutReplacing(const std::filesystem::path& temp,
                                      const std::filesystem::path& target, bool locked,
                                      std::string_view name);
  struct HistoryMove {
    std::filesystem::path kept;
    bool copied = false;  // another user's file, still in its place
  };
  std::optional<HistoryMove> moveIntoHistory(const std::filesystem::path& target,
                                             const std::string& title, bool locked,
                                             std::string_view name);
  void moveKeptBeside(const std::filesystem::path& target, const std::filesystem::path& kept,
                      bool locked, std::string_view name);
  KeepingSave placeWithoutReplacingLoop(const std::filesystem::path& dir,
                                        const std::string& canonical,
                                        const std::filesystem::path& temp, bool locked,
                                        const std::vector<std::uint8_t>& bytes,
                                        std::string_view name);
  std::filesystem::path keepInHistory(const std::filesystem::path& target, const std::string& title,
                                      std::string_view name);
  std::optional<std::filesystem::path> keptAlready(const std::filesystem::path& target,
                                                   const std::filesystem::path& history,
                                                   const std::string& title, bool locked,
                                                   std::string_view name);
  bool placeByExchange(const std::filesystem::path& temp, const std::filesystem::path& target,
                       const std::vector<std::uint8_t>& old, const std::string& canonical,
                       KeepingSave& save, std::string_view name);

  std::filesystem::path program_, data_, addOn_;
  Disk current_ = Disk::Program;
  std::vector<DriveFault> faults_;
  std::array<bool, 3> swept_{};  // by Disk
  std::vector<std::filesystem::path> rescueFolders_;
  FileSystemLimits limits_;
  // A save under the lock takes milliseconds; a class closing at the bell
  // is a few dozen of them.
  std::chrono::milliseconds lockWait_{5000};
  std::function<void(int)> beforePlacing_;
};

// The user's own folders for a rescued drawing: $XDG_STATE_HOME/
// crayonwhirligig (an absolute one only), else ~/.local/state/
// crayonwhirligig; none without either. `env` gives a variable or nothing;
// empty values count as unset.
std::vector<std::filesystem::path> rescueFoldersOf(
    const std::function<std::optional<std::string>(const char*)>& env);

// The DiskError number for a host errno: 53, 61, 70 or 57.
int diskErrorFromErrno(int error);

}  // namespace cw
