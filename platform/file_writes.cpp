#include "platform/file_writes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>   // renameat2
#include <cstdlib>  // mkdtemp
#include <fstream>
#include <string>

namespace cw {

bool writeWhole(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(put));
  }
  return true;
}

void syncFolder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

namespace {

// The process's umask, read where the system tells it (setting it to read
// it would touch files another thread makes meanwhile); else the usual.
[[maybe_unused]] mode_t currentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Umask:"))
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 022;
}

}  // namespace

void shareLikeFolder(int fd, const std::filesystem::path& folder) {
  struct stat parent {
  }, made{};
  if (::stat(folder.empty() ? "." : folder.c_str(), &parent) != 0 || ::fstat(fd, &made) != 0) {
    return;
  }
  if (made.st_gid != parent.st_gid && ::fchown(fd, static_cast<uid_t>(-1), parent.st_gid) != 0) {
    return;  // not one of that group: its bits would be given to our own
  }
  const mode_t before = made.st_mode & 07777;
  const mode_t ownersAsGroup = (before & S_IRWXU) >> 3;
  mode_t after = before | (ownersAsGroup & parent.st_mode & S_IRWXG);
  if (S_ISDIR(made.st_mode)) after |= parent.st_mode & S_ISGID;
  // A change of group drops the set-group-id bit; asked again, as it was.
  if (after != before || made.st_gid != parent.st_gid) ::fchmod(fd, after);
}

namespace {

// A new hidden name beside `path`, for what is made and shared there
// before it takes its own name.
[[maybe_unused]] std::string hiddenPatternBeside(const std::filesystem::path& path) {
  return (path.parent_path() / (".cw-new-" + path.filename().string() + "-XXXXXX")).string();
}

// Shares the folder made at `made` like the folder it is in.
void shareMadeFolder(const std::filesystem::path& made, const std::filesystem::path& in) {
  const int fd = ::open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  shareLikeFolder(fd, in);
  ::close(fd);
}

bool isFolder(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// One folder, made and shared before it has its name, so that another
// pupil never finds it with the umask's permissions; true when it is a
// folder after. Where a rename cannot refuse to replace, made in place.
bool makeSharedFolder(const std::filesystem::path& folder) {
  if (isFolder(folder)) return true;
#if defined(__linux__) && defined(RENAME_NOREPLACE)
  std::string pattern = hiddenPatternBeside(folder);
  if (::mkdtemp(pattern.data()) != nullptr) {
    ::chmod(pattern.c_str(), 0777 & ~currentUmask());
    shareMadeFolder(pattern, folder.parent_path());
    if (::renameat2(AT_FDCWD, pattern.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) == 0) {
      return true;
    }
    const int error = errno;
    ::rmdir(pattern.c_str());
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) {
      if (isFolder(folder)) return true;
      errno = error == EEXIST ? ENOTDIR : error;
      return false;
    }
  }
#endif
  if (::mkdir(folder.c_str(), 0777) == 0) {
    shareMadeFolder(folder, folder.parent_path());
    return true;
  }
  const int error = errno;
  if (isFolder(folder)) return true;
  errno = error == EEXIST ? ENOTDIR : error;
  return false;
}

}  // namespace

std::error_code makeSharedFolders(const std::filesystem::path& folder) {
  const std::filesystem::path whole = folder.lexically_normal();
  std::filesystem::path made;
  for (const std::filesystem::path& part : whole) {
    made /= part;
    if (part.empty() || part == "/" || part == "." || part == "..") continue;
    if (!makeSharedFolder(made)) return {errno, std::generic_category()};
  }
  return {};
}

bool overwriteInPlace(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  // O_NONBLOCK: a FIFO planted under the name does not hang the open.
  const int fd = ::open(file.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool done = ::fstat(fd, &st) == 0;
  if (done && !S_ISREG(st.st_mode)) {
    errno = EISDIR;
    done = false;
  }
  done = done && writeWhole(fd, bytes) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
         ::fsync(fd) == 0;
  const int error = errno;
  if (::close(fd) != 0 && done) return false;
  errno = error;
  return done;
}

bool lockWholeFile(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
  if (errno != EINVAL) return false;
#endif
  return ::fcntl(fd, F_SETLK, &lock) == 0;
}

}  // namespace cw
