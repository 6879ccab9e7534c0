#include "pictures/picture_set.hpp"

#include <string>
#include <vector>

#include "pictures/picture_strings.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace cw {
namespace {

[[noreturn]] void refuse(int code, std::string_view fileName, const std::string& why) {
  throw FatalError{code, "reading the picture set " + std::string(fileName) + ": " + why};
}

// The whole file, one item more than the slots hold at most, so that a set
// too big for them is seen as such rather than cut short. An item that the
// text rules cut to 255 characters would be drawn as a different picture:
// the set is refused instead.
std::vector<std::string> readItems(Machine& m, std::string_view fileName) {
  std::vector<std::string> items;
  while (items.size() <= static_cast<std::size_t>(kPictureSlots) && !atEndOfFile(m)) {
    items.push_back(readItem(m));
    if (lastItemWasCut(m)) {
      refuse(errc::kBadFileMode, fileName,
             "picture " + std::to_string(items.size()) + ": more than 255 characters");
    }
  }
  return items;
}

std::vector<std::string> readSetFile(Machine& m, std::string_view fileName) {
  openTextFile(m, fileName);
  std::vector<std::string> items;
  try {
    items = readItems(m, fileName);
  } catch (...) {
    // One file may be open at a time: a failed read must not leave it open.
    closeFile(m);
    throw;
  }
  closeFile(m);
  return items;
}

void checkSet(const std::vector<std::string>& items, std::string_view fileName) {
  if (items.empty()) refuse(errc::kInputPastEnd, fileName, "it holds no pictures");
  if (items.size() > static_cast<std::size_t>(kPictureSlots)) {
    refuse(errc::kBadFileMode, fileName, "it holds more than 81 pictures");
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string fault = pictureStringFault(items[i]);
    if (!fault.empty()) {
      refuse(errc::kBadFileMode, fileName, "picture " + std::to_string(i + 1) + ": " + fault);
    }
  }
}

}  // namespace

void loadPictureSet(Program& p, std::string_view fileName) {
  const std::vector<std::string> items = readSetFile(p.machine, fileName);
  checkSet(items, fileName);
  for (std::size_t i = 0; i < items.size(); ++i) p.pictureStrings[i] = items[i];
  p.pictureCount = static_cast<int>(items.size());
}

}  // namespace cw
