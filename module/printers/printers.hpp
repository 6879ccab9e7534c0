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
#include <vector>

#include "module/printer.hpp"

namespace cw {

// The page as a PNG file: black dots on white paper.
std::vector<std::uint8_t> pagePng(const PageImage& page);

class FilePrinter final : public PrinterBackend {
 public:
  explicit FilePrinter(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::string print(const PageImage& page) override;

 private:
  std::filesystem::path folder_;
};

class LpPrinter final : public PrinterBackend {
 public:
  // An empty destination is the system's default printer.
  explicit LpPrinter(std::string destination = {}) : destination_(std::move(destination)) {}
  std::string print(const PageImage& page) override;

  // The argument list `lp` is started with for the page file.
  static std::vector<std::string> arguments(const std::string& destination,
                                            const std::string& pageFile);
  // How long the spooler may take to accept a page before it counts as failed.
  static constexpr std::chrono::seconds kTimeout{60};

 private:
  std::string destination_;
};

// The system's default printer as `lpstat -d` names it; nullopt when there
// is none or no lpstat.
std::optional<std::string> systemDefaultPrinter();

// Where `auto` keeps its prints when there is no printer: a folder beside
// the data disk, named after it ("Crayonwhirligig" -> "Crayonwhirligig prints").
std::filesystem::path printsFolderBeside(const std::filesystem::path& dataDisk);

// The backend a choice names; `auto` asks the system whether it has a
// default printer. Says on standard error where the prints will go.
std::unique_ptr<PrinterBackend> makePrinter(const PrinterChoice& choice,
                                            const std::filesystem::path& dataDisk);

}  // namespace cw
