#pragma once
// The print half of the line and print module.

#include <cstdint>
#include <span>

#include "module/printer.hpp"
#include "platform/machine.hpp"

namespace cw {

// Prints the whole screen as it is now: the page of module/print_page.hpp
// made with the settings of the loaded module, handed to the printer, and
// logged ("print WHERE"). Called by the printer menu after it has put the
// pad on the screen. While a printer takes the page, "Printing, please
// wait." stands on row 22 and the window is answered (a close ends the
// print at once, WindowClosed). A page kept in a folder rather than printed
// says so on row 22 ("Picture kept to print later.") and names the folder
// in the window's title. A printer that fails (none at all, `lp` missing or
// refusing, a full prints folder) never ends the program: a beep, a short
// message over the screen on row 22 ending in "press any key.", a wait for
// a key, and printScreen returns as after a print.
void printScreen(Machine& m, std::span<const std::uint8_t> lineModule, PrinterBackend* printer);

// A print that is not made (no printer at all, too soon after the last),
// told as printScreen tells a failed one: the beep, the line on row 22
// ending in "press any key.", the wait for a key, and "print-failed WHY"
// in the event log and on standard error.
void refusePrint(Machine& m, const PrintFailure& failure);

}  // namespace cw
