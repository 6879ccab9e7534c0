#pragma once
// Where a parent looks for the child's pictures: the desktop's Pictures
// folder. Its name follows the desktop's language (~/Bilder, ~/Images, ...),
// and the desktop records it in ~/.config/user-dirs.dirs as a shell line
//
//   XDG_PICTURES_DIR="$HOME/Bilder"
//
// so ~/Pictures is only the fallback. Pure: main hands in the environment
// and a file reader, so that tests need no home folder. No SDL.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace cw::sdl {

// The folder the XDG_PICTURES_DIR line of a user-dirs.dirs text names (the
// last such line counts), or nothing. A value is "$HOME/..." or an
// absolute path, with backslash escapes; one naming home itself means the
// desktop has no Pictures folder.
inline std::optional<std::filesystem::path> picturesDirOfUserDirs(
    std::string_view text, const std::filesystem::path& home) {
  constexpr std::string_view kKey = "XDG_PICTURES_DIR";
  constexpr std::string_view kHome = "$HOME";
  const auto skipBlanks = [](std::string_view& s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  };
  std::optional<std::filesystem::path> found;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    skipBlanks(line);
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    skipBlanks(line);
    if (!line.starts_with('=')) continue;
    line.remove_prefix(1);
    skipBlanks(line);
    if (!line.starts_with('"')) continue;
    line.remove_prefix(1);
    const bool underHome = line.starts_with(kHome);
    if (underHome) {
      line.remove_prefix(kHome.size());
      if (!line.starts_with('/') && !line.starts_with('"')) continue;  // $HOMEWORK is not $HOME
    } else if (!line.starts_with('/')) {
      continue;
    }
    std::string value;
    for (std::size_t i = 0; i < line.size() && line[i] != '"'; ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) ++i;
      value += line[i];
    }
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    if (underHome) {
      if (value.empty() || value == "/") {
        found.reset();
        continue;
      }
      found = home / std::filesystem::path(value).relative_path();
    } else {
      found = std::filesystem::path(value);
    }
  }
  if (found && (*found / "").lexically_normal() == (home / "").lexically_normal()) {
    return std::nullopt;
  }
  return found;
}

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;
using TextReader = std::function<std::optional<std::string>(const std::filesystem::path&)>;

// The user's Pictures folder: $XDG_PICTURES_DIR, else what user-dirs.dirs
// in $XDG_CONFIG_HOME (or ~/.config) says, else ~/Pictures; nothing when
// there is no home either. Empty variables count as unset.
inline std::optional<std::filesystem::path> usersPicturesFolder(const EnvLookup& env,
                                                                const TextReader& read) {
  const auto variable = [&](const char* name) -> std::optional<std::string> {
    auto value = env(name);
    if (value && value->empty()) return std::nullopt;
    return value;
  };
  if (auto pictures = variable("XDG_PICTURES_DIR")) return std::filesystem::path(*pictures);
  const auto home = variable("HOME");
  if (!home) return std::nullopt;
  std::filesystem::path config = std::filesystem::path(*home) / ".config";
  // The base-directory rules ignore a relative XDG_CONFIG_HOME.
  if (auto configHome = variable("XDG_CONFIG_HOME");
      configHome && std::filesystem::path(*configHome).is_absolute()) {
    config = *configHome;
  }
  if (auto text = read(config / "user-dirs.dirs")) {
    if (auto named = picturesDirOfUserDirs(*text, *home)) return named;
  }
  return std::filesystem::path(*home) / "Pictures";
}

}  // namespace cw::sdl
