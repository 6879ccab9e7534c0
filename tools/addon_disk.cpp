/*
 * Builds the add-on diskette's files from the list of sets and one source per set. The list is
 * read and checked in full first; then each set is loaded in list order while its two names are
 * collected for NAMES.stm. A SourceError in any set leaves the function before a result is
 * returned, so there is no partial list of files.
 */
#include "tools/addon_disk.hpp"

#include <algorithm>
#include <cctype>
#include <set>

#include "pictures/names_header.hpp"
#include "platform/drive.hpp"
#include "platform/errors.hpp"
#include "tools/picture_set.hpp"

namespace cw {
namespace {

constexpr const char* kFolder = "addon/";

// An item of the names file ends at a comma.
static_assert(namesHeader.find(',') == std::string_view::npos);

struct SetEntry {
  std::string displayName, fileName;
};

// The dialog reads each name back as one item: no comma, no quote, no
// blank at either end (those are skipped or cut), plain printable text.
void checkDisplayName(const SourceLine& line, const std::string& name) {
  // Emptiness is ruled out here first, because front and back below need at least one character.
  if (name.empty() || name.size() > kMaxSetNameLength) {
    failAt(line, "a set's name is 1 to 15 characters, to list two to a line");
  }
  if (name.front() == ' ' || name.back() == ' ') failAt(line, "a set's name has no outer blanks");
  for (char c : name) {
    // Bytes above 127 fail whether char is signed or not: they are either below the blank or above
    // the tilde.
    if (c < ' ' || c > '~' || c == ',' || c == '"') {
      failAt(line, "a set's name holds printable characters only, no comma or quote");
    }
  }
}

// The file name becomes NAME.stm on the diskette: a base the drive takes.
void checkFileName(const SourceLine& line, const std::string& name) {
  // Since .stm is added below, a name given as fish.stm would be tried as fish.stm.stm; the
  // message here says what to change instead.
  if (name.find('.') != std::string::npos) failAt(line, "the file name is given without .stm");
  try {
    (void)DiskDrive::canonicalName(name + ".stm");
  } catch (const DiskError&) {
    failAt(line, "\"" + name + "\" is no file name of the diskette (1 to 8 letters or digits)");
  }
}

// The characters pass through unsigned char because toupper is undefined for negative values other
// than EOF.
std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

std::vector<SetEntry> readSetList(const std::vector<SourceLine>& lines) {
  std::vector<SetEntry> sets;
  std::set<std::string> fileNames;
  for (const SourceLine& line : lines) {
    const std::vector<Token> tokens = tokenize(line);
    if (tokens.empty()) continue;
    Arguments args(line, tokens, 0);
    // The braces evaluate their items from left to right, so the quoted name is taken before the
    // file name, as they stand on the line.
    SetEntry entry{args.text("the set's name, in quotes"), args.word("the set's file name")};
    args.finish();
    checkDisplayName(line, entry.displayName);
    checkFileName(line, entry.fileName);
    if (upper(entry.fileName) == "NAMES") failAt(line, "NAMES.stm is the list of sets itself");
    // Names are compared in upper case, so Cats and CATS count as the same file, while the entry
    // keeps its own spelling.
    if (!fileNames.insert(upper(entry.fileName)).second) {
      failAt(line, "a second file named " + entry.fileName);
    }
    sets.push_back(entry);
  }
  // An empty source has no first line to take the file's name from.
  const std::string where = lines.empty() ? "names.txt" : lines.front().file;
  if (sets.size() < static_cast<std::size_t>(kMinSets) ||
      sets.size() > static_cast<std::size_t>(kMaxSets)) {
    throw SourceError(where + ": the diskette holds 3 to 40 sets");
  }
  return sets;
}

DiskFile textFile(const std::string& name, const std::vector<std::string>& items) {
  const std::string text = pictureSetFile(items);
  return {name, std::vector<std::uint8_t>(text.begin(), text.end())};
}

// The file name is used as spelled in names.txt, both to find the source and to name the file on
// the diskette.
DiskFile addOnSet(const DataSources& data, const std::string& fileName) {
  const std::vector<SourceLine> lines = data.lines(kFolder + fileName + ".stm");
  const std::vector<std::string> pictures = readPictureSet(lines);
  if (pictures.size() < static_cast<std::size_t>(kMinAddOnPictures)) {
    throw SourceError(lines.front().file + ": an add-on set holds 16 to 81 pictures");
  }
  return textFile(fileName + ".stm", pictures);
}

}  // namespace

std::vector<DiskFile> addOnDiskFiles(const DataSources& data) {
  const std::vector<SetEntry> sets = readSetList(data.lines(std::string(kFolder) + "names.txt"));
  // The header is one item and each set adds two, so the most sets allowed, 40, give 1 + 80 = 81
  // items.
  std::vector<std::string> names{std::string(namesHeader)};
  std::vector<DiskFile> files;
  for (const SetEntry& set : sets) {
    names.push_back(set.displayName);
    names.push_back(set.fileName);
    files.push_back(addOnSet(data, set.fileName));
  }
  // Written last, when every name is known, but placed ahead of the sets it lists.
  files.insert(files.begin(), textFile("NAMES.stm", names));
  return files;
}

}  // namespace cw
