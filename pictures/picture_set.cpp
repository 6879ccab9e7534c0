#include "pictures/picture_set.hpp"

#include <string>

#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace cw {
namespace {

// Reads up to the 81 slots; returns how many items were read.
int readItems(Program& p) {
  int count = 0;
  while (count < kPictureSlots && !atEndOfFile(p.machine)) {
    p.pictureStrings[static_cast<std::size_t>(count)] = readItem(p.machine);
    ++count;
  }
  return count;
}

}  // namespace

void loadPictureSet(Program& p, std::string_view fileName) {
  openTextFile(p.machine, fileName);
  int count = 0;
  try {
    count = readItems(p);
  } catch (...) {
    // One file may be open at a time: a failed read must not leave it open.
    closeFile(p.machine);
    throw;
  }
  closeFile(p.machine);
  if (count == 0) {
    throw FatalError{errc::kInputPastEnd,
                     "reading the picture set " + std::string(fileName) + ": it holds no pictures"};
  }
  p.pictureCount = count;
}

}  // namespace cw
