/*
 * Matches the whole words first, then the prefixes; whether the printer or folder exists is not
 * looked at here.
 */
#include "module/printer.hpp"

namespace cw {

std::optional<PrinterChoice> parsePrinterChoice(std::string_view text) {
  const auto after = [&](std::string_view prefix) -> std::optional<std::string> {
    // A bare "lp:" fails on the size test, while "lp:office" gives "office".
    if (!text.starts_with(prefix) || text.size() == prefix.size()) return std::nullopt;
    return std::string(text.substr(prefix.size()));
  };
  if (text == "auto") return PrinterChoice{PrinterChoice::Kind::Auto, {}};
  if (text == "lp") return PrinterChoice{PrinterChoice::Kind::Lp, {}};
  if (auto destination = after("lp:")) return PrinterChoice{PrinterChoice::Kind::Lp, *destination};
  if (auto folder = after("file:")) return PrinterChoice{PrinterChoice::Kind::File, *folder};
  return std::nullopt;
}

}  // namespace cw
