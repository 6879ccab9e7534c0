#include "platform/errors.hpp"

#include "platform/machine.hpp"

namespace cw {

std::string errorMessage(int code) {
  switch (code) {
    case errc::kIllegalCall: return N_("Illegal function call");
    case errc::kFileNotFound: return N_("File not found");
    case errc::kBadFileMode: return N_("Bad file mode");
    case errc::kFileAlreadyOpen: return N_("File already open");
    case errc::kDeviceIoError: return N_("Device I/O error");
    case errc::kDiskFull: return N_("Disk full");
    case errc::kInputPastEnd: return N_("Input past end");
    case errc::kBadFileName: return N_("Bad file name");
    case errc::kWriteProtected: return N_("Disk write protected");
    case errc::kDiskNotReady: return N_("Disk not ready");
    case errc::kPathFileAccess: return N_("Path/File access error");
    case errc::kInternalError: return N_("Internal error");
    case errc::kFileTooBig: return N_("File too big for its destination");
    default: return "Error " + std::to_string(code);
  }
}

std::string errorMessage(const Machine& m, int code) {
  const std::string english = errorMessage(code);
  if (english.starts_with("Error ")) return std::string(tr(m, "Error ")) + english.substr(6);
  return std::string(tr(m, english));
}

FatalError fatalFrom(const DiskError& e) {
  return {e.code, e.name.empty() ? std::string("a disk operation") : "using the file " + e.name};
}

}  // namespace cw
