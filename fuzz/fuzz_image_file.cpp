// The memory-image reader on arbitrary bytes: it either refuses them with
// one of its error numbers or hands back data lying inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/errors.hpp"
#include "platform/files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  try {
    const cw::ImageFileView view = cw::parseImageFile(file, "FUZZ");
    if (view.data.data() < data + 7 || view.data.data() + view.data.size() > data + size) {
      std::abort();
    }
  } catch (const cw::DiskError& e) {
    if (e.code != cw::errc::kBadFileMode && e.code != cw::errc::kInputPastEnd) std::abort();
  }
  return 0;
}
