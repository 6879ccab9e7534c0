#include "platform/drive.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <random>
#include <system_error>
#include <tuple>
#include <utility>

#include "platform/errors.hpp"
#include "platform/file_writes.hpp"
#include "platform/history.hpp"

namespace cw {
namespace {

constexpr std::size_t kBaseLength = 8;
constexpr std::size_t kExtensionLength = 3;

struct NameParts {
  std::string base;
  std::string extension;
};

[[noreturn]] void fail(int code, std::string_view name) {
  throw DiskError{code, std::string(name)};
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Printable ASCII that a host folder stores as itself. '/' and '\\' would
// reach another folder, '.' would make a second extension or "..", and '*'
// is the wildcard. '?' stays allowed: children's titles may hold it.
bool isNameCharacter(char c, bool wildcards) {
  const auto u = static_cast<unsigned char>(c);
  if (u <= 0x20 || u >= 0x7F) return false;
  if (c == '/' || c == '\\' || c == '.') return false;
  return c != '*' || wildcards;
}

std::string_view withoutPadding(std::string_view part) {
  while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
  return part;
}

std::string checkedPart(std::string_view part, std::size_t limit, bool wildcards,
                        std::string_view name) {
  part = withoutPadding(part);
  if (part.size() > limit) fail(errc::kBadFileName, name);
  std::string out;
  for (char c : part) {
    if (!isNameCharacter(c, wildcards)) fail(errc::kBadFileName, name);
    out.push_back(upper(c));
  }
  return out;
}

// Splits "base.ext" into capitalised parts, refusing anything that is not a
// plain 8.3 name (a pattern may also hold '*').
NameParts splitName(std::string_view name, bool wildcards) {
  const std::size_t dot = name.find('.');
  NameParts parts;
  parts.base = checkedPart(name.substr(0, dot), kBaseLength, wildcards, name);
  if (dot != std::string_view::npos) {
    parts.extension = checkedPart(name.substr(dot + 1), kExtensionLength, wildcards, name);
  }
  if (parts.base.empty()) fail(errc::kBadFileName, name);
  return parts;
}

std::string joinName(const NameParts& parts) {
  return parts.extension.empty() ? parts.base : parts.base + "." + parts.extension;
}

// '*' matches any run, '?' exactly one character; iterative, with one point
// to back up to, so hostile patterns cost linear time per star.
bool matchesField(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t starP = std::string_view::npos;
  std::size_t starT = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// The name the program sees for a host file, if it sees it at all: only
// names that are already 8.3 names up to letter case, so that "cat." or
// "CAT " can never shadow the file CAT.
std::optional<std::string> visibleName(const std::string& hostName) {
  try {
    std::string canonical = DiskDrive::canonicalName(hostName);
    std::string upperHost = hostName;
    std::transform(upperHost.begin(), upperHost.end(), upperHost.begin(), upper);
    if (canonical == upperHost) return canonical;
  } catch (const DiskError&) {
  }
  return std::nullopt;
}

struct HostEntry {
  std::string canonical;
  std::string hostName;
};

// The visible regular files of a folder. Symbolic links are not followed
// and count as absent, like anything else that is not a regular file.
std::vector<HostEntry> scanFolder(const std::filesystem::path& folder, std::string_view name) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  std::vector<HostEntry> entries;
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code statError;
    if (!it->is_regular_file(statError) || it->is_symlink(statError)) continue;
    std::string hostName = it->path().filename().string();
    if (auto canonical = visibleName(hostName)) entries.push_back({*canonical, hostName});
  }
  if (ec) fail(diskErrorFromErrno(ec.value()), name);
  return entries;
}

// The host file holding the name: the exact capital spelling if several
// differ only in case, else the first by name, whatever the folder's order.
std::optional<std::string> findHostName(const std::filesystem::path& folder,
                                        const std::string& canonical, std::string_view name) {
  std::optional<std::string> found;
  for (const HostEntry& e : scanFolder(folder, name)) {
    if (e.canonical != canonical) continue;
    if (e.hostName == canonical) return e.hostName;
    if (!found || e.hostName < *found) found = e.hostName;
  }
  return found;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closing can report a delayed write error (a full disk over NFS).
  int close() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

// The whole file (at most kMaxDiskFileBytes), or with `atMost` only its
// first `atMost` bytes, however long it is.
std::vector<std::uint8_t> readHostFile(const std::filesystem::path& path, std::string_view name,
                                       std::optional<std::size_t> atMost = std::nullopt) {
  // O_NOFOLLOW: a link swapped in after the scan is still not followed.
  // O_NONBLOCK: a FIFO swapped in does not hang the open; fstat refuses it.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) fail(errno == ELOOP ? errc::kFileNotFound : diskErrorFromErrno(errno), name);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) fail(diskErrorFromErrno(errno), name);
  if (!S_ISREG(st.st_mode)) fail(errc::kFileNotFound, name);
  if (!atMost && static_cast<std::uintmax_t>(st.st_size) > kMaxDiskFileBytes) {
    fail(errc::kFileTooBig, name);
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[8192];
  for (;;) {
    const std::size_t want = atMost ? std::min(sizeof chunk, *atMost - bytes.size()) : sizeof chunk;
    if (want == 0) break;
    const ssize_t got = ::read(fd.get(), chunk, want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail(diskErrorFromErrno(errno), name);
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (bytes.size() > kMaxDiskFileBytes) fail(errc::kFileTooBig, name);  // it grew meanwhile
  }
  return bytes;
}

// For a write, a missing directory entry means the disk folder went away.
int writeErrorFromErrno(int error) {
  return error == ENOENT ? errc::kDiskNotReady : diskErrorFromErrno(error);
}

void writeAll(int fd, const std::uint8_t* data, std::size_t size, std::string_view name) {
  if (!writeWhole(fd, {data, size})) fail(writeErrorFromErrno(errno), name);
}

constexpr std::string_view kTemporaryPrefix = ".cw-save-";
constexpr std::size_t kTemporaryTail = 6;

// A name beginning with a dot, which no program name can be, so the
// temporary never shows in a listing nor collides with a picture.
std::string temporaryName() {
  static std::atomic<unsigned> counter{0};
  static const unsigned seed = std::random_device{}();
  constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned value = seed ^ (counter.fetch_add(1) * 2654435761u) ^ static_cast<unsigned>(::getpid());
  std::string name(kTemporaryPrefix);
  for (std::size_t i = 0; i < kTemporaryTail; ++i) {
    name.push_back(kDigits[value % 36]);
    value = value / 36 + 0x9E3779B9u * static_cast<unsigned>(i + 1);
  }
  return name;
}

// Older than this, a temporary is no save still under way (a save takes
// milliseconds), not even one by another copy of the program.
constexpr std::time_t kStaleTemporarySeconds = 60;

bool isTemporaryName(std::string_view name) {
  if (!name.starts_with(kTemporaryPrefix)) return false;
  name.remove_prefix(kTemporaryPrefix.size());
  return name.size() == kTemporaryTail && std::all_of(name.begin(), name.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
         });
}

// A save cut short between writing its temporary and the rename (a signal
// during the fsync, a power cut) leaves the temporary behind; nothing else
// would ever remove it. Only regular files of exactly the save's own name
// pattern go. Failures change nothing the program relies on.
void removeStaleTemporaries(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  const std::time_t now = std::time(nullptr);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::filesystem::path& path = it->path();
    if (!isTemporaryName(path.filename().string())) continue;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now - st.st_mtime < kStaleTemporarySeconds) continue;
    ::unlink(path.c_str());
  }
}

// Removes the temporary unless the rename took it over.
struct TemporaryFile {
  TemporaryFile() = default;
  explicit TemporaryFile(std::filesystem::path p) : path(std::move(p)) {}
  TemporaryFile(TemporaryFile&& other) noexcept
      : path(std::exchange(other.path, {})), kept(other.kept) {}
  TemporaryFile& operator=(TemporaryFile&&) = delete;
  std::filesystem::path path;
  bool kept = false;
  ~TemporaryFile() {
    if (!kept && !path.empty()) ::unlink(path.c_str());
  }
};

int createTemporary(const std::filesystem::path& folder, TemporaryFile& temp,
                    std::string_view name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = folder / temporaryName();
    const int fd =
        ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temp.path = std::move(candidate);
      return fd;
    }
    if (errno != EEXIST) fail(writeErrorFromErrno(errno), name);
  }
  fail(errc::kDeviceIoError, name);
}

