#include "storage/file_menu.hpp"

namespace cw {

// Placeholder until the file menu lands: returns at once, leaving the menu
// as it was.
void showFileMenu(Program&) {}

}  // namespace cw
