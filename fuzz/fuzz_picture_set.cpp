// The picture-set loader and the picture strings it hands to the drawing
// language, on arbitrary set files. A set is taken whole or refused with
// error 54 or 62, leaving the loaded set as it was; every picture of a set
// taken is drawn on the picture menu and placed at the largest size at the
// screen's far corners without a platform error, and its sizing outline,
// walked twice, leaves the screen as it found it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "pictures/picture_set.hpp"
#include "pictures/picture_strings.hpp"
#include "platform/drive.hpp"
#include "platform/errors.hpp"
#include "platform/machine.hpp"
#include "shell/program.hpp"

namespace fs = std::filesystem;

namespace {

fs::path gDisk;

void drawEveryPicture(cw::Program& p) {
  for (int i = 0; i < p.pictureCount; ++i) {
    cw::drawMenuPicture(p, i, 40, 40);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{319, 199}, std::pair{160, 100}}) {
      cw::drawPlacedPicture(p, i, x, y, 11, 1 + i % 3);
      const cw::ScreenMemory before = p.machine.screen;
      cw::traceOutlineWithoutButtons(p, i, x, y, 313);
      cw::traceOutlineWithoutButtons(p, i, x, y, 313);
      if (p.machine.screen != before) std::abort();  // an outline that does not take itself off
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gDisk = fs::temp_directory_path() / ("cw-fuzz-set-" + std::to_string(::getpid()));
  fs::create_directories(gDisk);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ofstream(gDisk / "FUZZ.STM", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  cw::NullHost host;
  cw::Machine machine(host, cw::DiskDrive(gDisk, gDisk, gDisk));
  const auto program = std::make_unique<cw::Program>(machine);
  cw::Program& p = *program;
  p.pictureStrings[0] = "r4";
  p.pictureCount = 1;
  try {
    cw::loadPictureSet(p, "FUZZ.STM");
  } catch (const cw::FatalError& e) {
    if (e.code != cw::errc::kBadFileMode && e.code != cw::errc::kInputPastEnd) std::abort();
    if (p.pictureCount != 1 || p.pictureStrings[0] != "r4") std::abort();  // not whole-or-nothing
    return 0;
  }
  if (p.pictureCount < 1 || p.pictureCount > cw::kPictureSlots) std::abort();
  for (int i = 0; i < p.pictureCount; ++i) {
    if (!cw::pictureStringFault(p.pictureStrings[i]).empty()) std::abort();
  }
  drawEveryPicture(p);
  return 0;
}