// Fills in the file name of a DiskError raised without one (injected faults).
template <typename Operation>
auto naming(std::string_view name, Operation operation) {
  try {
    return operation();
  } catch (DiskError& e) {
    if (e.name.empty()) e.name = std::string(name);
    throw;
  }
}

}  // namespace

int diskErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return errc::kFileNotFound;
    case ENOSPC:
    case EDQUOT: return errc::kDiskFull;
    case EROFS:
    case EACCES:
    case EPERM: return errc::kWriteProtected;
    default: return errc::kDeviceIoError;
  }
}

DiskDrive::DiskDrive(std::filesystem::path program, std::filesystem::path data,
                     std::filesystem::path addOn)
    : program_(std::move(program)), data_(std::move(data)), addOn_(std::move(addOn)) {}

const std::filesystem::path& DiskDrive::folder(Disk disk) const {
  switch (disk) {
    case Disk::Data: return data_;
    case Disk::AddOn: return addOn_;
    case Disk::Program: break;
  }
  return program_;
}

std::string DiskDrive::canonicalName(std::string_view name) {
  return joinName(splitName(name, false));
}

bool DiskDrive::matchesPattern(std::string_view pattern, std::string_view name) {
  const NameParts want = splitName(pattern, true);
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  return matchesField(want.base, base) && matchesField(want.extension, extension);
}

void DiskDrive::failIfFaulted(DriveFault::When when) {
  auto fault = std::find_if(faults_.begin(), faults_.end(), [when](const DriveFault& f) {
    return f.when == when && f.remaining != 0;
  });
  if (fault == faults_.end()) return;
  const int code = fault->code;
  if (fault->remaining > 0 && --fault->remaining == 0) faults_.erase(fault);
  throw DiskError{code, {}};
}

