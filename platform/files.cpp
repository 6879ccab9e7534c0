// Placeholder: file routines are being built; these stubs let the tree link.
#include "platform/files.hpp"

#include "platform/errors.hpp"

namespace cw {

void loadScreenFile(Machine&, std::string_view name) {
  throw DiskError{errc::kFileNotFound, std::string(name)};
}
void loadImageFile(Machine&, std::string_view name, std::span<std::uint8_t>) {
  throw DiskError{errc::kFileNotFound, std::string(name)};
}
void saveScreenFile(Machine&, std::string_view name) {
  throw DiskError{errc::kDeviceIoError, std::string(name)};
}
std::vector<std::uint8_t> makeImageFile(std::uint16_t, std::uint16_t,
                                        std::span<const std::uint8_t>) {
  return {};
}
void openTextFile(Machine&, std::string_view name) {
  throw DiskError{errc::kFileNotFound, std::string(name)};
}
bool atEndOfFile(Machine&) { return true; }
std::string readItem(Machine&) { throw DiskError{errc::kInputPastEnd, {}}; }
void closeFile(Machine& m) { m.textFile.reset(); }
void listFiles(Machine&, std::string_view pattern) {
  throw DiskError{errc::kFileNotFound, std::string(pattern)};
}

}  // namespace cw
