#pragma once
// The account the program runs as: its home folder and its login name, as
// a folder setting names them ("~/", "$HOME", "$USER").

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace cw {

// The home folder: $HOME when it names a folder, else the account's in
// the password database when that is a folder (a session started without
// HOME, or with one that is gone); nothing without either.
// `env` gives a variable or nothing; an empty value counts as unset.
std::optional<std::filesystem::path> homeFolder(
    const std::function<std::optional<std::string>(const char*)>& env);

// The account's login name from the password database, else $USER, for
// "$USER" in a folder setting (a pupil's own folder in a class's). Never
// one that could name another folder ("", ".", "..", or holding a '/').
std::optional<std::string> accountName(
    const std::function<std::optional<std::string>(const char*)>& env);

}  // namespace cw
