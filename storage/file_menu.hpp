#pragma once
// The file menu: print the pad, load a picture, save the pad, list the
// saved pictures, worked with the keyboard alone. Pictures are whole-screen
// memory images on the data disk, each named by its title (at most eight
// characters) with no extension.

#include <optional>
#include <string_view>

#include "shell/program.hpp"
#include "storage/error_trap.hpp"

namespace cw {

// Picking the file cell of the menu. Called by the menu pick with the menu
// on the screen and the star drawn; returns with the menu as it was, the
// star drawn, the pointer unchanged and the error trap disarmed.
void showFileMenu(Program& p);

// Reads a title of up to eight characters on row 5 into pictureTitle;
// empty when nothing was typed or the child pressed ESC.
void enterTitle(Program& p);
// Whether a typed character can be part of a title; every other key
// beeps. A title made of these is always a name the data disk takes.
bool titleCanHold(char c);

// Choices 2, 3 and 4 of the file menu, each framed by the two disk prompts.
// loadPicture replaces padImage only when the picture was read.
void loadPicture(Program& p);
void savePicture(Program& p);
void listPictures(Program& p);

// The handlers that guard them (armed by them; the file menu disarms).
TrapOutcome saveErrorHandler(Program& p, int errorCode);
TrapOutcome loadErrorHandler(Program& p, int errorCode);
TrapOutcome listErrorHandler(Program& p, int errorCode);

// The decisions the handlers take, as pure functions. An empty result
// means the key is no answer: the handler waits for another.
std::string_view saveErrorMessage(int errorCode);
// The answer keys: the language's letters (answerLetters) and the English
// "y" and "n", in either case.
std::optional<TrapOutcome> saveErrorAnswer(std::string_view key, AnswerLetters letters = {});
// nullopt: a missing file, which asks Y/N; else where the load goes on at once.
std::optional<TrapOutcome> loadErrorAtOnce(int errorCode);
std::optional<TrapOutcome> loadErrorAnswer(std::string_view key, AnswerLetters letters = {});
TrapOutcome listErrorDecision(int errorCode);

}  // namespace cw
