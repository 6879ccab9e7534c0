/*
 * Maps a data disk's path to a lock file name, opens that file and holds an exclusive flock on it
 * through the descriptor in fd_. The caller gets a folder from runLockFolder and passes it to
 * take; the lock then lasts until the RunLock is destroyed or a later take succeeds. The file is
 * never deleted, since only the lock on it counts.
 */
#include "platform/run_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace fs = std::filesystem;

namespace cw {
namespace {

// The lock file's name from the data disk's full path: one lock a disk,
// whatever the path's characters.
std::string lockName(const fs::path& dataDisk) {
  std::error_code error;
  // Resolves links and dots even when the tail of the path does not exist, so that two spellings
  // of one disk give one name. On failure the path is hashed as given.
  fs::path full = fs::weakly_canonical(fs::absolute(dataDisk, error), error);
  if (full.empty()) full = dataDisk;
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (const unsigned char c : full.string()) hash = (hash ^ c) * 1099511628211ull;
  char name[40];
  std::snprintf(name, sizeof name, "running-%016llx.lock", static_cast<unsigned long long>(hash));
  return name;
}

}  // namespace

RunLock::~RunLock() {
  if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
}

RunLock::Outcome RunLock::take(const fs::path& folder, const fs::path& dataDisk,
                               std::string& problem) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    problem = "cannot make " + folder.string() + ": " + error.message();
    return Outcome::Unavailable;
  }
  const fs::path file = folder / lockName(dataDisk);
  // Not inherited: a printer command the program starts must not keep the
  // lock after the program has gone.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    problem = "cannot open " + file.string() + ": " + std::strerror(errno);
    return Outcome::Unavailable;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Saved first, because close may change errno.
    const int why = errno;
    ::close(fd);
    if (why == EWOULDBLOCK) return Outcome::Held;
    problem = "cannot lock " + file.string() + ": " + std::strerror(why);
    return Outcome::Unavailable;
  }
  // The earlier lock goes only once the new one is held, so a failed take leaves it in place.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  return Outcome::Taken;
}

std::optional<fs::path> runLockFolder(
    const std::function<std::optional<std::string>(const char*)>& env) {
  const auto absolute = [&](const char* name) -> std::optional<fs::path> {
    const auto value = env(name);
    // An empty or relative value counts as unset, and the next variable is tried.
    if (!value || !fs::path(*value).is_absolute()) return std::nullopt;
    return fs::path(*value);
  };
  if (const auto runtime = absolute("XDG_RUNTIME_DIR")) return *runtime / "crayonwhirligig";
  if (const auto state = absolute("XDG_STATE_HOME")) return *state / "crayonwhirligig";
  if (const auto home = absolute("HOME")) return *home / ".local" / "state" / "crayonwhirligig";
  return std::nullopt;
}

}  // namespace cw
