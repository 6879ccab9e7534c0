#include "platform/history.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>   // renameat2
#include <cstdlib>  // mkostemp
#include <random>
#include <thread>
#include <tuple>

#include "platform/catalogue.hpp"
#include "platform/drive.hpp"
#include "platform/errors.hpp"
#include "platform/file_writes.hpp"

namespace cw {
namespace {

struct HistoryEntry {
  std::string name;
  std::string stamp;  // "20261217150405": sorts as the time does
  int copy = 1;
  std::time_t made = 0;
};

bool digitsAt(std::string_view s, std::size_t at, std::size_t count) {
  if (at + count > s.size()) return false;
  return std::all_of(s.begin() + static_cast<std::ptrdiff_t>(at),
                     s.begin() + static_cast<std::ptrdiff_t>(at + count),
                     [](char c) { return c >= '0' && c <= '9'; });
}

int numberAt(std::string_view s, std::size_t at, std::size_t count) {
  int n = 0;
  for (std::size_t i = at; i < at + count; ++i) n = n * 10 + (s[i] - '0');
  return n;
}

// "YYYY-MM-DD-HHMMSS" at the end of `head`, after a title of 1 to 12
// characters and a '-'.
std::optional<HistoryEntry> stampedName(std::string_view head) {
  constexpr std::size_t kStamp = 17;  // YYYY-MM-DD-HHMMSS
  constexpr std::size_t kLongestTitle = 12;
  if (head.size() < kStamp + 2 || head.size() > kStamp + 1 + kLongestTitle) return std::nullopt;
  const std::size_t at = head.size() - kStamp;
  const std::string_view title = head.substr(0, at - 1);
  if (head[at - 1] != '-' || title.find('/') != std::string_view::npos) return std::nullopt;
  if (!digitsAt(head, at, 4) || head[at + 4] != '-' || !digitsAt(head, at + 5, 2) ||
      head[at + 7] != '-' || !digitsAt(head, at + 8, 2) || head[at + 10] != '-' ||
      !digitsAt(head, at + 11, 6)) {
    return std::nullopt;
  }
  std::tm tm{};
  tm.tm_year = numberAt(head, at, 4) - 1900;
  tm.tm_mon = numberAt(head, at + 5, 2) - 1;
  tm.tm_mday = numberAt(head, at + 8, 2);
  tm.tm_hour = numberAt(head, at + 11, 2);
  tm.tm_min = numberAt(head, at + 13, 2);
  tm.tm_sec = numberAt(head, at + 15, 2);
  tm.tm_isdst = -1;
  HistoryEntry e;
  for (char c : head.substr(at)) {
    if (c != '-') e.stamp.push_back(c);
  }
  e.made = std::mktime(&tm);
  return e;
}

// TITLE-YYYY-MM-DD-HHMMSS, then -N (2 and up) for a later copy of the same
// second.
std::optional<HistoryEntry> parseHistoryName(const std::string& name) {
  std::optional<HistoryEntry> e = stampedName(name);
  if (!e) {
    const std::size_t dash = name.rfind('-');
    if (dash == std::string::npos) return std::nullopt;
    const std::size_t digits = name.size() - dash - 1;
    if (digits < 1 || digits > 6 || !digitsAt(name, dash + 1, digits) || name[dash + 1] == '0') {
      return std::nullopt;
    }
    const int copy = numberAt(name, dash + 1, digits);
    if (copy < 2) return std::nullopt;
    e = stampedName(std::string_view(name).substr(0, dash));
    if (!e) return std::nullopt;
    e->copy = copy;
  }
  e->name = name;
  return e;
}

bool isPlainFile(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isPlainFolder(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The regular files of the folder whose names are of historyName's form.
std::vector<HistoryEntry> historyEntries(const std::filesystem::path& folder) {
  std::vector<HistoryEntry> entries;
  if (!isPlainFolder(folder)) return entries;
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (!isPlainFile(it->path())) continue;
    if (auto e = parseHistoryName(it->path().filename().string())) entries.push_back(*e);
  }
  return entries;
}

bool newerFirst(const HistoryEntry& a, const HistoryEntry& b) {
  return std::tie(a.stamp, a.copy, a.name) > std::tie(b.stamp, b.copy, b.name);
}

constexpr std::string_view kLockName = ".cw-autosave-lock";

bool sameFile(int fd, const std::filesystem::path& path) {
  struct stat open {
  }, named{};
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

constexpr int kTryAgain = -2;

// The lock file, opened for writing: the one there (left by a program that
// ended, perhaps another pupil's), else a new one shared like its folder,
// so that every pupil of a class can take it. A new one is made under a
// name of its own and linked into place, so that no pupil ever finds it
// with the umask's permissions; where links cannot be made, in place. An
// existing file is opened without O_CREAT, which the system refuses for
// another user's file in a sticky folder where it protects regular files.
// kTryAgain when one came or went meanwhile.
int openLockFile(const std::filesystem::path& path) {
  // O_NONBLOCK: a FIFO planted under the name does not hang the open.
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(path.c_str(), kFlags);
  if (fd >= 0 || errno != ENOENT) return fd;
  std::string made = (path.parent_path() / ".cw-new-lock-XXXXXX").string();
  fd = ::mkostemp(made.data(), O_CLOEXEC);
  if (fd >= 0) {
    shareLikeFolder(fd, path.parent_path());
    const bool linked = ::link(made.c_str(), path.c_str()) == 0;
    const int error = errno;
    ::unlink(made.c_str());
    if (linked) return fd;
    ::close(fd);
    if (error == EEXIST) return kTryAgain;
  }
  fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return errno == EEXIST ? kTryAgain : -1;
  shareLikeFolder(fd, path.parent_path());
  return fd;
}

}  // namespace

std::string historyName(std::string_view title, std::time_t made, int copy) {
  std::tm tm{};
  ::localtime_r(&made, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", &tm);
  std::string name = std::string(title) + "-" + stamp;
  if (copy > 1) name += "-" + std::to_string(copy);
  return name;
}

std::vector<std::string> historyNamesToRemove(const std::vector<std::string>& names,
                                              std::time_t now) {
  std::vector<HistoryEntry> entries;
  for (const std::string& name : names) {
    if (auto e = parseHistoryName(name)) entries.push_back(*e);
  }
  std::sort(entries.begin(), entries.end(), newerFirst);
  const std::time_t recent = now - std::time_t{kHistoryDays} * 24 * 60 * 60;
  std::vector<std::string> remove;
  for (std::size_t i = kHistoryKept; i < entries.size(); ++i) {
    if (entries[i].made < recent) remove.push_back(entries[i].name);
  }
  return remove;
}

std::vector<std::filesystem::path> historyFiles(const std::filesystem::path& dataDisk) {
  const std::filesystem::path folder = dataDisk / kHistoryFolder;
  std::vector<HistoryEntry> entries = historyEntries(folder);
  std::sort(entries.begin(), entries.end(), newerFirst);
  std::vector<std::filesystem::path> files;
  for (auto e = entries.rbegin(); e != entries.rend(); ++e) files.push_back(folder / e->name);
  return files;
}

std::string historyFolderProblem(const std::filesystem::path& dataDisk) {
  struct stat st {};
  if (::lstat((dataDisk / kHistoryFolder).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return "";
  // TRANSLATORS: at most 76 columns, wrapped onto two report lines of 38.
  if (S_ISLNK(st.st_mode)) return N_("the history folder .history is a link");
  // TRANSLATORS: at most 76 columns, wrapped onto two report lines of 38.
  if (S_ISREG(st.st_mode)) return N_("the history folder .history is a file");
  // TRANSLATORS: at most 76 columns, wrapped onto two report lines of 38.
  return N_("the history folder .history is not a folder");
}

void pruneHistory(const std::filesystem::path& historyFolder, std::time_t now) {
  std::vector<std::string> names;
  for (const HistoryEntry& e : historyEntries(historyFolder)) names.push_back(e.name);
  for (const std::string& name : historyNamesToRemove(names, now)) {
    ::unlink((historyFolder / name).c_str());
    for (std::string_view ending : kKeptBeside) {
      ::unlink((historyFolder / (name + std::string(ending))).c_str());
    }
  }
}

DataDiskLock::DataDiskLock(const std::filesystem::path& folder, std::chrono::milliseconds wait)
    : path_(folder / kLockName) {
  const auto until = std::chrono::steady_clock::now() + wait;
  std::minstd_rand jitter(static_cast<unsigned>(::getpid()));
  for (;;) {
    const int fd = openLockFile(path_);
    if (fd == kTryAgain) continue;
    if (fd < 0) return;  // a read-only disk: the save itself will say so
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return;
    }
    if (lockWholeFile(fd)) {
      // The holder before us removes the file as it lets go: a lock on a
      // file that no longer has the name guards nothing.
      if (sameFile(fd, path_)) {
        fd_ = fd;
        return;
      }
      ::close(fd);
      continue;
    }
    const int error = errno;
    ::close(fd);
    if (error != EACCES && error != EAGAIN) return;  // no locks on this file system
    if (std::chrono::steady_clock::now() >= until) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + jitter() % 8));
  }
}

DataDiskLock::~DataDiskLock() {
  if (fd_ < 0) return;
  ::unlink(path_.c_str());  // while still held, so that no one waits on a file without a name
  ::close(fd_);
}

RenameOutcome renameWithoutReplacing(const std::filesystem::path& from,
                                     const std::filesystem::path& to, bool mayUse,
                                     std::string_view name) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  if (mayUse) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      return RenameOutcome::Done;
    }
    const int error = errno;
    switch (error) {
      case EEXIST: return RenameOutcome::Taken;
      case EPERM: return RenameOutcome::NotOurs;
      case EINVAL:
      case ENOSYS:
      case EOPNOTSUPP: return RenameOutcome::Unsupported;
      case ENOENT:
        if (struct stat st{}; ::lstat(from.c_str(), &st) != 0) return RenameOutcome::Vanished;
        throw DiskError{errc::kDiskNotReady, std::string(name)};
      default: throw DiskError{diskErrorFromErrno(error), std::string(name)};
    }
  }
#else
  (void)from;
  (void)to;
  (void)mayUse;
  (void)name;
#endif
  return RenameOutcome::Unsupported;
}

RenameOutcome copyWithoutReplacing(const std::filesystem::path& from,
                                   const std::filesystem::path& to, std::string_view name) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = readHistoryFile(from);
  } catch (const DiskError& e) {
    if (struct stat st{}; ::lstat(from.c_str(), &st) != 0) return RenameOutcome::Vanished;
    throw DiskError{e.code, std::string(name)};
  }
  struct stat old {};
  if (::lstat(from.c_str(), &old) != 0) return RenameOutcome::Vanished;
  const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0 && errno == EEXIST) return RenameOutcome::Taken;
  if (fd < 0) throw DiskError{diskErrorFromErrno(errno), std::string(name)};
  shareLikeFolder(fd, to.parent_path());
  const timespec times[2] = {old.st_atim, old.st_mtim};
  const bool written = writeWhole(fd, bytes) && ::futimens(fd, times) == 0 && ::fsync(fd) == 0;
  const int error = errno;
  if (::close(fd) != 0 || !written) {
    ::unlink(to.c_str());
    throw DiskError{diskErrorFromErrno(written ? errno : error), std::string(name)};
  }
  return RenameOutcome::Done;
}

}  // namespace cw
