#pragma once
// The two disk prompts that frame every access to the data disk, and the
// handler that guards loading the dialog screens from the program disk.

#include "shell/program.hpp"
#include "storage/error_trap.hpp"

namespace cw {

// Draw the prompt in its box on text rows 22 and 23, wait for any key and
// put the disk asked for in the drive. Called by the file menu around
// every data-disk access and by programDiskErrorHandler; neither checks
// which disk the child really inserted. The text cursor stays after the
// prompt's second line.
void promptDataDisk(Program& p);
void promptProgramDisk(Program& p);

// What programDiskErrorHandler does for an error number: a missing file
// asks for the program disk and loads again; anything else is fatal.
TrapOutcome::Kind programDiskDecision(int errorCode);

// Armed by the file menu and the clear-the-pad confirmation before they load
// their screen images ("tools.pic", "yesno.pic"): a missing file brings the
// program-disk prompt back after every key until the file can be read.
TrapOutcome programDiskErrorHandler(Program& p, int errorCode);

}  // namespace cw
