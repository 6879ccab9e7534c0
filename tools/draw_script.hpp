#pragma once
// The drawing scripts of the program disk's screens (data/*.draw): one
// command a line, drawn with the machine's own operations, so that a screen
// is as readable as a list of its shapes. Coordinates are screen pixels,
// shifted by the last `origin`; colours are 0-3.
//
//   origin X Y                   later coordinates count from (X, Y)
//   box X1 Y1 X2 Y2 C            outline of a box
//   rbox X1 Y1 X2 Y2 C           outline of a box with its corner pixels left out
//   fill X1 Y1 X2 Y2 C           filled box
//   line X1 Y1 X2 Y2 [X Y ...] C lines joining the points in turn
//   pixel X Y C
//   flood X Y FILL BORDER        flood fill up to the border colour
//   circle X Y R C               outline of a circle of radius R round (X, Y)
//   disc X Y R C                 filled circle
//   macro X Y C "MOVES"          drawing-macro moves from (X, Y), scale 4
//   text ROW COL "TEXT"          8x8 text at a text position, colour 3 on 0
//   label X Y C "TEXT" [verbatim] [centre]
//                                8x8 text at a pixel position in colour C,
//                                only its letters drawn; with `centre`, X is
//                                the middle of the text
//   big X Y SIZE "TEXT" [verbatim] [centre] [colours C...] [outline C] [shadow C]
//                                big letters (tools/big_letters.hpp)
//
// The texts of label and big are the screen's words: drawn in the
// machine's language (its catalogue, from po/), except those marked
// `verbatim`. tools/update-pot.sh collects them for the translators.
//   invert X1 Y1 X2 Y2           the box shown inverted, as a highlight is
//   grid X Y                     pixel rows follow (tools/pixel_grid.hpp),
//   ...                          up to a line `end`

#include <span>

#include "platform/machine.hpp"
#include "tools/big_letters.hpp"
#include "tools/source_text.hpp"

namespace cw {

void runDrawScript(Machine& m, std::span<const SourceLine> script, const BigFont& font);

}  // namespace cw
