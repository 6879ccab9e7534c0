#include "module/printers/printers.hpp"
#include "platform/catalogue.hpp"

#include <fcntl.h>
#include <stdlib.h>  // mkostemps
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <iostream>

#include "module/printers/run_command.hpp"
#include "platform/file_writes.hpp"
#include "platform/outside_text.hpp"
#include "platform/png.hpp"

namespace cw {
namespace {

constexpr std::string_view kPrintPrefix = "print-";
constexpr std::string_view kPrintSuffix = ".png";

std::string errnoText(int error) { return std::strerror(error); }

// "10 seconds", "0.25 seconds".
std::string secondsText(std::chrono::milliseconds time) {
  char text[32];
  std::snprintf(text, sizeof text, "%g seconds", static_cast<double>(time.count()) / 1000.0);
  return text;
}

// The number of a print's file name ("print-0012.png" -> 12), or 0.
long printNumber(const std::string& name) {
  if (!name.starts_with(kPrintPrefix) || !name.ends_with(kPrintSuffix)) return 0;
  const std::string digits =
      name.substr(kPrintPrefix.size(), name.size() - kPrintPrefix.size() - kPrintSuffix.size());
  // Nine digits fit even a 32-bit long, so stol below cannot overflow and throw. A longer number
  // counts as 0, like a foreign file name.
  if (digits.empty() || digits.size() > 9) return 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
  }
  return std::stol(digits);
}

// Gaps are not filled: with prints 1 and 7 in the folder the next one is 8. An error while listing
// ends the walk with the highest number so far, and 0 stands for an empty or unreadable folder.
long highestPrintNumber(const std::filesystem::path& folder) {
  long highest = 0;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    highest = std::max(highest, printNumber(it->path().filename().string()));
  }
  return highest;
}

// Four digits are the least, not the most: 12 gives print-0012.png and 12345 gives
// print-12345.png, which printNumber reads back as well.
std::string printName(long number) {
  char name[32];
  std::snprintf(name, sizeof name, "print-%04ld.png", number);
  return name;
}

[[noreturn]] void failToKeep(int error, const std::filesystem::path& path) {
  // TRANSLATORS: at most 34 columns, with " press any key." after it.
  const char* folderFull = N_("Prints folder full,");
  // TRANSLATORS: at most 34 columns, with " press any key." after it.
  const char* notKept = N_("Print not kept,");
  const bool full = error == ENOSPC || error == EDQUOT;
  throw PrintFailure{full ? folderFull : notKept, path.string() + ": " + errnoText(error)};
}

// Writes the whole file or, failing, removes what was written: a print is
// there complete or not at all.
void writeNewFile(int fd, const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  const bool written = writeWhole(fd, bytes) && ::fsync(fd) == 0;
  const int error = errno;
  if (::close(fd) != 0 || !written) {
    ::unlink(path.c_str());
    failToKeep(written ? errno : error, path);
  }
}

constexpr std::string_view kPagePrefix = "crayonwhirligig-page-";

bool stillNamed(int fd, const std::string& path) {
  struct stat open {
  }, named{};
  return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// A page file for lp to read, removed when the print is done. It stays
// open and locked while lp may read it: a page nobody holds is one that a
// killed run left, which the next start removes.
struct PageFile {
  std::string path;
  int fd = -1;
  PageFile() = default;
  PageFile(const PageFile&) = delete;
  PageFile& operator=(const PageFile&) = delete;
  ~PageFile() {
    if (!path.empty()) ::unlink(path.c_str());  // while still locked
    if (fd >= 0) ::close(fd);
  }
};

// Makes the page file in the folder, locked; a start that cleaned the
// folder between its making and its lock has taken it (and removes it),
// and another is made. Where the folder has no locks the page goes
// unlocked: a start during the print may then take it from lp.
void makePageFile(PageFile& page, const std::filesystem::path& folder) {
  for (;;) {
    std::string pattern = (folder / (std::string(kPagePrefix) + "XXXXXX.png")).string();
    const int fd = ::mkostemps(pattern.data(), static_cast<int>(kPrintSuffix.size()), O_CLOEXEC);
    if (fd < 0) failToKeep(errno, pattern);
    const bool taken = !lockWholeFile(fd) && (errno == EAGAIN || errno == EACCES);
    if (!taken && stillNamed(fd, pattern)) {
      page.path = pattern;
      page.fd = fd;
      return;
    }
    ::close(fd);
  }
}

std::filesystem::path pageFolder() {
  std::error_code noTemp;
  std::filesystem::path folder = std::filesystem::temp_directory_path(noTemp);
  return noTemp ? std::filesystem::path("/tmp") : folder;
}

}  // namespace

