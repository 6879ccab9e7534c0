#include "pictures/picture_set.hpp"

#include <string>
#include <vector>

#include "pictures/picture_strings.hpp"
#include "platform/catalogue.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace cw {
namespace {

// The words of the report are the set's name and the fault, each marked
// (the faults of a picture itself are the set author's, in English).
[[noreturn]] void refuse(int code, const char* english, std::vector<std::string> names) {
  throw fatalError(code, english, std::move(names));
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
      refuse(errc::kBadFileMode,
             // TRANSLATORS: the report's line of what the program was doing
             // when it had to stop (no width limit); the set's file, the
             // picture's number.
             N_("reading the picture set %s: picture %s: more than 255 characters"),
             {std::string(fileName), std::to_string(items.size())});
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
  if (items.empty()) {
    // TRANSLATORS: as "reading the picture set %s: picture %s: more than 255
    // characters" (no width limit); %s is the set's file.
    refuse(errc::kInputPastEnd, N_("reading the picture set %s: it holds no pictures"),
           {std::string(fileName)});
  }
  if (items.size() > static_cast<std::size_t>(kPictureSlots)) {
    // TRANSLATORS: as "reading the picture set %s: it holds no pictures" (no width limit).
    refuse(errc::kBadFileMode, N_("reading the picture set %s: it holds more than 81 pictures"),
           {std::string(fileName)});
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string fault = pictureStringFault(items[i]);
    if (!fault.empty()) {
      // TRANSLATORS: as "reading the picture set %s: it holds no pictures"
      // (no width limit); the set's file, the picture's number, then what is
      // wrong with it, in the set author's English.
      refuse(errc::kBadFileMode, N_("reading the picture set %s: picture %s: %s"),
             {std::string(fileName), std::to_string(i + 1), fault});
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
