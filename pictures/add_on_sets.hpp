#pragma once
// Add-on picture sets: the middle bar of the picture menu asks for the
// add-on diskette, lists the sets its NAMES.stm offers, and loads the one
// the child types the number of.
//
// NAMES.stm: items as in a set file (one a line). The first is the header,
// exactly namesHeader; then two per set, its display name and its file
// name without ".stm". At most 40 sets. The file name is only ever looked
// up on the add-on diskette: the drive refuses a name that is not a plain
// name of its folder.

#include <optional>
#include <string_view>

#include "shell/program.hpp"
#include "shell/screens.hpp"
#include "storage/error_trap.hpp"

namespace cw {

constexpr int kMaxAddOnSets = 40;

// The middle bar of the picture menu. Returns the picture menu from its
// first page (a set loaded, the child said no or gave up on the diskette)
// or on the page shown before (a disk error; the set loaded before stays).
Screen askForAddOnSet(Program& p);

// The trap's handler from the opening of NAMES.stm until its header is
// accepted. Error 53 (no diskette, no names file, a wrong header) asks
// whether to try again: Retry or ContinueAt ResetPictureMenu; any other
// error prints "Disk error" and continues at ShowPictureMenu.
TrapOutcome addOnDiskErrorHandler(Program& p, int errorCode);

// The answer to "Try again (Y/N)?": y or Y retries, n or N gives up (the
// picture menu from its first page); any other key is no answer.
std::optional<TrapOutcome> addOnRetryAnswer(std::string_view key, AnswerLetters letters = {});

}  // namespace cw