std::vector<std::uint8_t> pagePng(const PageImage& page) {
  RgbImage rgb{page.width, page.height, std::vector<std::uint8_t>(page.dots.size() * 3)};
  for (std::size_t i = 0; i < page.dots.size(); ++i) {
    const std::uint8_t shade = page.dots[i] != 0 ? 0x00 : 0xFF;
    rgb.rgb[3 * i] = rgb.rgb[3 * i + 1] = rgb.rgb[3 * i + 2] = shade;
  }
  std::vector<std::uint8_t> png = encodePng(rgb, kSquarePixels);
  // TRANSLATORS: at most 34 columns.
  if (png.empty()) throw PrintFailure{N_("Printer trouble,"), "the page could not be made a PNG"};
  return png;
}

std::string FilePrinter::print(const PageImage& page, const WhileWaiting&) {
  const std::vector<std::uint8_t> png = pagePng(page);
  // Shared like the folders it is made in: a class's prints folder takes
  // every pupil's pages.
  if (const std::error_code ec = makeSharedFolders(folder_)) failToKeep(ec.value(), folder_);
  // O_EXCL: a file of that number that appeared meanwhile is skipped, never replaced.
  for (long number = highestPrintNumber(folder_) + 1;; ++number) {
    const std::filesystem::path path = folder_ / printName(number);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) failToKeep(errno, path);
    shareLikeFolder(fd, folder_);
    writeNewFile(fd, path, png);
    syncFolder(folder_);
    return path.string();
  }
}

// The whole path, which a parent can find from anywhere.
std::string FilePrinter::folderForLater() const {
  std::error_code ec;
  const std::filesystem::path whole = std::filesystem::absolute(folder_, ec);
  return (ec ? folder_ : whole).lexically_normal().string();
}

// For the destination "office" the list is lp -d office -t Crayonwhirligig -o fit-to-page -- FILE.
// The "--" ends the options, so the file name cannot be read as one.
std::vector<std::string> LpPrinter::arguments(const std::string& destination,
                                              const std::string& pageFile) {
  std::vector<std::string> args = {"lp"};
  if (!destination.empty()) args.insert(args.end(), {"-d", destination});
  // fit-to-page: the picture fills the paper and keeps its shape.
  args.insert(args.end(), {"-t", "Crayonwhirligig", "-o", "fit-to-page", "--", pageFile});
  return args;
}

std::string LpPrinter::print(const PageImage& image, const WhileWaiting& whileWaiting) {
  PageFile page;
  makePageFile(page, pageFolder());
  const std::vector<std::uint8_t> png = pagePng(image);
  if (!writeWhole(page.fd, png) || ::fsync(page.fd) != 0) failToKeep(errno, page.path);

  const std::string where = destination_.empty() ? "lp" : "lp:" + destination_;
  const CommandResult run =
      runCommand(arguments(destination_, page.path), timeout_, {}, whileWaiting);
  if (!run.started) {
    // TRANSLATORS: at most 34 columns.
    throw PrintFailure{N_("No printer here,"), "cannot run lp: " + errnoText(run.startError)};
  }
  if (run.timedOut) {
    // TRANSLATORS: at most 34 columns.
    throw PrintFailure{N_("Printer trouble,"), "lp did not finish within " + secondsText(timeout_)};
  }
  if (run.exitStatus != 0) {
    std::string said = run.output.substr(0, run.output.find('\n'));
    // TRANSLATORS: at most 34 columns.
    throw PrintFailure{N_("Printer trouble,"),
                       "lp " +
                           std::string(run.exitStatus < 0 ? "was killed"
                                                          : "exited with status " +
                                                                std::to_string(run.exitStatus)) +
                           (said.empty() ? "" : ": " + said)};
  }
  return where;
}

