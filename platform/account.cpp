/*
 * Looks up the running account's home folder and login name from two sources, the environment
 * through the caller's env and the password database, and gives nothing when no usable value turns
 * up. The order differs: the home folder tries the environment first, the login name the database
 * first.
 */
#include "platform/account.hpp"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace cw {
namespace {

bool isFolder(const std::filesystem::path& path) {
  std::error_code ec;
  // With ec, a path that cannot be examined gives false instead of throwing.
  return std::filesystem::is_directory(path, ec);
}

// The account's own entry; getpwuid_r, so that no other caller's lookup
// changes it meanwhile.
template <typename Take>
auto fromPasswordDatabase(Take take) -> std::optional<std::string> {
#ifdef __EMSCRIPTEN__
  (void)take;  // a browser's page has no accounts
  return std::nullopt;
#else
  std::vector<char> buffer(16 * 1024);
  passwd entry{};
  passwd* found = nullptr;
  // A user id without an entry returns 0 but leaves found null, so both are tested.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr) {
    return std::nullopt;
  }
  const char* value = take(*found);
  if (value == nullptr || *value == '\0') return std::nullopt;
  // The text lies in buffer, which ends with this call, so it is copied out.
  return std::string(value);
#endif
}

}  // namespace

std::optional<std::filesystem::path> homeFolder(
    const std::function<std::optional<std::string>(const char*)>& env) {
  if (auto home = env("HOME"); home && !home->empty() && isFolder(*home)) return *home;
  auto own = fromPasswordDatabase([](const passwd& p) { return p.pw_dir; });
  if (own && isFolder(*own)) return std::filesystem::path(*own);
  return std::nullopt;
}

std::optional<std::string> accountName(
    const std::function<std::optional<std::string>(const char*)>& env) {
  auto name = fromPasswordDatabase([](const passwd& p) { return p.pw_name; });
  if (!name) name = env("USER");
  // Tests names from either source: "a/b" is refused, not shortened.
  if (!name || name->empty() || *name == "." || *name == ".." ||
      name->find('/') != std::string::npos) {
    return std::nullopt;
  }
  return name;
}

}  // namespace cw
