#include "pictures/picture_menu.hpp"

namespace cw {

// Placeholder until the picture menu lands: back to the menu at once, which
// is left exactly as it was.
Screen enterPictureMenu(Program&) { return Screen::Menu; }

}  // namespace cw