namespace {

// The folder of the disk in the drive; a folder that is not there is a
// drive with no disk in it.
const std::filesystem::path& requireFolder(const std::filesystem::path& folder,
                                           std::string_view name) {
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) {
    fail(errc::kDiskNotReady, name);
  }
  return folder;
}

}  // namespace

const std::filesystem::path& DiskDrive::openDisk(std::string_view name) {
  const std::filesystem::path& dir = requireFolder(folder(current_), name);
  bool& swept = swept_[static_cast<std::size_t>(current_)];
  if (!swept) removeStaleTemporaries(dir);
  swept = true;
  return dir;
}

std::vector<std::uint8_t> DiskDrive::readNamedFile(std::string_view name,
                                                   std::optional<std::size_t> atMost) {
  return naming(name, [&] {
    const std::string canonical = canonicalName(name);
    failIfFaulted(DriveFault::When::Read);
    const std::filesystem::path& dir = openDisk(name);
    const std::optional<std::string> hostName = findHostName(dir, canonical, name);
    if (!hostName) fail(errc::kFileNotFound, name);
    return readHostFile(dir / *hostName, name, atMost);
  });
}

std::vector<std::uint8_t> DiskDrive::readFile(std::string_view name) {
  return readNamedFile(name, std::nullopt);
}

// Declared with the history; read as every file of a disk is read.
std::vector<std::uint8_t> readHistoryFile(const std::filesystem::path& path) {
  return readHostFile(path, path.filename().string());
}

std::vector<std::uint8_t> DiskDrive::readFileStart(std::string_view name, std::size_t bytes) {
  return readNamedFile(name, std::min<std::size_t>(bytes, kMaxDiskFileBytes));
}

std::filesystem::path DiskDrive::hostPath(std::string_view name) {
  const std::string canonical = canonicalName(name);
  const std::filesystem::path& dir = openDisk(name);
  return dir / findHostName(dir, canonical, name).value_or(canonical);
}

namespace {

// The mode of the file a save would replace at `target` (none when there
// is none). A file marked read-only is write-protected, even for a user
// whom the host would let replace it.
std::optional<unsigned> replacedMode(const std::filesystem::path& target, std::string_view name) {
  struct stat old {};
  const bool exists = ::lstat(target.c_str(), &old) == 0;
  if (exists && S_ISDIR(old.st_mode)) fail(errc::kPathFileAccess, name);
  if (!exists || !S_ISREG(old.st_mode)) return std::nullopt;
  if ((old.st_mode & 0222) == 0) fail(errc::kWriteProtected, name);
  return old.st_mode & 07777;
}

}  // namespace

std::filesystem::path DiskDrive::writeTemporary(const std::filesystem::path& dir,
                                                const std::vector<std::uint8_t>& bytes,
                                                std::string_view name,
                                                std::optional<unsigned> mode) {
  TemporaryFile temp;
  FileDescriptor fd(createTemporary(dir, temp, name));
  const std::size_t half = bytes.size() / 2;
  writeAll(fd.get(), bytes.data(), half, name);
  failIfFaulted(DriveFault::When::Write);  // leaves a partial temporary, as a full disk would
  writeAll(fd.get(), bytes.data() + half, bytes.size() - half, name);
  if (mode) ::fchmod(fd.get(), static_cast<mode_t>(*mode));
  shareLikeFolder(fd.get(), dir);
  if (::fsync(fd.get()) != 0) fail(writeErrorFromErrno(errno), name);
  if (fd.close() != 0) fail(writeErrorFromErrno(errno), name);
  temp.kept = true;
  return temp.path;
}

void DiskDrive::writeFile(std::string_view name, const std::vector<std::uint8_t>& bytes) {
  naming(name, [&] {
    const std::filesystem::path target = hostPath(name);
    const std::filesystem::path& dir = folder(current_);
    TemporaryFile temp{writeTemporary(dir, bytes, name, replacedMode(target, name))};
    failIfFaulted(DriveFault::When::Rename);
    if (::rename(temp.path.c_str(), target.c_str()) == 0) {
      temp.kept = true;
    } else if (errno != EPERM || !overwriteInPlace(target, bytes)) {
      // EPERM: a sticky folder, and the file another user's; only its bytes can change.
      fail(writeErrorFromErrno(errno), name);
    }
    syncFolder(dir);
  });
}

