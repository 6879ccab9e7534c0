#include "storage/export/skipped_files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>

#include "platform/drive.hpp"
#include "platform/errors.hpp"
#include "platform/history.hpp"
#include "storage/making_of/making_of.hpp"

namespace cw {
namespace {

std::string upperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// What keeps the entry from being read as a file; "" for a plain file.
std::string whyNoFile(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0)
    return std::string("it cannot be read: ") + std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return "a link, which the program never follows";
  if (S_ISDIR(st.st_mode)) return "a folder, not a file";
  if (!S_ISREG(st.st_mode)) return "not a plain file (a FIFO, a device or a socket)";
  return "";
}

// The names in the folder, sorted, without the hidden ones (the
// program's own: the history, locks, unfinished saves).
std::vector<std::string> visibleNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.starts_with('.')) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The title part of NAME.MKO (in any letter case); "" for other names.
std::string makingOfBase(const std::string& name) {
  if (name.size() <= kMakingOfEnding.size()) return "";
  const std::size_t at = name.size() - kMakingOfEnding.size();
  return upperCase(name.substr(at)) == kMakingOfEnding ? name.substr(0, at) : "";
}

// A file without an ending (a dot and something after it): what a
// picture's file is.
bool withoutEnding(const std::string& name) {
  const std::size_t dot = name.find('.');
  return dot == std::string::npos || name.find_first_not_of(' ', dot + 1) == std::string::npos;
}

// Why a plain file without an ending is no picture the drive reads; ""
// when it is the one read for its title.
std::string whyNoTitle(const std::string& name, const std::set<std::string>& pictures,
                       std::set<std::string>& titlesSeen) {
  std::string canonical;
  try {
    canonical = DiskDrive::canonicalName(name);
  } catch (const DiskError&) {
  }
  if (canonical.empty() || canonical != upperCase(name) || !pictures.contains(canonical)) {
    return "its name is no title (1 to 8 letters or digits, no blank)";
  }
  if (!titlesSeen.insert(canonical).second) {
    return "another file has the same title " + canonical + " in other letters";
  }
  return "";
}

std::string withoutIt(const std::string& why, const std::string& title) {
  return why + "; " + title + " is exported without its making-of";
}

}  // namespace

std::vector<SkippedFile> skippedOnDataDisk(const std::filesystem::path& dataDisk,
                                           const std::vector<std::string>& pictures) {
  const std::set<std::string> exported(pictures.begin(), pictures.end());
  std::set<std::string> titlesSeen;
  std::vector<SkippedFile> skipped;
  // Upper-case names first: of two files of one title, the drive reads
  // the one that is all capitals, as the program saves it.
  std::vector<std::string> names = visibleNames(dataDisk);
  std::stable_partition(names.begin(), names.end(),
                        [](const std::string& n) { return n == upperCase(n); });
  for (const std::string& name : names) {
    const std::string why = whyNoFile(dataDisk / name);
    const std::string base = makingOfBase(name);
    if (!base.empty()) {
      if (!why.empty() && exported.contains(upperCase(base))) {
        skipped.push_back({name, withoutIt(why, upperCase(base))});
      }
      continue;
    }
    if (!withoutEnding(name)) continue;
    const std::string noTitle = why.empty() ? whyNoTitle(name, exported, titlesSeen) : "";
    if (!why.empty() || !noTitle.empty()) skipped.push_back({name, why.empty() ? noTitle : why});
  }
  std::sort(skipped.begin(), skipped.end(),
            [](const SkippedFile& a, const SkippedFile& b) { return a.name < b.name; });
  return skipped;
}

std::vector<SkippedFile> skippedInHistory(const std::filesystem::path& historyFolder,
                                          const std::vector<std::filesystem::path>& drawings) {
  std::set<std::string> kept;
  for (const std::filesystem::path& d : drawings) kept.insert(d.filename().string());
  std::vector<SkippedFile> skipped;
  for (const std::string& name : visibleNames(historyFolder)) {
    if (kept.contains(name)) continue;
    const std::string why = whyNoFile(historyFolder / name);
    const std::string base = makingOfBase(name);
    if (!base.empty() && kept.contains(base)) {
      if (!why.empty()) skipped.push_back({name, withoutIt(why, base)});
      continue;
    }
    const bool companion = std::any_of(kKeptBeside.begin(), kKeptBeside.end(), [&](auto ending) {
      return name.size() > ending.size() && name.ends_with(ending);
    });
    if (companion) continue;  // of a drawing that is named itself, or of none
    skipped.push_back({name, why.empty() ? "its name is none the history gives a drawing" : why});
  }
  return skipped;
}

}  // namespace cw
