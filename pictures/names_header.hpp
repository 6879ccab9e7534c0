#pragma once
// The first line of every add-on diskette's NAMES.stm. The dialog accepts a
// names file only when its first item is exactly this text (letter case
// too); the diskette generator writes it from here, so both stay the same.

#include <string_view>

namespace cw {

inline constexpr std::string_view namesHeader = "GLIMMERSTACK PICTURE DISKETTE";

}  // namespace cw