namespace {

// Whether the file holds exactly these bytes; anything unreadable does not.
bool holdsBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (static_cast<std::uintmax_t>(st.st_size) != bytes.size()) return false;
  std::vector<std::uint8_t> held(bytes.size() + 1);
  std::size_t got = 0;
  while (got < held.size()) {
    const ssize_t n = ::read(fd.get(), held.data() + got, held.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got == bytes.size() && std::equal(bytes.begin(), bytes.end(), held.begin());
}

// The history folder of a data disk, made if missing. Only a real folder
// will do: a link planted there could lead anywhere.
std::filesystem::path historyFolderOf(const std::filesystem::path& dir, std::string_view name) {
  const std::filesystem::path history = dir / kHistoryFolder;
  if (::mkdir(history.c_str(), 0777) == 0) {
    // The class's, as the data disk is; never sticky, so that any pupil's
    // save may remove the oldest drawings.
    const int fd = ::open(history.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      shareLikeFolder(fd, dir);
      ::close(fd);
    }
  } else if (errno != EEXIST) {
    fail(writeErrorFromErrno(errno), name);
  }
  struct stat st {};
  if (::lstat(history.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    fail(errc::kPathFileAccess, kHistoryFolder);  // so that a report can say what is wrong
  }
  return history;
}

// Another copy of the program may put its own drawing in place between two
// of our attempts, which is then kept too; this many, and the save gives up.
constexpr int kMostAttempts = 16;

}  // namespace

// Puts the temporary in the target's place unless a file is there.
RenameOutcome DiskDrive::placeWithoutReplacing(const std::filesystem::path& temp,
                                               const std::filesystem::path& target, bool locked,
                                               std::string_view name) {
  RenameOutcome outcome = renameWithoutReplacing(temp, target, limits_.renameNoReplace, name);
  if (outcome == RenameOutcome::NotOurs) fail(errc::kWriteProtected, name);
  if (outcome != RenameOutcome::Unsupported) return outcome;
  // A new link cannot replace a file either (network shares have them).
  if (::link(temp.c_str(), target.c_str()) == 0) {
    ::unlink(temp.c_str());
    return RenameOutcome::Done;
  }
  if (errno == EEXIST) return RenameOutcome::Taken;
  if (!locked) return RenameOutcome::Unsupported;
  // Every copy of the program takes the lock before this: nothing can
  // come between the look and the rename.
  if (struct stat st{}; ::lstat(target.c_str(), &st) == 0) return RenameOutcome::Taken;
  if (::rename(temp.c_str(), target.c_str()) != 0) fail(writeErrorFromErrno(errno), name);
  return RenameOutcome::Done;
}

namespace {

// The history's entry that is the file at the target itself (a save under
// the lock links the picture it replaces there before it swaps in its own),
// none when there is none.
std::optional<std::filesystem::path> sameFileIn(const std::filesystem::path& history,
                                                const struct stat& file) {
  if (file.st_nlink < 2 || !S_ISREG(file.st_mode)) return std::nullopt;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(history, ec), end; !ec && it != end;
       it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) == 0 && st.st_dev == file.st_dev &&
        st.st_ino == file.st_ino) {
      return it->path();
    }
  }
  return std::nullopt;
}

}  // namespace

// A file already kept in the history is taken out of the way, not kept
// twice: renamed to a fresh hidden name (which replaces nothing), and
// removed once that is seen to be the kept file; anything else is put
// back, or kept if another file came in the meantime.
std::optional<std::filesystem::path> DiskDrive::keptAlready(const std::filesystem::path& target,
                                                            const std::filesystem::path& history,
                                                            const std::string& title, bool locked,
                                                            std::string_view name) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) return std::nullopt;
  const std::optional<std::filesystem::path> kept = sameFileIn(history, st);
  if (!kept) return std::nullopt;
  TemporaryFile aside{target.parent_path() / temporaryName()};
  if (::rename(target.c_str(), aside.path.c_str()) != 0) return std::nullopt;
  struct stat moved {};
  if (::lstat(aside.path.c_str(), &moved) == 0 && moved.st_ino == st.st_ino &&
      moved.st_dev == st.st_dev) {
    return kept;  // the aside name goes with `aside`
  }
  if (renameWithoutReplacing(aside.path, target, limits_.renameNoReplace, name) ==
      RenameOutcome::Done) {
    aside.kept = true;
    return std::nullopt;
  }
  aside.kept = true;
  if (auto into = moveIntoHistory(aside.path, title, locked, name)) return into->kept;
  return std::nullopt;
}