namespace {
// In the C locale lpstat says "system default destination: NAME".
const std::vector<std::string> kLpstatArguments = {"lpstat", "-d"};
const std::vector<std::string> kLpstatEnvironment = {"LC_ALL=C"};
}  // namespace

std::optional<std::string> defaultPrinterIn(const std::string& lpstatOutput) {
  constexpr std::string_view kSays = "system default destination: ";
  const std::size_t at = lpstatOutput.find(kSays);
  if (at == std::string::npos) return std::nullopt;
  std::string name = lpstatOutput.substr(at + kSays.size());
  name = name.substr(0, name.find_first_of("\r\n"));
  if (name.empty()) return std::nullopt;
  return name;
}

std::optional<std::string> systemDefaultPrinter(std::chrono::milliseconds limit) {
  const CommandResult run = runCommand(kLpstatArguments, limit, kLpstatEnvironment);
  if (!run.succeeded()) return std::nullopt;
  return defaultPrinterIn(run.output);
}

AutoPrinter::AutoPrinter(std::filesystem::path printsFolder, std::chrono::milliseconds limit)
    : printsFolder_(std::move(printsFolder)),
      limit_(limit),
      lpstat_(std::make_unique<RunningCommand>(kLpstatArguments, kLpstatEnvironment)) {}

void AutoPrinter::choose(const WhileWaiting& whileWaiting) {
  const CommandResult& run = waitForCommand(*lpstat_, lpstat_->startedAt() + limit_, whileWaiting);
  const std::optional<std::string> printer =
      run.succeeded() ? defaultPrinterIn(run.output) : std::nullopt;
  if (printer) {
    std::cerr << "crayonwhirligig: prints go to the printer " << printable(*printer) << '\n';
    chosen_ = std::make_unique<LpPrinter>();
  } else {
    std::cerr << "crayonwhirligig: "
              << (run.timedOut ? "lpstat did not answer" : "no default printer")
              << "; prints are kept in " << printable(printsFolder_.string()) << '\n';
    chosen_ = std::make_unique<FilePrinter>(printsFolder_);
  }
  lpstat_.reset();
}

std::string AutoPrinter::print(const PageImage& page, const WhileWaiting& whileWaiting) {
  if (!chosen_) choose(whileWaiting);
  return chosen_->print(page, whileWaiting);
}

std::string AutoPrinter::folderForLater() const {
  return chosen_ ? chosen_->folderForLater() : std::string();
}

void removePagesLeftBehind(const std::filesystem::path& folder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(kPagePrefix) || !name.ends_with(kPrintSuffix)) continue;
    const std::string path = it->path().string();
    // O_NOFOLLOW, O_NONBLOCK: a link or a FIFO of that name is not ours.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
        lockWholeFile(fd) && stillNamed(fd, path)) {
      ::unlink(path.c_str());
    }
    ::close(fd);
  }
}

std::filesystem::path printsFolderOf(const std::filesystem::path& dataDisk) {
  return dataDisk / std::string(kPrintsFolderName);
}

std::unique_ptr<PrinterBackend> makePrinter(const PrinterChoice& choice,
                                            const std::filesystem::path& dataDisk) {
  removePagesLeftBehind(pageFolder());
  if (choice.kind == PrinterChoice::Kind::Auto) {
    return std::make_unique<AutoPrinter>(printsFolderOf(dataDisk));
  }
  const PrinterChoice& chosen = choice;
  if (chosen.kind == PrinterChoice::Kind::Lp) {
    std::cerr << "crayonwhirligig: prints go to the printer "
              << (chosen.argument.empty() ? "lp's default" : printable(chosen.argument)) << '\n';
    return std::make_unique<LpPrinter>(chosen.argument);
  }
  std::cerr << "crayonwhirligig: prints are kept in " << printable(chosen.argument) << '\n';
  return std::make_unique<FilePrinter>(chosen.argument);
}

}  // namespace cw
