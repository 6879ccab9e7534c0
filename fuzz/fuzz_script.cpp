// The script parser on arbitrary text: it either refuses the text with a
// line number inside it, or gives steps whose formatted text parses back to
// the same steps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/script/script.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string formatted;
  try {
    formatted = cw::formatScript(cw::parseScript(text));
  } catch (const cw::ScriptError& e) {
    if (e.line < 1 || static_cast<std::size_t>(e.line) > size + 1) std::abort();
    return 0;
  }
  if (cw::formatScript(cw::parseScript(formatted)) != formatted) std::abort();
  return 0;
}