// Moves the file at the target into the history under a name of its own;
// nothing when it went meanwhile (another program moved it). Another
// user's file in a sticky folder (a class's, mode 3770) cannot be moved by
// anyone but its owner: under the lock it is copied instead, and `copied`
// says that it is still in its place.
std::optional<DiskDrive::HistoryMove> DiskDrive::moveIntoHistory(
    const std::filesystem::path& target, const std::string& title, bool locked,
    std::string_view name) {
  const std::filesystem::path& dir = target.parent_path();
  const std::filesystem::path history = historyFolderOf(dir, name);
  struct stat old {};
  if (::lstat(target.c_str(), &old) != 0) return std::nullopt;
  if (auto already = keptAlready(target, history, title, locked, name)) {
    return HistoryMove{*already, false};
  }
  constexpr int kMostCopies = 10'000;
  for (int copy = 1; copy <= kMostCopies; ++copy) {
    const std::filesystem::path kept = history / historyName(title, old.st_mtime, copy);
    RenameOutcome outcome = renameWithoutReplacing(target, kept, limits_.renameNoReplace, name);
    if (outcome == RenameOutcome::Unsupported) {
      // Without a rename that refuses to replace, only the lock keeps
      // another program from putting its drawing there meanwhile.
      if (!locked) fail(errc::kDeviceIoError, name);
      if (struct stat st{}; ::lstat(kept.c_str(), &st) == 0) {
        outcome = RenameOutcome::Taken;
      } else if (::rename(target.c_str(), kept.c_str()) == 0) {
        outcome = RenameOutcome::Done;
      } else if (errno == ENOENT) {
        outcome = RenameOutcome::Vanished;
      } else if (errno == EPERM) {
        outcome = RenameOutcome::NotOurs;
      } else {
        fail(writeErrorFromErrno(errno), name);
      }
    }
    const bool copied = outcome == RenameOutcome::NotOurs;
    if (copied) {
      // Unlocked, another program could write into the file while it is copied.
      if (!locked) fail(errc::kWriteProtected, name);
      outcome = copyWithoutReplacing(target, kept, name);
    }
    switch (outcome) {
      case RenameOutcome::Taken: continue;
      case RenameOutcome::Vanished: return std::nullopt;
      case RenameOutcome::Done:
      case RenameOutcome::Unsupported:
      case RenameOutcome::NotOurs: break;
    }
    moveKeptBeside(target, kept, locked, name);
    syncFolder(history);
    syncFolder(dir);
    pruneHistory(history, std::time(nullptr));
    return HistoryMove{kept, copied};
  }
  fail(errc::kDeviceIoError, name);
}

namespace {

bool sameLettersIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return upper(x) == upper(y); });
}

// The regular file beside `file` named as it is with `ending`, in any
// case ("autosave.mko" for "autosave"); empty when there is none.
std::filesystem::path fileBeside(const std::filesystem::path& file, std::string_view ending) {
  const std::string wanted = file.filename().string() + std::string(ending);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(file.parent_path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code statError;
    if (it->is_symlink(statError) || !it->is_regular_file(statError)) continue;
    if (sameLettersIgnoringCase(it->path().filename().string(), wanted)) return it->path();
  }
  return {};
}

}  // namespace

// The drawing's making-of and PNG copy follow it into the history, so that
// a kept drawing can still be watched being drawn. One that cannot follow
// stays where it is: the drawing itself is already safe.
void DiskDrive::moveKeptBeside(const std::filesystem::path& target,
                               const std::filesystem::path& kept, bool locked,
                               std::string_view name) {
  for (std::string_view ending : kKeptBeside) {
    const std::filesystem::path from = fileBeside(target, ending);
    if (from.empty()) continue;
    const std::filesystem::path to = kept.string() + std::string(ending);
    try {
      const RenameOutcome outcome = renameWithoutReplacing(from, to, limits_.renameNoReplace, name);
      struct stat st {};
      if (outcome == RenameOutcome::Unsupported && locked && ::lstat(to.c_str(), &st) != 0 &&
          ::rename(from.c_str(), to.c_str()) != 0 && errno == EPERM) {
        copyWithoutReplacing(from, to, name);
      }
      // Another user's: copied, and written over by the save that follows.
      if (outcome == RenameOutcome::NotOurs && locked) copyWithoutReplacing(from, to, name);
    } catch (const DiskError&) {
      // left beside the new drawing, where an export says it does not fit
    }
  }
}

// The old way, and the way without the lock: every step a rename that
// cannot replace a file, the file found in the way moved into the history
// with what is beside it, as often as other programs put theirs there.
DiskDrive::KeepingSave DiskDrive::placeWithoutReplacingLoop(const std::filesystem::path& dir,
                                                            const std::string& canonical,
                                                            const std::filesystem::path& temp,
                                                            bool locked,
                                                            const std::vector<std::uint8_t>& bytes,
                                                            std::string_view name) {
  KeepingSave save;
  for (int attempt = 0; attempt < kMostAttempts; ++attempt) {
    if (beforePlacing_) beforePlacing_(attempt);
    // Looked up again each time: another program may have come and gone.
    const std::filesystem::path target =
        dir / findHostName(dir, canonical, name).value_or(canonical);
    const RenameOutcome placed = placeWithoutReplacing(temp, target, locked, name);
    if (placed == RenameOutcome::Done) {
      syncFolder(dir);
      save.saved = target;
      return save;
    }
    if (placed != RenameOutcome::Taken) fail(errc::kDeviceIoError, name);
    replacedMode(target, name);  // a folder or a read-only file now: as at the start
    if (holdsBytes(target, bytes)) {
      ::unlink(temp.c_str());
      save.saved = target;  // the same picture: nothing to keep, nothing to write
      return save;
    }
    if (auto kept = moveIntoHistory(target, canonical, locked, name)) {
      save.kept.push_back({target, kept->kept, {}});
      if (kept->copied) {
        // Kept as a copy, so that the file itself can take the new drawing.
        if (!overwriteInPlace(target, bytes)) fail(writeErrorFromErrno(errno), name);
        ::unlink(temp.c_str());
        save.saved = target;
        return save;
      }
    }
  }
  fail(errc::kDeviceIoError, name);
}

