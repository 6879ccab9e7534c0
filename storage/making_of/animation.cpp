#include "storage/making_of/animation.hpp"

#include <algorithm>

#include "platform/errors.hpp"
#include "storage/making_of/making_of_file.hpp"

namespace cw {
namespace {

constexpr double kLongestPauseMs = 1000;  // a longer pause is cut to this
constexpr double kShortestPlayMs = 7000;  // the drawing's part, without the hold
constexpr double kLongestPlayMs = 17000;
constexpr int kTickCs = 4;  // the animation's steps: 25 a second
constexpr int kShortestHoldCs = 300;
constexpr int kShortestGifCs = 1000;
// Never longer than a second without a change, but for the hold.
constexpr int kLongestStillCs = 100;

// The pauses between frames as played, in milliseconds: cut to a second,
// then scaled so that they add up to between 7 and 17 seconds, never one
// longer than a second.
std::vector<double> playedPauses(const std::vector<MakingOfFrame>& frames) {
  std::vector<double> pauses;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    const double gap = static_cast<double>(frames[i].timeMs - frames[i - 1].timeMs);
    pauses.push_back(std::clamp(gap, 0.0, kLongestPauseMs));
  }
  const auto playedWith = [&](double scale) {
    double sum = 0;
    for (const double p : pauses) sum += std::min(p * scale, kLongestPauseMs);
    return sum;
  };
  const double length = playedWith(1.0);
  double scale = 1.0;
  if (length > kLongestPlayMs) {
    scale = kLongestPlayMs / length;
  } else if (length > 0 && length < kShortestPlayMs) {
    // Slowed down as far as the one-second limit lets it: the scale whose
    // played length is the shortest, found by halving its range.
    double low = 1.0, high = 1.0;
    while (playedWith(high) < kShortestPlayMs && high < 1e9) high *= 2;
    for (int i = 0; i < 60; ++i) {
      const double mid = (low + high) / 2;
      (playedWith(mid) < kShortestPlayMs ? low : high) = mid;
    }
    scale = high;
  }
  for (double& p : pauses) p = std::min(p * scale, kLongestPauseMs);
  return pauses;
}

struct Box {
  int x0 = kScreenWidth, y0 = kScreenHeight, x1 = -1, y1 = -1;
  bool empty() const { return x1 < 0; }
};

Box changedBox(const ScreenMemory& a, const ScreenMemory& b) {
  Box box;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (pixelAt(a, x, y) == pixelAt(b, x, y)) continue;
      box.x0 = std::min(box.x0, x);
      box.x1 = std::max(box.x1, x);
      box.y0 = std::min(box.y0, y);
      box.y1 = std::max(box.y1, y);
    }
  }
  return box;
}

// The screen row an output row shows: 480 rows for 200, each 2.4 tall.
constexpr int screenRowOf(int gifRow) { return gifRow * kScreenHeight / kGifHeight; }
constexpr int firstGifRowOf(int screenRow) {
  return (screenRow * kGifHeight + kScreenHeight - 1) / kScreenHeight;
}

GifImage imageOf(const ScreenMemory& screen, const Box& box, int delayCs) {
  GifImage image;
  image.left = 2 * box.x0;
  image.width = 2 * (box.x1 - box.x0 + 1);
  image.top = firstGifRowOf(box.y0);
  image.height = firstGifRowOf(box.y1 + 1) - image.top;
  image.delayCs = delayCs;
  image.pixels.reserve(static_cast<std::size_t>(image.width) *
                       static_cast<std::size_t>(image.height));
  for (int row = image.top; row < image.top + image.height; ++row) {
    const int y = screenRowOf(row);
    for (int i = 0; i < image.width; ++i) {
      image.pixels.push_back(static_cast<std::uint8_t>(pixelAt(screen, (image.left + i) / 2, y)));
    }
  }
  return image;
}

}  // namespace

std::vector<GifStep> gifSteps(const std::vector<MakingOfFrame>& frames) {
  std::vector<GifStep> steps;
  if (frames.empty()) return steps;
  const std::vector<double> pauses = playedPauses(frames);
  // Each frame falls on the tick its played time reaches; the first frame
  // (the pad the drawing started from) has the first tick to itself.
  double at = 0;
  long long previousTick = 0;
  steps.push_back({0, 0});
  // A pause of a second spans a second's ticks, whatever the rounding.
  constexpr long long kLongestPauseTicks = 100 / kTickCs;
  for (std::size_t i = 1; i < frames.size(); ++i) {
    at += pauses[i - 1];
    const long long tick = std::clamp(static_cast<long long>(at / (kTickCs * 10)), 1LL,
                                      previousTick + kLongestPauseTicks);
    if (tick == previousTick) {
      steps.back().frame = i;
      continue;
    }
    steps.back().delayCs = static_cast<int>(tick - previousTick) * kTickCs;
    steps.push_back({i, 0});
    previousTick = tick;
  }
  int played = 0;
  for (const GifStep& s : steps) played += s.delayCs;
  steps.back().delayCs = std::max(kShortestHoldCs, kShortestGifCs - played);
  return steps;
}

bool animateMakingOf(const std::vector<MakingOfFrame>& frames,
                     const std::function<bool(const GifImage&)>& put) {
  const std::vector<GifStep> steps = gifSteps(frames);
  bool ok = true;
  // Steps that show the pad as the step before do not count as images:
  // their time goes to the step before.
  ScreenMemory shown{};
  bool first = true;
  std::size_t step = 0;
  ScreenMemory pending{};
  int pendingDelay = 0;
  const auto flush = [&] {
    const Box box =
        first ? Box{0, 0, kScreenWidth - 1, kScreenHeight - 1} : changedBox(shown, pending);
    ok = ok && put(imageOf(pending, box.empty() ? Box{0, 0, 0, 0} : box, pendingDelay));
    shown = pending;
    first = false;
  };
  bool havePending = false;
  const bool played = playMakingOf(frames, [&](std::size_t i, const ScreenMemory& screen) {
    if (step >= steps.size() || steps[step].frame != i) return;
    if (havePending && changedBox(pending, screen).empty()) {
      const bool last = step + 1 == steps.size();
      pendingDelay = last ? std::min(pendingDelay, kLongestStillCs) + steps[step].delayCs
                          : std::min(pendingDelay + steps[step].delayCs, kLongestStillCs);
    } else {
      if (havePending) flush();
      pending = screen;
      pendingDelay = steps[step].delayCs;
      havePending = true;
    }
    ++step;
  });
  if (havePending) flush();
  return ok && played;
}

PlayableMakingOf playableMakingOf(DiskDrive& drive, const std::string& name,
                                  const ScreenMemory& picture) {
  return playableMakingOf([&] { return drive.readFile(makingOfName(name)); }, picture);
}

PlayableMakingOf playableMakingOf(const std::function<std::vector<std::uint8_t>()>& read,
                                  const ScreenMemory& picture) {
  std::vector<std::uint8_t> file;
  try {
    file = read();
  } catch (const DiskError& e) {
    if (e.code == errc::kFileNotFound) return {};  // a picture saved without one
    return {{}, "its making-of cannot be read: " + errorMessage(e.code)};
  }
  MakingOf record;
  try {
    record = decodeMakingOf(file);
  } catch (const MakingOfError& e) {
    return {{}, "its making-of is refused: " + e.why};
  }
  // One that goes on past the picture (a save cut short) plays up to it.
  if (record.shown != picture && !cutMakingOfAt(record, picture)) {
    return {{}, "its making-of does not end on the picture (the picture was replaced)"};
  }
  return {std::move(record), {}};
}

}  // namespace cw
