#pragma once
// Reading the screen's words aloud, for a child who cannot read yet.
//
// Everything the program prints with printText is noted as it appears;
// when the program next waits for the child (its next input read), the
// words noted since then are handed to the host as one utterance, in the
// child's language, so that a page is said as it is shown and a prompt
// with it. A text whose printed form reads badly aloud ("<ENTER>",
// "(Y/N)") is said in a spoken form of its own, translated under the
// context kSpokenContext. The host says it (and cuts what it was still
// saying); every utterance also goes to the event log as `say LL "..."`.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

struct Machine;

struct Speech {
  bool on = false;  // the speak setting; off: nothing is noted or said
  // Texts printed since the program last waited (code page 437), with
  // the row each began on and whether a line ended after it: pieces on
  // one row, or a line going on in the next row, are one sentence.
  struct Piece {
    std::string text;
    int row = 0;  // 0: words drawn into a loaded screen, each a sentence
    bool lineEnded = false;
  };
  std::vector<Piece> shown;
  int quiet = 0;  // > 0: what is printed now is the child's own typing
};

// The context of the spoken forms in the catalogues (gettext's msgctxt).
constexpr std::string_view kSpokenContext = "spoken";

// Marks a text with its context for the catalogue (tools/update-pot.sh
// finds it); the one who says it passes it through tr with that context.
constexpr const char* NC_(const char* /*context*/, const char* english) { return english; }

// The spoken form `english` (marked with NC_("spoken", ...)) in the
// child's language; nothing when the catalogue lacks it, so that the
// words of one language are never said in the voice of another.
std::optional<std::string_view> spokenForm(const Machine& m, std::string_view english);

// Called by printText and printLine.
void notePrinted(Machine& m, std::string_view text);
void noteLineEnd(Machine& m);

// The words a screen loaded from the program disk shows (drawn into the
// picture, so never printed), in English, noted as printed lines.
void noteDrawnWords(Machine& m, std::initializer_list<std::string_view> english);

// Called by every input read: says what was noted since the last one.
void sayShownText(Machine& m);

// Says `words` (code page 437, already in the child's language) at once,
// cutting what is being said: the names of the menu's cells.
void sayNow(Machine& m, std::string_view words);

// What is said for the noted pieces: each in its spoken form, a title
// that is no word spelled as its letters, joined into sentences. UTF-8.
std::string spokenText(const Machine& m, const std::vector<Speech::Piece>& pieces);

// The language the words are said in: the catalogue's ("de", "fr_CA"),
// "en" for the program's own texts.
std::string speechLanguage(const Machine& m);

// While one lives, what is printed is not said: the text tool's letters
// and cursor, which the child typed or sees move.
class QuietPrinting {
 public:
  explicit QuietPrinting(Machine& m);
  ~QuietPrinting();
  QuietPrinting(const QuietPrinting&) = delete;
  QuietPrinting& operator=(const QuietPrinting&) = delete;

 private:
  Machine& m_;
};

}  // namespace cw
