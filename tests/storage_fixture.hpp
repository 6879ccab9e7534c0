#pragma once
// A Program on the built program disk and a fresh data disk, driven by a
// keyboard that hands out queued keys and keeps a copy of the screen as it
// takes each one, so a test sees every prompt and message the child saw.
// With no key left the keyboard closes the program, as a closed window
// would: a routine that waits for more keys than the test gave ends.

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/machine.hpp"
#include "shell/program.hpp"
#include "tests/scenario.hpp"

namespace cw::storagetest {

struct Keyboard final : NullHost {
  Machine* machine = nullptr;
  std::deque<std::string> keys;
  std::vector<ScreenMemory> screenAtKey;  // the screen as each key was taken
  std::vector<std::string> events;        // "beep", "save ...", "print ..."
  int beeps = 0;
  // Runs as the key of that index (from 0) is taken: the child changing
  // the disk before answering.
  std::function<void(std::size_t)> onKey;
  // With no key left, this many more polls find none before the keyboard
  // closes the program; the top button is down from read `topDownFrom` on
  // (counting its reads from 0), never when it is -1.
  int emptyPolls = 0;
  int topDownFrom = -1;
  int topReads = 0;

  bool buttonDown(Button button, VirtualNs) override {
    if (button != Button::Top) return false;
    return topDownFrom >= 0 && topReads++ >= topDownFrom;
  }

  // What the number row's keys 1, 2, ... 0 type, as on a French keyboard
  // ("&\x82\"'(-\x8a_\x87\x85"); empty: their digits. A digit queued is
  // that key: the questions that ask for a number still get the digit.
  std::string numberRow;

  std::string pollKey(VirtualNs now) override { return take(now, false); }
  std::string pollDigitKey(VirtualNs now) override { return take(now, true); }
  std::string take(VirtualNs, bool asDigit);
  void beep(VirtualNs) override { ++beeps; }
  void logEvent(VirtualNs, const std::string& event) override { events.push_back(event); }
};

// Keys as a script's `key` steps name them: "CAT" is three keys, "<Enter>"
// one; each argument is either a text or one key name.
std::deque<std::string> keys(std::initializer_list<std::string_view> typed);

class StorageTest : public ::testing::Test {
 protected:
  StorageTest();

  // Queues the keys and runs the routine until it returns; false when the
  // keys ran out first.
  bool run(void (*routine)(Program&), std::initializer_list<std::string_view> typed);

  // A recognisable pad: stripes of the four colours and a diagonal.
  void drawPad();
  std::vector<std::string> dataDiskFiles() const;  // host names, sorted
  std::vector<std::uint8_t> dataFile(const std::string& hostName) const;
  void writeDataFile(const std::string& hostName, const std::vector<std::uint8_t>& bytes) const;
  // The screen as the nth key (from 0) was taken.
  const ScreenMemory& atKey(std::size_t n) const { return keyboard.screenAtKey.at(n); }

  TempDir data, addOn;
  Keyboard keyboard;
  std::unique_ptr<Machine> m;
  std::unique_ptr<Program> p;
};

// The screen memory a pad block image shows.
ScreenMemory screenOf(std::span<const std::uint8_t> fullScreenBlock);

}  // namespace cw::storagetest
