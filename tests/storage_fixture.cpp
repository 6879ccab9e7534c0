/*
 * Supports tests that run program routines against a scripted keyboard. The constructor ties
 * machine, keyboard and program together, and run() then queues keys and calls one routine. As the
 * routine polls, take() records the screen and hands over the next key, or throws WindowClosed
 * once keys and spare polls are gone, which run() turns into false.
 */
#include "tests/storage_fixture.hpp"

#include <algorithm>
#include <fstream>

#include "platform/blocks.hpp"
#include "platform/graphics.hpp"
#include "platform/script/script.hpp"

namespace cw::storagetest {

std::string Keyboard::take(VirtualNs, bool asDigit) {
  // The count drops only while the queue is empty: with emptyPolls at 2, two polls return an empty
  // string and the third throws.
  if (keys.empty() && emptyPolls-- > 0) return {};
  if (keys.empty()) throw WindowClosed{};
  // The hook runs before the push, so the size is still this key's index, 0 for the first.
  if (onKey) onKey(screenAtKey.size());
  screenAtKey.push_back(machine->screen);
  std::string key = keys.front();
  keys.pop_front();
  const bool rowKey = key.size() == 1 && key[0] >= '0' && key[0] <= '9' && !numberRow.empty();
  // Key "1" gives index (1 + 9) % 10 = 0 and "0" gives 9, so numberRow needs ten characters.
  if (rowKey && !asDigit)
    return std::string(1, numberRow[static_cast<std::size_t>((key[0] - '0' + 9) % 10)]);
  return key;
}

std::deque<std::string> keys(std::initializer_list<std::string_view> typed) {
  std::deque<std::string> out;
  for (std::string_view t : typed) {
    // A lone "<" or "<>" is too short for a key name and is typed character by character.
    if (t.size() > 2 && t.front() == '<' && t.back() == '>') {
      for (const Step& step : parseScript("key " + std::string(t) + "\n")) {
        for (std::string_view rest = step.keys; !rest.empty();) {
          const std::string_view key = firstKey(rest);
          out.emplace_back(key);
          rest.remove_prefix(key.size());
        }
      }
    } else {
      for (char c : t) out.emplace_back(1, c);
    }
  }
  return out;
}

StorageTest::StorageTest() {
  m = std::make_unique<Machine>(keyboard,
                                DiskDrive(CW_BUILT_PROGRAM_DISK, data.path(), addOn.path()));
  keyboard.machine = m.get();
  p = std::make_unique<Program>(*m);
  clearScreen(*m);
  captureBlock(*m, 0, 0, 319, 199, p->padImage);
  captureBlock(*m, 0, 0, 319, 199, p->menuImage);
}

bool StorageTest::run(void (*routine)(Program&), std::initializer_list<std::string_view> typed) {
  // Unused keys from an earlier run are dropped, but screenAtKey keeps growing, so atKey() indices
  // carry on across runs.
  keyboard.keys = keys(typed);
  try {
    routine(*p);
  } catch (const WindowClosed&) {
    return false;
  }
  return true;
}

void StorageTest::drawPad() {
  for (int c = 0; c < 4; ++c) fillBox(*m, 0, 50 * c, 319, 50 * c + 49, c);
  // The diagonal shares colour 3 with the bottom stripe, so it shows only in the upper three.
  drawLine(*m, 0, 0, 319, 199, 3);
  captureBlock(*m, 0, 0, 319, 199, p->padImage);
  clearScreen(*m);
}

std::vector<std::string> StorageTest::dataDiskFiles() const {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(data.path()))
    names.push_back(e.path().filename().string());
  // Directory iteration has no specified order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> StorageTest::dataFile(const std::string& hostName) const {
  return readFileBytes(data / hostName);
}

void StorageTest::writeDataFile(const std::string& hostName,
                                const std::vector<std::uint8_t>& bytes) const {
  std::ofstream out(data / hostName, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

ScreenMemory screenOf(std::span<const std::uint8_t> fullScreenBlock) {
  // A separate machine keeps the paste off the screen of the machine under test.
  NullHost host;
  Machine shown(host);
  pasteBlock(shown, 0, 0, fullScreenBlock, PasteAction::Copy);
  return shown.screen;
}

}  // namespace cw::storagetest
