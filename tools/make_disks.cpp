// Placeholder: generates empty disks until the generator lands.
#include <filesystem>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::filesystem::create_directories(std::filesystem::path(argv[2]) / "program");
  std::filesystem::create_directories(std::filesystem::path(argv[2]) / "addon");
  return 0;
}
