// The platform's hot drawing operations, each beside a plain memory
// operation of the same size measured in the same run: a full-screen paste or
// capture against a memcpy of its 16,000 pixel bytes, a whole-screen fill
// against a memset of the 16,384-byte screen.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "module/xor_line.hpp"
#include "platform/blocks.hpp"
#include "platform/graphics.hpp"
#include "tests/fill_patterns.hpp"

namespace cw {
namespace {

struct Bench {
  NullHost host;
  Machine m{host};
  Bench() {
    for (std::size_t i = 0; i < kScreenBytes; ++i) m.screen[i] = static_cast<std::uint8_t>(i * 37);
  }
};

void memcpyOfAFullBlock(benchmark::State& state) {
  std::vector<std::uint8_t> from(16000, 0x5A), to(16000);
  for (auto _ : state) {
    benchmark::DoNotOptimize(from.data());
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(memcpyOfAFullBlock);

void pasteFullScreen(benchmark::State& state) {
  Bench b;
  std::vector<std::uint8_t> full(kFullScreenBlockBytes);
  captureBlock(b.m, 0, 0, 319, 199, full);
  const auto action = static_cast<PasteAction>(state.range(0));
  for (auto _ : state) {
    pasteBlock(b.m, 0, 0, full, action);
    benchmark::DoNotOptimize(b.m.screen.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(pasteFullScreen)
    ->ArgName("action")  // 0 Xor, 1 Copy, 2 CopyInverted, 3 Or, 4 And
    ->DenseRange(0, 4);

void captureFullScreen(benchmark::State& state) {
  Bench b;
  std::vector<std::uint8_t> full(kFullScreenBlockBytes);
  for (auto _ : state) {
    captureBlock(b.m, 0, 0, 319, 199, full);
    benchmark::DoNotOptimize(full.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(captureFullScreen);

// The shifted path: a block almost as wide as the screen (316 pixels, 79
// bytes a row, 15,800 bytes in all) at x = 1, where every screen byte takes
// the end of one block byte and the start of the next.
void pasteShiftedNearlyFullScreen(benchmark::State& state) {
  Bench b;
  std::vector<std::uint8_t> block(blockBytes(316, 200));
  captureBlock(b.m, 0, 0, 315, 199, block);
  const auto action = static_cast<PasteAction>(state.range(0));
  for (auto _ : state) {
    pasteBlock(b.m, 1, 0, block, action);
    benchmark::DoNotOptimize(b.m.screen.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(pasteShiftedNearlyFullScreen)->ArgName("action")->DenseRange(0, 4);

void captureShiftedNearlyFullScreen(benchmark::State& state) {
  Bench b;
  std::vector<std::uint8_t> block(blockBytes(316, 200));
  for (auto _ : state) {
    captureBlock(b.m, 1, 0, 316, 199, block);
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(captureShiftedNearlyFullScreen);

void pasteXor41x33AtAnOddX(benchmark::State& state) {
  Bench b;
  std::vector<std::uint8_t> block(kWorkBlockBytes);
  captureBlock(b.m, 10, 10, 50, 42, block);
  for (auto _ : state) {
    pasteBlock(b.m, 77, 51, block, PasteAction::Xor);
    benchmark::DoNotOptimize(b.m.screen.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(pasteXor41x33AtAnOddX);

void memsetOfTheScreen(benchmark::State& state) {
  ScreenMemory screen{};
  int value = 0;
  for (auto _ : state) {
    std::memset(screen.data(), ++value, screen.size());
    benchmark::DoNotOptimize(screen.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(memsetOfTheScreen);

// Fills alternate between two colours, so every fill repaints the whole area
// and the screen needs no resetting between them.
void floodFillEmptyScreen(benchmark::State& state) {
  Bench b;
  b.m.screen.fill(0);
  int colour = 1;
  for (auto _ : state) {
    floodFill(b.m, 160, 100, colour, 3);
    colour = 3 - colour;
    benchmark::DoNotOptimize(b.m.screen.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(floodFillEmptyScreen);

void floodFillSpiral(benchmark::State& state) {
  Bench b;
  carveSpiral(b.m.screen);
  int colour = 2;
  for (auto _ : state) {
    floodFill(b.m, 0, 0, colour, 1);
    colour = 5 - colour;  // 2, 3, 2, ...
    benchmark::DoNotOptimize(b.m.screen.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(floodFillSpiral);

void xorLineLongDiagonal(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    xorLine(b.m, 0, 0, 319, 199);
    benchmark::DoNotOptimize(b.m.screen.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(xorLineLongDiagonal);

}  // namespace
}  // namespace cw
