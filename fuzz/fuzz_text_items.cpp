// The text item reader on arbitrary bytes: every item fits its 255
// characters, each read moves forward, and reading stops at the end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/errors.hpp"
#include "platform/files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  cw::OpenTextFile file{"FUZZ", std::string(reinterpret_cast<const char*>(data), size), 0};
  while (!cw::atEndOfText(file)) {
    const std::size_t before = file.position;
    const std::string item = cw::readTextItem(file);
    if (item.size() > 255 || file.position <= before || file.position > size) std::abort();
  }
  try {
    cw::readTextItem(file);
    std::abort();  // reading at the end must fail
  } catch (const cw::DiskError& e) {
    if (e.code != cw::errc::kInputPastEnd) std::abort();
  }
  return 0;
}
