// Names and patterns from outside (titles, names files): a name the drive
// accepts is a plain 8.3 file name that stays inside its folder, and the
// pattern matcher never fails on anything but a bad pattern.
// Input: pattern, a NUL byte, name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/drive.hpp"
#include "platform/errors.hpp"

namespace {

void checkPlainName(const std::string& name) {
  const std::size_t dot = name.find('.');
  const std::size_t base = dot == std::string::npos ? name.size() : dot;
  const std::size_t extension = dot == std::string::npos ? 0 : name.size() - dot - 1;
  if (base < 1 || base > 8 || extension > 3) std::abort();
  if (dot != std::string::npos &&
      (extension == 0 || name.find('.', dot + 1) != std::string::npos)) {
    std::abort();
  }
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F || c == '/' || c == '\\' || c == '*' || (c >= 'a' && c <= 'z')) {
      std::abort();
    }
  }
  if (cw::DiskDrive::canonicalName(name) != name) std::abort();  // stable
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view pattern = input.substr(0, split);
  const std::string_view name = split == std::string_view::npos ? input : input.substr(split + 1);

  std::string canonical;
  try {
    canonical = cw::DiskDrive::canonicalName(name);
  } catch (const cw::DiskError& e) {
    if (e.code != cw::errc::kBadFileName) std::abort();
    return 0;
  }
  checkPlainName(canonical);
  try {
    // Every valid name is matched by the all-files pattern and by itself.
    if (!cw::DiskDrive::matchesPattern("*.*", canonical)) std::abort();
    if (!cw::DiskDrive::matchesPattern(canonical, canonical)) std::abort();
    (void)cw::DiskDrive::matchesPattern(pattern, canonical);
  } catch (const cw::DiskError& e) {
    if (e.code != cw::errc::kBadFileName) std::abort();
  }
  return 0;
}
