// The settings file on arbitrary bytes: it is either taken, holding no
// folder named after a variable, or refused with a message that quotes
// nothing a terminal would act on. Nothing else may come out of it (an
// exception of the library, running out of memory).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/outside_text.hpp"
#include "shell/options.hpp"

namespace {

const std::filesystem::path& settingsFile() {
  static const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("cw-fuzz-settings-" + std::to_string(::getpid()));
  return path;
}

bool showsNoControls(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return cw::printable(text) == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  {
    std::ofstream out(settingsFile(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!showsNoControls(cw::printable(text))) std::abort();
  try {
    const cw::Options o = cw::parseOptions({"--settings", settingsFile().string(), "--script", "s"},
                                           std::nullopt, std::filesystem::path("/home/kim"));
    for (const std::string* folder : {&o.dataDisk, &o.programDisk, &o.addOnDisk, &o.printer}) {
      if (folder->find('$') != std::string::npos) std::abort();
    }
  } catch (const cw::UsageError& e) {
    if (!showsNoControls(e.message)) std::abort();
  }
  return 0;
}
