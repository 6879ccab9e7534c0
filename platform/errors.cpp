#include "platform/errors.hpp"

#include "platform/catalogue.hpp"
#include "platform/machine.hpp"

namespace cw {

std::string errorMessage(int code) {
  switch (code) {
    // TRANSLATORS: at most 28 columns.
    case errc::kIllegalCall: return N_("Illegal function call");
    // TRANSLATORS: at most 28 columns.
    case errc::kFileNotFound: return N_("File not found");
    // TRANSLATORS: at most 28 columns.
    case errc::kBadFileMode: return N_("Bad file mode");
    // TRANSLATORS: at most 28 columns.
    case errc::kFileAlreadyOpen: return N_("File already open");
    // TRANSLATORS: at most 28 columns.
    case errc::kDeviceIoError: return N_("Device I/O error");
    // TRANSLATORS: at most 28 columns.
    case errc::kDiskFull: return N_("Disk full");
    // TRANSLATORS: at most 28 columns.
    case errc::kInputPastEnd: return N_("Input past end");
    // TRANSLATORS: at most 28 columns.
    case errc::kBadFileName: return N_("Bad file name");
    // TRANSLATORS: at most 28 columns.
    case errc::kWriteProtected: return N_("Disk write protected");
    // TRANSLATORS: at most 28 columns.
    case errc::kDiskNotReady: return N_("Disk not ready");
    // TRANSLATORS: at most 28 columns.
    case errc::kPathFileAccess: return N_("Path/File access error");
    // TRANSLATORS: at most 28 columns.
    case errc::kInternalError: return N_("Internal error");
    // TRANSLATORS: at most 32 columns.
    case errc::kFileTooBig: return N_("File too big for its destination");
    default: return "Error " + std::to_string(code);
  }
}

std::string errorMessage(const Machine& m, int code) {
  const std::string english = errorMessage(code);
  // TRANSLATORS: at most 8 columns.
  if (english.starts_with("Error ")) return std::string(tr(m, "Error ")) + english.substr(6);
  return std::string(tr(m, english));
}

FatalError fatalError(int code, const char* english, std::vector<std::string> names) {
  return {code, fillIn(english, names), english, std::move(names)};
}

std::string fillIn(std::string_view text, const std::vector<std::string>& names) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::size_t index = next;
    std::size_t end = i + 2;
    const bool plain = text.substr(i, 2) == "%s";
    const bool numbered = text[i] == '%' && i + 3 < text.size() && text[i + 1] >= '1' &&
                          text[i + 1] <= '9' && text.substr(i + 2, 2) == "$s";
    if (numbered) {
      index = static_cast<std::size_t>(text[i + 1] - '1');
      end = i + 4;
    }
    if ((plain || numbered) && index < names.size()) {
      out += names[index];
      next = index + 1;
      i = end - 1;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string shownDetail(const Machine& m, const FatalError& e) {
  return e.shown == nullptr ? e.what : fillIn(tr(m, e.shown), e.names);
}

FatalError fatalFrom(const DiskError& e) {
  // TRANSLATORS: the report's line of what the program was doing when it
  // had to stop, wrapped onto lines of 38 columns (no width limit).
  if (e.name.empty()) return fatalError(e.code, N_("a disk operation"), {});
  // TRANSLATORS: as "a disk operation" (no width limit); %s is the file's name.
  return fatalError(e.code, N_("using the file %s"), {e.name});
}

}  // namespace cw
