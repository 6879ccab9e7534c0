#include "module/xor_line.hpp"

namespace cw {

void xorLine(Machine&, int, int, int, int) {}  // placeholder until the module lands

}  // namespace cw
