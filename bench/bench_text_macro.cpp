// Text and drawing macros, each beside a baseline measured in the same run:
// a 100-move picture at the pad's largest size against drawing the same
// 100 lines with drawLine (what the interpreter adds is the parsing), and 25
// rows of printLine with scrolling against a memmove of the screen memory
// per scroll.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics.hpp"
#include "platform/macro.hpp"
#include "platform/text.hpp"

namespace cw {
namespace {

constexpr int kMoves = 100;
constexpr int kScale = 44;  // the largest size a child can place, 11 pixels a step
constexpr const char kLetters[] = "ruldefgh";

struct Move {
  char letter;
  int count;
};

// Goes round in rough circles about the middle of the screen, and now and
// then off its edges, as a large picture does.
std::vector<Move> pictureMoves() {
  std::vector<Move> moves;
  for (int i = 0; i < kMoves; ++i) moves.push_back({kLetters[i % 8], 1 + (i * 7) % 5});
  return moves;
}

std::string pictureCommand() {
  std::string command = "bm 160 , 100s " + std::to_string(kScale) + "c 3";
  for (const Move& move : pictureMoves()) command += move.letter + std::to_string(move.count);
  return command;
}

struct Segment {
  int x1, y1, x2, y2;
};

struct Direction {
  int dx, dy;
};

Direction directionOf(char letter) {
  switch (letter) {
    case 'r': return {1, 0};
    case 'u': return {0, -1};
    case 'l': return {-1, 0};
    case 'd': return {0, 1};
    case 'e': return {1, -1};
    case 'f': return {1, 1};
    case 'g': return {-1, 1};
    default: return {-1, -1};  // h
  }
}

std::vector<Segment> pictureSegments() {
  std::vector<Segment> segments;
  int x = 160;
  int y = 100;
  for (const Move& move : pictureMoves()) {
    const int length = kScale * move.count / 4;
    const Direction d = directionOf(move.letter);
    segments.push_back({x, y, x + d.dx * length, y + d.dy * length});
    x += d.dx * length;
    y += d.dy * length;
  }
  return segments;
}

void drawMacroPictureAtScale44(benchmark::State& state) {
  NullHost host;
  Machine m(host);
  const std::string command = pictureCommand();
  for (auto _ : state) {
    drawMacro(m, command);
    benchmark::DoNotOptimize(m.screen.data());
  }
  state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(drawMacroPictureAtScale44);

void sameLinesWithDrawLine(benchmark::State& state) {
  NullHost host;
  Machine m(host);
  const std::vector<Segment> segments = pictureSegments();
  for (auto _ : state) {
    for (const Segment& s : segments) drawLine(m, s.x1, s.y1, s.x2, s.y2, 3);
    benchmark::DoNotOptimize(m.screen.data());
  }
  state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(sameLinesWithDrawLine);

const std::string kRowText = "The quick brown fox jumps over the dog.";  // 39 columns

// From row `firstRow`, 25 printLine calls: from row 1 the last two scroll,
// from row 24 every one does.
void printLines(benchmark::State& state) {
  NullHost host;
  Machine m(host);
  const int firstRow = static_cast<int>(state.range(0));
  for (auto _ : state) {
    setTextPosition(m, firstRow, 1);
    for (int i = 0; i < 25; ++i) printLine(m, kRowText);
    benchmark::DoNotOptimize(m.screen.data());
  }
  state.SetItemsProcessed(state.iterations() * 25);
}
BENCHMARK(printLines)->Arg(1)->Arg(24);

// What 25 scrolls cost at least: moving the screen memory 25 times.
void memmoveOfTheScreen25Times(benchmark::State& state) {
  std::vector<std::uint8_t> screen(kScreenBytes, 0x5A);
  for (auto _ : state) {
    for (int i = 0; i < 25; ++i) {
      std::memmove(screen.data(), screen.data() + 320, screen.size() - 320);
      benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(screen.data());
  }
}
BENCHMARK(memmoveOfTheScreen25Times);

}  // namespace
}  // namespace cw
