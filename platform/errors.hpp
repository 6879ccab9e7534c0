#pragma once
// How platform operations fail. Disk operations throw DiskError, which the
// program's error trap may catch; everything else that must end the program
// (an illegal call, a disk error nobody handles) is a FatalError caught in
// main, which keeps the drawing and reports it.

#include <string>
#include <string_view>
#include <vector>

namespace cw {

struct Machine;

// The error numbers of the old machine's disk operations.
namespace errc {
constexpr int kIllegalCall = 5;  // a capture too big for its buffer, a paste off the screen
constexpr int kFileNotFound = 53;
constexpr int kBadFileMode = 54;  // not a memory-image file; a file opened the wrong way
constexpr int kFileAlreadyOpen = 55;
constexpr int kDeviceIoError = 57;
constexpr int kDiskFull = 61;
constexpr int kInputPastEnd = 62;
constexpr int kBadFileName = 64;
constexpr int kWriteProtected = 70;
constexpr int kDiskNotReady = 71;
constexpr int kPathFileAccess = 75;  // the name is a folder's, not a file's
constexpr int kFileTooBig = 50;      // data longer than the buffer or screen it is loaded into
constexpr int kInternalError = 51;   // a fault of the program itself
}  // namespace errc

// The text the old machine showed for an error number.
std::string errorMessage(int code);
// The same in the machine's language, for the screen.
std::string errorMessage(const Machine& m, int code);

struct DiskError {
  int code = 0;
  std::string name;  // the file the operation was given, for the report
};

struct FatalError {
  FatalError() = default;
  FatalError(int c, std::string w) : code(c), what(std::move(w)) {}
  FatalError(int c, std::string w, const char* s, std::vector<std::string> n)
      : code(c), what(std::move(w)), shown(s), names(std::move(n)) {}

  int code = 0;
  std::string what;  // what was being done, in English: the log's and stderr's words
  // The same for the report, in the child's language: a text marked with
  // N_ whose "%s" take `names` in turn. None for a fault of the program
  // itself, which the report tells in its own terms (`what`).
  const char* shown = nullptr;
  std::vector<std::string> names;
};

// A FatalError whose words are `english` (marked with N_) with `names`
// filled in.
FatalError fatalError(int code, const char* english, std::vector<std::string> names);

// The text with each "%s" (or "%N$s", the Nth) replaced by a name, in turn.
std::string fillIn(std::string_view text, const std::vector<std::string>& names);

// What the report says was being done, in the machine's language.
std::string shownDetail(const Machine& m, const FatalError& e);

// A disk failure nobody handles, as the report that ends the program.
FatalError fatalFrom(const DiskError& e);

}  // namespace cw
