/*
 * Checks how the home folder and login name are found, using the real password database as the
 * reference. Each test passes a made-up environment through lookup(), so the process's own
 * variables are not changed.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/account.hpp"
#include "tests/scenario.hpp"

namespace cw {
namespace {

using Variables = std::map<std::string, std::optional<std::string>>;

auto lookup(const Variables& vars) {
  // The map is captured by copy because callers pass a temporary. A name that is absent and one
  // mapped to nullopt both read as unset.
  return [vars](const char* name) -> std::optional<std::string> {
    const auto found = vars.find(name);
    return found == vars.end() ? std::nullopt : found->second;
  };
}

std::optional<std::string> ownPasswdHome() {
  const passwd* own = ::getpwuid(::getuid());
  if (own == nullptr || own->pw_dir == nullptr) return std::nullopt;
  std::error_code ec;
  // The error_code overload reports a failed check as false instead of throwing, so an unreachable
  // folder counts as none.
  if (!std::filesystem::is_directory(own->pw_dir, ec)) return std::nullopt;
  // Copied out because a later getpwuid call may overwrite the storage it points to.
  return std::string(own->pw_dir);
}

// A session started without HOME (a display manager's kiosk, cron, a
// service), or with one that is gone, still finds the account's own.
TEST(HomeFolder, IsHomeWhenAFolderElseTheAccountsOwn) {
  const auto own = ownPasswdHome();
  if (!own) GTEST_SKIP() << "this account has no home folder in the password database";
  const TempDir dir;
  // A path that exists but is a regular file, for the last case below.
  writeTextFile(dir / "file", "x");
  const struct {
    std::optional<std::string> home;
    std::string expected;
  } cases[] = {
      {dir.path().string(), dir.path().string()},
      {std::nullopt, *own},
      {"", *own},
      {(dir / "gone").string(), *own},
      {(dir / "file").string(), *own},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.home.value_or("(unset)"));
    const auto home = homeFolder(lookup({{"HOME", c.home}}));
    ASSERT_TRUE(home);
    EXPECT_EQ(home->string(), c.expected);
  }
}

TEST(AccountName, IsTheLoginNameWhateverUserSays) {
  const passwd* own = ::getpwuid(::getuid());
  if (own == nullptr) GTEST_SKIP() << "this account is not in the password database";
  EXPECT_EQ(accountName(lookup({{"USER", "someone-else"}})), std::string(own->pw_name));
}

}  // namespace
}  // namespace cw
