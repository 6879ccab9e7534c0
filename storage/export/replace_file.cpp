#include "storage/export/replace_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "platform/file_writes.hpp"

namespace cw {
namespace {

std::string errnoText(int error) { return std::strerror(error); }

// A hidden name no picture can have, different on every try, so that
// nothing planted in the folder beforehand can be in its place.
std::filesystem::path temporaryBeside(const std::filesystem::path& path) {
  static std::mt19937 pick{std::random_device{}()};
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = "." + path.stem().string() + "-";
  for (int i = 0; i < 8; ++i) name.push_back(kLetters[pick() % 36]);
  return path.parent_path() / (name + path.extension().string());
}

}  // namespace

std::string replaceFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return "the picture could not be made";
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = temporaryBeside(path);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return errnoText(errno);
  }
  if (fd < 0) return "no free name for a temporary file";
  shareLikeFolder(fd, path.parent_path());
  const bool written = writeWhole(fd, bytes) && ::fsync(fd) == 0;
  const int writeError = errno;
  if (::close(fd) != 0 || !written) {
    const int error = written ? errno : writeError;
    ::unlink(temporary.c_str());
    return errnoText(error);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    int error = errno;
    ::unlink(temporary.c_str());
    // A sticky folder, and the file another user's: only its bytes can change.
    if (error == EPERM && overwriteInPlace(path, bytes)) return "";
    if (error == EPERM) error = errno;
    if (error == EISDIR || error == ENOTEMPTY || error == EEXIST) return "a folder is in its place";
    return errnoText(error);
  }
  syncFolder(path.parent_path());
  return "";
}

}  // namespace cw
