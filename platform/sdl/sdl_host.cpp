#include "platform/sdl/sdl_host.hpp"

#include <stdexcept>

namespace cw {

// Placeholder until the window host lands.
std::unique_ptr<Host> makeWindowHost(const WindowOptions&) {
  throw std::runtime_error("the window host is not built yet");
}

}  // namespace cw