DiskDrive::KeepingSave DiskDrive::writeFileKeepingOld(std::string_view name,
                                                      const std::vector<std::uint8_t>& bytes) {
  PictureFiles files;
  files.picture = bytes;
  return writePicture(name, files);
}

namespace {

// The companion beside the picture at `picture` with the ending: the one
// there in any case, else the name a new one takes.
std::filesystem::path companionOf(const std::filesystem::path& picture, std::string_view ending) {
  std::filesystem::path there = fileBeside(picture, ending);
  return there.empty() ? std::filesystem::path(picture.string() + std::string(ending)) : there;
}

bool isThere(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The file's bytes when it is a regular file that can be read; none else.
std::optional<std::vector<std::uint8_t>> bytesIfReadable(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  try {
    return readHostFile(path, path.filename().string());
  } catch (const DiskError&) {
    return std::nullopt;
  }
}

// Another user's file in a sticky folder (a class's, mode 3770): no one
// but its owner can rename or remove it.
bool stickyAndNotOurs(const std::filesystem::path& file) {
  struct stat st {
  }, folder{};
  return ::lstat(file.c_str(), &st) == 0 && st.st_uid != ::geteuid() &&
         ::stat(file.parent_path().c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0;
}

// A new name for `to` that is `from` as well: a link, or where the disk
// has none, a copy. False when `to` is taken.
bool putInHistory(const std::filesystem::path& from, const std::filesystem::path& to,
                  std::string_view name) {
  // Another user's file in a sticky folder is written over in place, not
  // replaced: a link would show the new drawing, so it is copied.
  if (!stickyAndNotOurs(from)) {
    if (::link(from.c_str(), to.c_str()) == 0) return true;
    if (errno == EEXIST) return false;
  } else if (isThere(to)) {
    return false;
  }
  const std::optional<std::vector<std::uint8_t>> bytes = bytesIfReadable(from);
  if (!bytes) fail(errc::kDeviceIoError, name);
  TemporaryFile temp;
  FileDescriptor fd(createTemporary(to.parent_path(), temp, name));
  shareLikeFolder(fd.get(), to.parent_path());
  writeAll(fd.get(), bytes->data(), bytes->size(), name);
  if (::fsync(fd.get()) != 0 || fd.close() != 0) fail(writeErrorFromErrno(errno), name);
  // Under the lock: nothing can come between the look and the rename.
  if (isThere(to)) return false;
  if (::rename(temp.path.c_str(), to.c_str()) != 0) fail(writeErrorFromErrno(errno), name);
  temp.kept = true;
  return true;
}

// What a companion's temporary is, and where it goes.
struct Companion {
  std::optional<TemporaryFile> temp;  // none: no new one
  std::filesystem::path at;           // the one beside the picture, or its name to be
};

// Puts the new companion in place over the old one; without a new one, an
// old one that went into the history with its picture goes from beside it.
void placeCompanion(Companion& c, bool oldGoes) {
  if (c.temp) {
    if (::rename(c.temp->path.c_str(), c.at.c_str()) == 0) {
      c.temp->kept = true;
    } else if (errno == EPERM) {
      // A sticky folder, and the old one another user's (it is in the
      // history already): only its bytes can change.
      if (const auto bytes = bytesIfReadable(c.temp->path)) overwriteInPlace(c.at, *bytes);
    }
  } else if (oldGoes) {
    ::unlink(c.at.c_str());
  }
}

#if defined(__linux__) && defined(RENAME_EXCHANGE)
constexpr bool kHasExchange = true;
#else
constexpr bool kHasExchange = false;
#endif

// Swaps the two files in one step; false where the file system cannot.
bool exchangeFiles(const std::filesystem::path& a, const std::filesystem::path& b,
                   std::string_view name) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
  // EPERM: a sticky folder and the old file another user's, which cannot be
  // renamed; the way without the swap writes over it in place.
  if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == ENOENT ||
      errno == EPERM) {
    return false;
  }
  fail(writeErrorFromErrno(errno), name);
#else
  (void)a;
  (void)b;
  (void)name;
  return false;
#endif
}

}  // namespace

// The picture at the target and what is beside it, under one new name of
// the history, what is beside it first: an entry is whole once its picture
// is there. Linked, so the files on the disk stay as they are until the
// new ones replace them.
std::filesystem::path DiskDrive::keepInHistory(const std::filesystem::path& target,
                                               const std::string& title, std::string_view name) {
  const std::filesystem::path history = historyFolderOf(target.parent_path(), name);
  struct stat old {};
  if (::lstat(target.c_str(), &old) != 0) fail(errc::kDeviceIoError, name);
  constexpr int kMostCopies = 10'000;
  for (int copy = 1; copy <= kMostCopies; ++copy) {
    const std::filesystem::path kept = history / historyName(title, old.st_mtime, copy);
    if (isThere(kept)) continue;
    for (std::string_view ending : kKeptBeside) {
      const std::filesystem::path to = kept.string() + std::string(ending);
      // Beside no kept picture: what a keeping cut short left, which is
      // still beside its picture on the disk.
      ::unlink(to.c_str());
      const std::filesystem::path beside = fileBeside(target, ending);
      if (!beside.empty()) putInHistory(beside, to, name);
    }
    if (!putInHistory(target, kept, name)) continue;
    syncFolder(history);
    pruneHistory(history, std::time(nullptr));
    return kept;
  }
  fail(errc::kDeviceIoError, name);
}

