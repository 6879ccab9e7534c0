// A preloaded library for tests: it records the calls that decide whether a
// written file survives a power cut (open, write, fsync, fdatasync, close and
// the calls that give a file its name) in the file that CW_FILE_CALL_LOG
// names, one call a line, and then makes the real call. Only calls on paths
// under CW_FILE_CALL_UNDER, and on the descriptors opened there, are
// recorded:
//
//   open FD PATH FLAGS      (FLAGS in octal; also for openat and creat)
//   write FD COUNT          (write, pwrite, writev: the bytes written)
//   fsync FD / fdatasync FD / close FD
//   name FROM TO            (rename, renameat, renameat2, link, linkat)
//
// Paths are made absolute (against the working folder, or a descriptor's
// path for the *at calls); a link from a descriptor (AT_EMPTY_PATH, or
// /proc/self/fd/N) names its source fd:N.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace {

constexpr int kMostDescriptors = 4096;

std::mutex lock;
std::string paths[kMostDescriptors];  // the watched descriptors' paths

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

const char* under() {
  static const char* prefix = std::getenv("CW_FILE_CALL_UNDER");
  return prefix;
}

std::string absolute(int dirFd, const char* path) {
  if (path == nullptr) return {};
  if (path[0] == '/') return path;
  std::string base;
  if (dirFd != AT_FDCWD && dirFd >= 0 && dirFd < kMostDescriptors && !paths[dirFd].empty()) {
    base = paths[dirFd];
  } else {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) return path;
    base = cwd;
  }
  return path[0] == '\0' ? base : base + "/" + path;
}

bool watched(const std::string& path) {
  const char* prefix = under();
  return prefix != nullptr && path.compare(0, std::strlen(prefix), prefix) == 0;
}

bool watchedFd(int fd) { return fd >= 0 && fd < kMostDescriptors && !paths[fd].empty(); }

void record(const std::string& line) {
  static const char* file = std::getenv("CW_FILE_CALL_LOG");
  if (file == nullptr) return;
  static auto realOpen = real<int (*)(const char*, int, ...)>("open");
  static auto realWrite = real<ssize_t (*)(int, const void*, size_t)>("write");
  static auto realClose = real<int (*)(int)>("close");
  const int saved = errno;
  const int fd = realOpen(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    const std::string text = line + "\n";
    (void)realWrite(fd, text.data(), text.size());
    realClose(fd);
  }
  errno = saved;
}

void opened(int fd, const std::string& path, int flags) {
  if (fd < 0 || fd >= kMostDescriptors || !watched(path)) return;
  std::lock_guard<std::mutex> hold(lock);
  paths[fd] = path;
  char octal[16];
  std::snprintf(octal, sizeof octal, "%o", static_cast<unsigned>(flags));
  record("open " + std::to_string(fd) + " " + path + " " + octal);
}

void onFd(const char* call, int fd, long count = -1) {
  std::lock_guard<std::mutex> hold(lock);
  if (!watchedFd(fd)) return;
  std::string line = std::string(call) + " " + std::to_string(fd);
  if (count >= 0) line += " " + std::to_string(count);
  record(line);
  if (std::strcmp(call, "close") == 0) paths[fd].clear();
}

// A file without a name yet (O_TMPFILE) is named from its descriptor.
std::string byDescriptor(int fd) { return "fd:" + std::to_string(fd); }

std::string linkSource(int dirFd, const char* path, int flags) {
  if ((flags & AT_EMPTY_PATH) != 0 && path != nullptr && path[0] == '\0') {
    return byDescriptor(dirFd);
  }
  constexpr std::string_view kProcFd = "/proc/self/fd/";
  if (path != nullptr && std::string_view(path).substr(0, kProcFd.size()) == kProcFd) {
    return byDescriptor(std::atoi(path + kProcFd.size()));
  }
  return absolute(dirFd, path);
}

void named(int result, const std::string& from, const std::string& to) {
  if (result != 0 || !(watched(from) || watched(to))) return;
  std::lock_guard<std::mutex> hold(lock);
  record("name " + from + " " + to);
}

int modeOf(int flags, va_list args) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, int) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int mode = modeOf(flags, args);
  va_end(args);
  const int fd = real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
  opened(fd, absolute(AT_FDCWD, path), flags);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int mode = modeOf(flags, args);
  va_end(args);
  const int fd = real<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
  opened(fd, absolute(AT_FDCWD, path), flags);
  return fd;
}

int openat(int dirFd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int mode = modeOf(flags, args);
  va_end(args);
  const int fd = real<int (*)(int, const char*, int, ...)>("openat")(dirFd, path, flags, mode);
  opened(fd, absolute(dirFd, path), flags);
  return fd;
}

int openat64(int dirFd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int mode = modeOf(flags, args);
  va_end(args);
  const int fd = real<int (*)(int, const char*, int, ...)>("openat64")(dirFd, path, flags, mode);
  opened(fd, absolute(dirFd, path), flags);
  return fd;
}

int creat(const char* path, mode_t mode) { return open(path, O_WRONLY | O_CREAT | O_TRUNC, mode); }

ssize_t write(int fd, const void* data, size_t count) {
  const ssize_t put = real<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, count);
  if (put > 0) onFd("write", fd, put);
  return put;
}

ssize_t pwrite(int fd, const void* data, size_t count, off_t offset) {
  const ssize_t put =
      real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite")(fd, data, count, offset);
  if (put > 0) onFd("write", fd, put);
  return put;
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
  const ssize_t put = real<ssize_t (*)(int, const struct iovec*, int)>("writev")(fd, parts, count);
  if (put > 0) onFd("write", fd, put);
  return put;
}

int fsync(int fd) {
  const int result = real<int (*)(int)>("fsync")(fd);
  if (result == 0) onFd("fsync", fd);
  return result;
}

int fdatasync(int fd) {
  const int result = real<int (*)(int)>("fdatasync")(fd);
  if (result == 0) onFd("fdatasync", fd);
  return result;
}

int close(int fd) {
  onFd("close", fd);
  return real<int (*)(int)>("close")(fd);
}

int rename(const char* from, const char* to) {
  const int result = real<int (*)(const char*, const char*)>("rename")(from, to);
  named(result, absolute(AT_FDCWD, from), absolute(AT_FDCWD, to));
  return result;
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  const int result =
      real<int (*)(int, const char*, int, const char*)>("renameat")(fromDir, from, toDir, to);
  named(result, absolute(fromDir, from), absolute(toDir, to));
  return result;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  const int result = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(
      fromDir, from, toDir, to, flags);
  named(result, absolute(fromDir, from), absolute(toDir, to));
  return result;
}

int link(const char* from, const char* to) {
  const int result = real<int (*)(const char*, const char*)>("link")(from, to);
  named(result, linkSource(AT_FDCWD, from, 0), absolute(AT_FDCWD, to));
  return result;
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  const int result = real<int (*)(int, const char*, int, const char*, int)>("linkat")(
      fromDir, from, toDir, to, flags);
  named(result, linkSource(fromDir, from, flags), absolute(toDir, to));
  return result;
}

}  // extern "C"
