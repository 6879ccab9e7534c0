// Placeholder: the disk drive is being built; these stubs let the tree link.
#include "platform/drive.hpp"

#include "platform/errors.hpp"

namespace cw {

DiskDrive::DiskDrive(std::filesystem::path program, std::filesystem::path data,
                     std::filesystem::path addOn)
    : program_(std::move(program)), data_(std::move(data)), addOn_(std::move(addOn)) {}

const std::filesystem::path& DiskDrive::folder(Disk disk) const {
  switch (disk) {
    case Disk::Data: return data_;
    case Disk::AddOn: return addOn_;
    case Disk::Program: break;
  }
  return program_;
}

std::vector<std::uint8_t> DiskDrive::readFile(std::string_view name) {
  throw DiskError{errc::kFileNotFound, std::string(name)};
}

void DiskDrive::writeFile(std::string_view name, const std::vector<std::uint8_t>&) {
  throw DiskError{errc::kDeviceIoError, std::string(name)};
}

std::vector<std::string> DiskDrive::list(std::string_view) { return {}; }

std::string DiskDrive::canonicalName(std::string_view name) { return std::string(name); }

void DiskDrive::failIfFaulted(DriveFault::When) {}

}  // namespace cw