// The new picture in the old one's place in one step. What comes out is
// the old picture, already kept; anything else another program put there
// meanwhile (one that went on without the lock) is kept too. False where
// the file system cannot swap two files.
bool DiskDrive::placeByExchange(const std::filesystem::path& temp,
                                const std::filesystem::path& target,
                                const std::vector<std::uint8_t>& old, const std::string& canonical,
                                KeepingSave& save, std::string_view name) {
  if (!kHasExchange || !limits_.renameNoReplace || !exchangeFiles(temp, target, name)) return false;
  if (holdsBytes(temp, old)) {
    ::unlink(temp.c_str());
  } else if (auto kept = moveIntoHistory(temp, canonical, true, name)) {
    save.kept.push_back({target, kept->kept, {}});
  }
  syncFolder(target.parent_path());
  return true;
}

DiskDrive::KeepingSave DiskDrive::writePicture(std::string_view name, const PictureFiles& files) {
  return naming(name, [&] {
    const std::string canonical = canonicalName(name);
    const std::filesystem::path& dir = openDisk(name);
    const auto targetNow = [&] {
      return dir / findHostName(dir, canonical, name).value_or(canonical);
    };
    TemporaryFile temp{writeTemporary(dir, files.picture, name, replacedMode(targetNow(), name))};
    // Written before the lock is taken, as the picture is: the lock is
    // held for renames alone.
    const auto written = [&](const std::vector<std::uint8_t>& bytes) {
      Companion c;
      try {
        if (!bytes.empty()) c.temp.emplace(writeTemporary(dir, bytes, name, std::nullopt));
      } catch (const DiskError&) {
        // a disk too full for it loses only the companion
      }
      return c;
    };
    Companion makingOf = written(files.makingOf);
    Companion copy = written(files.copy.value_or(std::vector<std::uint8_t>{}));
    failIfFaulted(DriveFault::When::Rename);
    const DataDiskLock lock(dir, lockWait_);
    const bool canSwap = lock.held() && limits_.renameNoReplace && kHasExchange;
    if (canSwap && beforePlacing_) beforePlacing_(0);
    const std::filesystem::path target = targetNow();
    replacedMode(target, name);
    const bool there = isThere(target);
    const std::optional<std::vector<std::uint8_t>> old = bytesIfReadable(target);
    makingOf.at = companionOf(target, kKeptBeside[0]);
    copy.at = companionOf(target, kKeptBeside[1]);
    std::string unreadable;
    if (files.unreadableMakingOf && isThere(makingOf.at)) {
      const auto bytes = bytesIfReadable(makingOf.at);
      unreadable = bytes ? files.unreadableMakingOf(*bytes).value_or("") : "it cannot be read";
    }
    const bool same = old && *old == files.picture;
    KeepingSave save;
    save.saved = target;
    // Under the lock, on a disk that can swap two files, the picture never
    // leaves its name: a save cut short at any step leaves the old picture
    // or the new one there, with what was beside it in the history already.
    const bool asOne = canSwap && target.filename() == canonical && (!there || old);
    if (!asOne) {
      if (!same || unreadable.empty()) {
        save =
            placeWithoutReplacingLoop(dir, canonical, temp.path, lock.held(), files.picture, name);
        temp.kept = true;
        makingOf.at = companionOf(save.saved, kKeptBeside[0]);
        copy.at = companionOf(save.saved, kKeptBeside[1]);
        // One this version cannot read stays, unless it went with its picture.
        if (unreadable.empty() || !isThere(makingOf.at)) placeCompanion(makingOf, false);
      }
      if (files.copy) placeCompanion(copy, false);
      if (files.removeCopy) ::unlink(copy.at.c_str());
      syncFolder(dir);
      return save;
    }
    const bool keep = old && (!same || !unreadable.empty());
    if (keep) save.kept.push_back({target, keepInHistory(target, canonical, name), unreadable});
    if (beforePlacing_) beforePlacing_(1);
    const bool makingOfFirst = old && !same && files.passesThrough && files.passesThrough(*old);
    // One this version cannot read beside no picture stays where it is.
    if (!keep && !unreadable.empty()) makingOf.temp.reset();
    if (makingOfFirst) placeCompanion(makingOf, keep);
    if (!same) {
      const bool placed =
          old ? placeByExchange(temp.path, target, *old, canonical, save, name)
              : placeWithoutReplacing(temp.path, target, true, name) == RenameOutcome::Done;
      if (placed) {
        temp.kept = true;
      } else if (keep && stickyAndNotOurs(target)) {
        // Kept in the history already; only its bytes can change.
        if (!overwriteInPlace(target, files.picture)) fail(writeErrorFromErrno(errno), name);
      } else {
        KeepingSave looped =
            placeWithoutReplacingLoop(dir, canonical, temp.path, true, files.picture, name);
        temp.kept = true;
        save.saved = looped.saved;
        save.kept.insert(save.kept.end(), looped.kept.begin(), looped.kept.end());
      }
    }
    if (!makingOfFirst) placeCompanion(makingOf, keep);
    placeCompanion(copy, keep || files.removeCopy);
    syncFolder(dir);
    return save;
  });
}

