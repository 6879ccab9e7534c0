// The browser build has no zlib: it keeps no making-of, and reads none.
#include "storage/making_of/making_of_file.hpp"

namespace cw {

std::vector<std::uint8_t> encodeMakingOf(MakingOf&) { return {}; }

MakingOf decodeMakingOf(std::span<const std::uint8_t>) {
  throw MakingOfError{"not kept by this build"};
}

}  // namespace cw
