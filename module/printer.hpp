#pragma once
// Where printScreen's pages go. A backend takes one page, as the bytes of a
// PNG file, and either says where it went (for the event log) or throws
// PrintFailure; printScreen then tells the child. main chooses the backend
// from --printer; a host may bring its own (the browser opens its print
// dialog on the page).
//
//   file:DIR   numbered PNG files print-0001.png, ... in DIR (made if
//              missing), never overwriting one
//   lp         the system's default printer, through `lp`
//   lp:DEST    the printer DEST, through `lp -d DEST`
//   auto       lp when the system has a default printer, else file: with
//              the prints folder beside the data disk

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

struct PrintFailure {
  std::string forChild;  // a few words for the screen's row 22 ("No printer here,")
  std::string detail;    // what went wrong, for the parent (standard error, the event log)
};

class PrinterBackend {
 public:
  virtual ~PrinterBackend() = default;
  // Prints one page; returns where it went: the PNG file's path, or the
  // printer ("lp", "lp:DEST"). Throws PrintFailure.
  virtual std::string print(std::span<const std::uint8_t> pagePng) = 0;
};

class FilePrinter final : public PrinterBackend {
 public:
  explicit FilePrinter(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::string print(std::span<const std::uint8_t> pagePng) override;
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

class LpPrinter final : public PrinterBackend {
 public:
  // An empty destination is the system's default printer.
  explicit LpPrinter(std::string destination = {}) : destination_(std::move(destination)) {}
  std::string print(std::span<const std::uint8_t> pagePng) override;

  // The argument list `lp` is started with for the page file.
  static std::vector<std::string> arguments(const std::string& destination,
                                            const std::string& pageFile);
  // How long the spooler may take to accept a page before it counts as failed.
  static constexpr std::chrono::seconds kTimeout{60};

 private:
  std::string destination_;
};

struct PrinterChoice {
  enum class Kind { Auto, File, Lp };
  Kind kind = Kind::Auto;
  std::string argument;  // the folder of file:, the destination of lp:
};

// "auto", "lp", "lp:DEST", "file:DIR"; nullopt for anything else (an empty
// folder or destination too).
std::optional<PrinterChoice> parsePrinterChoice(std::string_view text);

// The system's default printer as `lpstat -d` names it; nullopt when there
// is none or no lpstat.
std::optional<std::string> systemDefaultPrinter();

// Where `auto` keeps its prints when there is no printer: a folder beside
// the data disk, named after it ("Crayonwhirligig" -> "Crayonwhirligig prints").
std::filesystem::path printsFolderBeside(const std::filesystem::path& dataDisk);

}  // namespace cw