namespace {

// Writes the bytes whole into a file made new (never one that was there),
// or leaves nothing: the partial file is removed.
void writeNewFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes,
                  std::string_view name) {
  FileDescriptor fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0)
    fail(errno == EEXIST ? errc::kPathFileAccess : writeErrorFromErrno(errno), name);
  TemporaryFile partial{path};
  writeAll(fd.get(), bytes.data(), bytes.size(), name);
  if (::fsync(fd.get()) != 0) fail(writeErrorFromErrno(errno), name);
  if (fd.close() != 0) fail(writeErrorFromErrno(errno), name);
  partial.kept = true;
}

// The first free "STEM-N" in the folder, written there.
std::filesystem::path writeNumbered(const std::filesystem::path& folder, std::string_view stem,
                                    const std::vector<std::uint8_t>& bytes) {
  constexpr int kMostRescues = 100'000;
  for (int n = 1; n <= kMostRescues; ++n) {
    const std::filesystem::path path = folder / (std::string(stem) + "-" + std::to_string(n));
    try {
      writeNewFile(path, bytes, stem);
      syncFolder(folder);
      return path;
    } catch (const DiskError& e) {
      if (e.code != errc::kPathFileAccess) throw;  // only a name taken: try the next
    }
  }
  fail(errc::kDiskFull, stem);
}

std::filesystem::path freshPrivateTempFolder(std::string_view stem) {
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec) fail(errc::kDiskNotReady, stem);
  std::string pattern = (temp / "crayonwhirligig-rescue-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) fail(writeErrorFromErrno(errno), stem);
  return pattern;
}

}  // namespace

std::filesystem::path DiskDrive::rescue(std::string_view stem,
                                        const std::vector<std::uint8_t>& bytes) {
  DiskError last{errc::kDiskNotReady, std::string(stem)};
  const auto attempt = [&](const std::function<std::filesystem::path()>& folder)
      -> std::optional<std::filesystem::path> {
    try {
      failIfFaulted(DriveFault::When::Rescue);
      return writeNumbered(folder(), stem, bytes);
    } catch (DiskError& e) {
      if (e.name.empty()) e.name = std::string(stem);
      last = e;
      return std::nullopt;
    }
  };
  for (const std::filesystem::path& folder : rescueFolders_) {
    const auto kept = attempt([&] {
      std::error_code ec;
      // A folder made here is private, as state folders are meant to be;
      // one that was there keeps its mode.
      if (std::filesystem::create_directories(folder, ec)) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
      }
      if (ec) fail(diskErrorFromErrno(ec.value()), stem);
      if (!std::filesystem::is_directory(folder, ec)) fail(errc::kPathFileAccess, stem);
      return folder;
    });
    if (kept) return *kept;
  }
  if (const auto kept = attempt([&] { return freshPrivateTempFolder(stem); })) return *kept;
  throw last;
}

std::vector<std::filesystem::path> rescueFoldersOf(
    const std::function<std::optional<std::string>(const char*)>& env) {
  const auto variable = [&](const char* name) -> std::optional<std::filesystem::path> {
    auto value = env(name);
    if (!value || value->empty()) return std::nullopt;
    return std::filesystem::path(*value);
  };
  std::vector<std::filesystem::path> folders;
  // The base-directory rules ignore a relative XDG_STATE_HOME.
  if (const auto state = variable("XDG_STATE_HOME"); state && state->is_absolute()) {
    folders.push_back(*state / "crayonwhirligig");
  }
  if (const auto home = variable("HOME")) {
    const std::filesystem::path folder = *home / ".local" / "state" / "crayonwhirligig";
    if (folders.empty() || folders.front() != folder) folders.push_back(folder);
  }
  return folders;
}

std::vector<std::string> DiskDrive::list(std::string_view pattern) {
  return naming(pattern, [&] {
    splitName(pattern, true);  // a bad pattern is refused before the disk is read
    failIfFaulted(DriveFault::When::List);
    const std::filesystem::path& dir = openDisk(pattern);
    std::vector<NameParts> found;
    for (const HostEntry& e : scanFolder(dir, pattern)) {
      if (matchesPattern(pattern, e.canonical)) found.push_back(splitName(e.canonical, false));
    }
    const auto key = [](const NameParts& n) { return std::tie(n.base, n.extension); };
    std::sort(found.begin(), found.end(),
              [&](const NameParts& a, const NameParts& b) { return key(a) < key(b); });
    std::vector<std::string> names;
    for (const NameParts& n : found) {
      std::string joined = joinName(n);
      if (names.empty() || names.back() != joined) names.push_back(std::move(joined));
    }
    return names;
  });
}

}  // namespace cw
