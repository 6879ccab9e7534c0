// The making-of's cost to the program: one look at the pad (every tenth of
// a second while a tool runs, inside a pointer poll) beside a copy of the
// screen, and writing the making-of of a long drawing (at every save).

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <random>

#include "shell/program.hpp"
#include "storage/making_of/making_of_file.hpp"
#include "storage/making_of/recorder.hpp"

namespace cw {
namespace {

struct PadBench {
  NullHost host;
  Machine m{host};
  std::unique_ptr<Program> p = std::make_unique<Program>(m);
  PadBench() {
    p->padActive = true;
    p->starImage[0] = 26;  // a 13 by 13 star of colour 3
    p->starImage[2] = 13;
    for (std::size_t i = 4; i < p->starImage.size(); ++i) p->starImage[i] = 0xFF;
    p->pointerX = p->lastPointerX = 100;
    p->pointerY = p->lastPointerY = 80;
  }
};

void copyOfTheScreen(benchmark::State& state) {
  PadBench b;
  ScreenMemory copy{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(b.m.screen.data());
    std::memcpy(copy.data(), b.m.screen.data(), kScreenBytes);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(copyOfTheScreen);

// A pad that changed a little since the last look, the star on it.
void lookAtThePad(benchmark::State& state) {
  PadBench b;
  std::uint8_t stroke = 0;
  for (auto _ : state) {
    b.m.screen[4000] = ++stroke;
    b.p->makingOf.nextSample = 0;
    samplePadForMakingOf(*b.p);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(lookAtThePad);

// An hour of scribbling looked at ten times a second, then written.
void writeAnHoursMakingOf(benchmark::State& state) {
  MakingOf hour;
  ScreenMemory s{};
  std::mt19937 random(7);
  int x = 160, y = 100;
  for (int i = 1; i <= 36000; ++i) {
    for (int d = 0; d < 3; ++d) {
      x = std::clamp(x + static_cast<int>(random() % 5) - 2, 0, kScreenWidth - 1);
      y = std::clamp(y + static_cast<int>(random() % 5) - 2, 0, kScreenHeight - 1);
      putPixel(s, x, y, static_cast<int>(random() % 4));
    }
    recordPad(hour, s, static_cast<VirtualNs>(i) * kMakingOfSampleNs);
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    MakingOf copy = hour;
    bytes = encodeMakingOf(copy).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(writeAnHoursMakingOf)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cw
