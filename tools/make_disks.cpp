// make_disks: the program disk and the add-on diskette, made from the
// readable sources in data/ at build time.
//
//   make_disks DATA OUT [--png DIR]
//
// writes OUT/program (the program disk), OUT/program-LL for every language
// the program has a catalogue for (the same disk, its screens' words in that
// language) and OUT/addon (the add-on diskette); with --png also pictures
// of the screens into DIR, to look at.
//
//   make_disks --sheet SET.stm OUT.png [--page N] [--factor N] [--zoom N]
//
// draws a picture set's contact sheet and lists what is wrong with it
// (tools/set_sheet.hpp).

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/catalogue.hpp"
#include "platform/errors.hpp"
#include "tools/addon_disk.hpp"
#include "tools/disk_files.hpp"
#include "tools/previews.hpp"
#include "tools/set_sheet.hpp"

namespace {

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw cw::SourceError(path.string() + ": cannot be written");
}

int usage() {
  std::cerr << "usage: make_disks DATA OUT [--png DIR]\n"
               "       make_disks --sheet SET.stm OUT.png [--page N] [--factor N] [--zoom N]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--sheet")
    return cw::setSheetCommand(std::vector<std::string>(argv + 2, argv + argc));
  if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--png")) return usage();
  const std::filesystem::path data = argv[1], out = argv[2];
  try {
    const cw::DataSources sources(data);
    const std::vector<cw::DiskFile> program = cw::programDiskFiles(sources);
    std::filesystem::create_directories(out / "program");
    for (const cw::DiskFile& file : program) writeFile(out / "program" / file.name, file.bytes);
    for (const cw::BuiltInCatalogue& built : cw::builtInCatalogues()) {
      std::optional<cw::Catalogue> language = cw::readMoCatalogue(built.moBytes);
      if (!language) throw std::runtime_error(std::string(built.language) + ": a broken catalogue");
      const std::filesystem::path disk = out / ("program-" + std::string(built.language));
      std::filesystem::remove_all(disk);
      std::filesystem::create_directories(disk);
      for (const cw::DiskFile& file : cw::programDiskFiles(sources, *language))
        writeFile(disk / file.name, file.bytes);
    }
    // Made afresh, so that a set taken off the list leaves no file behind.
    std::filesystem::remove_all(out / "addon");
    std::filesystem::create_directories(out / "addon");
    for (const cw::DiskFile& file : cw::addOnDiskFiles(sources))
      writeFile(out / "addon" / file.name, file.bytes);
    if (argc == 5) {
      for (const auto& path : cw::writePreviews(program, argv[4]))
        std::cout << path.string() << "\n";
    }
  } catch (const cw::FatalError& e) {
    std::cerr << "make_disks: error " << e.code << " while " << e.what << "\n";
    return 1;
  } catch (const cw::DiskError& e) {
    std::cerr << "make_disks: error " << e.code << " on " << e.name << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "make_disks: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
