// Reading aloud: from the moment a text is on the screen (printed, and the
// program waits for the child) to the first sample of its speech in the
// window's sound device, through the program's speech and eSpeak NG.
// Target: under 300 ms. Also what handing the words over costs the
// program itself: it must never delay a frame (1/60 s).

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "platform/devices.hpp"
#include "platform/machine.hpp"
#include "platform/sdl/audio_out.hpp"
#include "platform/sdl/voice.hpp"
#include "platform/text.hpp"

namespace cw {
namespace {

// A host that hands the words to the window's voice, as the window does.
class VoiceHost final : public NullHost {
 public:
  explicit VoiceHost(sdl::Voice& voice) : voice_(voice) {}
  void say(VirtualNs, const std::string& language, const std::string& words) override {
    voice_.say(language, words);
  }

 private:
  sdl::Voice& voice_;
};

struct Speaking {
  sdl::AudioOut audio;  // not opened: the samples wait in it, unplayed
  sdl::Voice voice{audio};
  VoiceHost host{voice};
  Machine machine{host};
  Speaking() { machine.speech.on = true; }
};

void BM_TextOnScreenToFirstSpokenSample(benchmark::State& state) {
  Speaking s;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    setTextPosition(s.machine, 22, 6);
    printLine(s.machine, "Try again (Y/N)?");
    pollKey(s.machine);  // the program waits for the answer: the words go
    while (s.audio.speechWaiting() == 0) std::this_thread::yield();
    const auto took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    s.audio.startSpeech();  // cuts the rest
  }
}
BENCHMARK(BM_TextOnScreenToFirstSpokenSample)->UseManualTime()->Unit(benchmark::kMillisecond);

// What the program's own thread spends on it: the words handed over, not said.
void BM_HandingTheWordsOver(benchmark::State& state) {
  Speaking s;
  for (auto _ : state) {
    setTextPosition(s.machine, 22, 6);
    printLine(s.machine, "Try again (Y/N)?");
    pollKey(s.machine);
  }
}
BENCHMARK(BM_HandingTheWordsOver)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cw
