#pragma once
// The desktop's printers: PNG files in a folder, and the system printer
// through `lp`. Both hand on the page as a PNG with square pixels, which at
// the page's 4:3 shape keeps the picture's shape on paper. A library of its
// own (cw_printers), as it needs libpng and starting programs, which the
// browser build has not.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "module/printer.hpp"
#include "module/printers/run_command.hpp"

namespace cw {

// The page as a PNG file: black dots on white paper.
std::vector<std::uint8_t> pagePng(const PageImage& page);

class FilePrinter final : public PrinterBackend {
 public:
  explicit FilePrinter(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::string print(const PageImage& page, const WhileWaiting& whileWaiting = {}) override;
  std::string folderForLater() const override;

 private:
  std::filesystem::path folder_;
};

class LpPrinter final : public PrinterBackend {
 public:
  // An empty destination is the system's default printer.
  explicit LpPrinter(std::string destination = {},
                     std::chrono::milliseconds timeout = std::chrono::seconds(10))
      : destination_(std::move(destination)), timeout_(timeout) {}
  std::string print(const PageImage& page, const WhileWaiting& whileWaiting = {}) override;

  // The argument list `lp` is started with for the page file.
  static std::vector<std::string> arguments(const std::string& destination,
                                            const std::string& pageFile);

 private:
  std::string destination_;
  // How long the spooler may take to accept a page before it counts as
  // failed: a spooler that answers takes well under a second, and a child
  // does not wait longer than some seconds for "Printer trouble".
  std::chrono::milliseconds timeout_;
};

constexpr std::chrono::seconds kDefaultPrinterLimit{3};
// The system's default printer as `lpstat -d` names it; nullopt when there
// is none, no lpstat, or no answer within the limit.
std::optional<std::string> systemDefaultPrinter(
    std::chrono::milliseconds limit = kDefaultPrinterLimit);
// The printer named in what `lpstat -d` said in the C locale.
std::optional<std::string> defaultPrinterIn(const std::string& lpstatOutput);

// `auto`: the system's default printer if it has one, else PNG files in the
// prints folder. `lpstat -d` is asked in the background as the backend is
// made, so that a print server that does not answer never holds up the
// start; the first print takes its answer, waiting (and answering the
// window) for what is left of kDefaultPrinterLimit, and gives it up after.
class AutoPrinter final : public PrinterBackend {
 public:
  explicit AutoPrinter(std::filesystem::path printsFolder,
                       std::chrono::milliseconds limit = kDefaultPrinterLimit);
  std::string print(const PageImage& page, const WhileWaiting& whileWaiting = {}) override;
  std::string folderForLater() const override;

 private:
  void choose(const WhileWaiting& whileWaiting);

  std::filesystem::path printsFolder_;
  std::chrono::milliseconds limit_;
  std::unique_ptr<RunningCommand> lpstat_;
  std::unique_ptr<PrinterBackend> chosen_;
};

// Where `auto` keeps its prints when there is no printer: a folder inside
// the data disk, so that every user who can save there (a class on a
// shared folder) can keep a print too. Its name is no picture's (too long,
// and a blank), so neither the child's listing nor a save ever meets it.
constexpr std::string_view kPrintsFolderName = "Pictures to print";
std::filesystem::path printsFolderOf(const std::filesystem::path& dataDisk);

// Removes from the folder (the temporary one, where `lp` is given its
// pages) the page files of this user that no running print holds: those
// a run that was killed while it printed left behind. makePrinter does
// this at every start.
void removePagesLeftBehind(const std::filesystem::path& folder);

// The backend a choice names. Says on standard error where the prints will
// go (`auto`: once it knows, at the first print).
std::unique_ptr<PrinterBackend> makePrinter(const PrinterChoice& choice,
                                            const std::filesystem::path& dataDisk);

}  // namespace cw
