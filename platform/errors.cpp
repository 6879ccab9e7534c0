/*
 * Maps error numbers to fixed texts and rewraps a DiskError as a FatalError, keeping its number,
 * without touching the disk or the clock.
 */
#include "platform/errors.hpp"

namespace cw {

std::string errorMessage(int code) {
  switch (code) {
    case errc::kIllegalCall: return "Illegal function call";
    case errc::kFileNotFound: return "File not found";
    case errc::kBadFileMode: return "Bad file mode";
    case errc::kFileAlreadyOpen: return "File already open";
    case errc::kDeviceIoError: return "Device I/O error";
    case errc::kDiskFull: return "Disk full";
    case errc::kInputPastEnd: return "Input past end";
    case errc::kBadFileName: return "Bad file name";
    case errc::kWriteProtected: return "Disk write protected";
    case errc::kDiskNotReady: return "Disk not ready";
    case errc::kPathFileAccess: return "Path/File access error";
    case errc::kInternalError: return "Internal error";
    case errc::kFileTooBig: return "File too big for its destination";
    // A number not listed still yields a text: 58 gives "Error 58".
    default: return "Error " + std::to_string(code);
  }
}

FatalError fatalFrom(const DiskError& e) {
  // An error thrown without a file name gets the general wording; one naming CAT gives "using the
  // file CAT".
  return {e.code, e.name.empty() ? std::string("a disk operation") : "using the file " + e.name};
}

}  // namespace cw
