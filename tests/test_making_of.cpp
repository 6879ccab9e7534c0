#include <gif_lib.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/history.hpp"
#include "platform/palette.hpp"
#include "storage/export/making_of_gif.hpp"
#include "storage/making_of/making_of.hpp"
#include "storage/making_of/making_of_file.hpp"
#include "storage/making_of/recorder.hpp"
#include "tests/scenario.hpp"

namespace cw {
namespace {

// ---- Scripts on the built program disk --------------------------------------
// Calibrated on (0, 0) and (330, 210): a raw reading is the hot spot plus 4.

const std::string kCalibrate = R"(
stick 0 0
wait 4000
press bottom
wait 300
release bottom
wait 300
stick 330 210
press bottom
wait 300
release bottom
wait 1000
)";

// A white box from hot spot (x1, y1) to (x2, y2) with the box tool; back on
// the menu afterwards.
std::string box(int x1, int y1, int x2, int y2) {
  const auto stick = [](int x, int y) {
    return "stick " + std::to_string(x + 4) + " " + std::to_string(y + 4) + "\n";
  };
  return "stick 269 46\nwait 100\nclick bottom\nwait 600\nclick top\nwait 800\n" + stick(x1, y1) +
         "wait 400\nclick bottom\nwait 300\n" + stick((x1 + x2) / 2, (y1 + y2) / 2) + "wait 300\n" +
         stick(x2, y2) + "wait 300\nclick bottom\nwait 500\nclick top\nwait 800\n";
}

// Choice 2 (load) or 3 (save) of the file menu with a title, both disk
// prompts answered; back on the menu afterwards.
std::string fileChoice(char choice, const std::string& title) {
  return std::string("stick 199 128\nwait 100\nclick bottom\nwait 1500\nkey ") + choice +
         "\nwait 300\nkey " + title +
         "\nwait 300\nkey <Enter>\nwait 500\nkey k\nwait 500\nkey k\nwait 1500\n";
}

struct Gif {
  std::vector<std::vector<std::uint8_t>> frames;  // each composed, 640 x 480 colour indices
  std::vector<int> delaysCs;
  std::vector<Rgb> colours;
};

// Every frame as it shows, drawn over the ones before (the GIF keeps them).
std::optional<Gif> readGif(const std::filesystem::path& path) {
  int error = 0;
  GifFileType* file = DGifOpenFileName(path.c_str(), &error);
  if (file == nullptr) return std::nullopt;
  if (DGifSlurp(file) != GIF_OK || file->SWidth != kGifWidth || file->SHeight != kGifHeight ||
      file->SColorMap == nullptr) {
    DGifCloseFile(file, &error);
    return std::nullopt;
  }
  Gif gif;
  for (int i = 0; i < file->SColorMap->ColorCount; ++i) {
    const GifColorType c = file->SColorMap->Colors[i];
    gif.colours.push_back({c.Red, c.Green, c.Blue});
  }
  std::vector<std::uint8_t> canvas(kGifWidth * kGifHeight, 0);
  for (int i = 0; i < file->ImageCount; ++i) {
    const SavedImage& image = file->SavedImages[i];
    const GifImageDesc& d = image.ImageDesc;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        canvas[static_cast<std::size_t>((d.Top + y) * kGifWidth + d.Left + x)] =
            image.RasterBits[y * d.Width + x];
      }
    }
    gif.frames.push_back(canvas);
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(file, i, &control);
    gif.delaysCs.push_back(control.DelayTime);
  }
  DGifCloseFile(file, &error);
  return gif;
}

// The screen as the GIF shows it: each pixel 2 wide, 2.4 tall.
std::vector<std::uint8_t> atGifScale(const ScreenMemory& s) {
  std::vector<std::uint8_t> out;
  for (int y = 0; y < kGifHeight; ++y) {
    for (int x = 0; x < kGifWidth; ++x) {
      out.push_back(static_cast<std::uint8_t>(pixelAt(s, x / 2, y * 200 / 480)));
    }
  }
  return out;
}

std::uint8_t gifPixel(const std::vector<std::uint8_t>& frame, int screenX, int screenY) {
  return frame[static_cast<std::size_t>((screenY * 12 / 5) * kGifWidth + 2 * screenX)];
}

// The first frame in which anything is drawn on screen row y from x0 to x1.
std::size_t firstShowing(const Gif& gif, int x0, int x1, int y) {
  for (std::size_t i = 0; i < gif.frames.size(); ++i) {
    for (int x = x0; x <= x1; ++x) {
      if (gifPixel(gif.frames[i], x, y) != 0) return i;
    }
  }
  return gif.frames.size();
}

TEST(MakingOf, ADrawingFinishedInASecondRunPlaysFromItsFirstStrokeAndEndsOnThePicture) {
  TempDir data, out;
  ScenarioOptions options;
  options.dataDisk = data.path();
  // First sitting: a box on the left, saved as CAT.
  const ScenarioResult first = runScenario(
      kCalibrate + box(60, 100, 150, 170) + fileChoice('3', "CAT") + "wait 500\n", options);
  ASSERT_EQ(first.exitCode, 0) << first.log;
  const std::vector<std::uint8_t> firstMakingOf = readFileBytes(data / "CAT.MKO");
  ASSERT_FALSE(firstMakingOf.empty());
  EXPECT_LT(firstMakingOf.size(), 4096u) << "an ordinary drawing's making-of is a few kB";
  // Second sitting: CAT loaded, a box on the right, saved again.
  const ScenarioResult second =
      runScenario(kCalibrate + fileChoice('2', "CAT") + box(200, 100, 250, 170) +
                      fileChoice('3', "CAT") + "wait 500\n",
                  options);
  ASSERT_EQ(second.exitCode, 0) << second.log;

  const ProcessResult r =
      runBinary({"--export", out.path().string(), "--data-disk", data.path().string()});
  ASSERT_EQ(r.exitCode, 0) << r.standardError;
  EXPECT_NE(r.standardOutput.find("CAT -> " + (out / "CAT.gif").string()), std::string::npos)
      << r.standardOutput;
  const std::optional<Gif> gif = readGif(out / "CAT.gif");
  ASSERT_TRUE(gif);
  ASSERT_GE(gif->frames.size(), 3u);
  const Colours exported{0, 1};
  for (int v = 0; v < 4; ++v)
    EXPECT_EQ(gif->colours[static_cast<std::size_t>(v)], rgbOf(v, exported));

  EXPECT_EQ(gif->frames.front(), std::vector<std::uint8_t>(kGifWidth * kGifHeight, 0))
      << "it starts from the blank pad";
  const std::size_t leftBox = firstShowing(*gif, 40, 170, 135);
  const std::size_t rightBox = firstShowing(*gif, 180, 270, 135);
  EXPECT_GT(leftBox, 0u);
  EXPECT_LT(leftBox, rightBox) << "the first sitting's stroke comes first";
  EXPECT_LT(rightBox, gif->frames.size());
  EXPECT_EQ(gif->frames.back(), atGifScale(savedScreen(data / "CAT")))
      << "the last frame is the picture";

  int total = 0;
  for (std::size_t i = 0; i < gif->frames.size(); ++i) {
    SCOPED_TRACE(i);
    // Two boxes and nothing rubbed out: a frame shows part of the picture,
    // never the star, a rubber band or the menu.
    std::size_t strays = 0;
    for (std::size_t at = 0; at < gif->frames[i].size(); ++at) {
      const std::uint8_t v = gif->frames[i][at];
      if (v != 0 && v != gif->frames.back()[at]) ++strays;
    }
    EXPECT_EQ(strays, 0u);
    total += gif->delaysCs[i];
    if (i + 1 == gif->frames.size()) {
      EXPECT_GE(gif->delaysCs[i], 200) << "the picture is held a few seconds";
      continue;
    }
    EXPECT_LE(gif->delaysCs[i], 100) << "no frame stands still for more than a second";
    EXPECT_NE(gif->frames[i], gif->frames[i + 1]) << "every frame changes something";
  }
  EXPECT_GE(total, 1000);
  EXPECT_LE(total, 2000);
}

TEST(MakingOf, TheSameRunWritesTheSameMakingOfAndAClearedPadStartsAfresh) {
  const std::string script =
      kCalibrate + box(60, 100, 150, 170) + fileChoice('3', "CAT") + "wait 500\n";
  TempDir a, b;
  ScenarioOptions options;
  options.dataDisk = a.path();
  ASSERT_EQ(runScenario(script, options).exitCode, 0);
  options.dataDisk = b.path();
  ASSERT_EQ(runScenario(script, options).exitCode, 0);
  EXPECT_EQ(readFileBytes(a / "CAT.MKO"), readFileBytes(b / "CAT.MKO"));
  EXPECT_EQ(readFileBytes(a / "AUTOSAVE.MKO"), readFileBytes(b / "AUTOSAVE.MKO"));

  // CLEAR (cell 10) answered YES, then a small box: the making-of has the
  // blank pad and that box only.
  TempDir c;
  options.dataDisk = c.path();
  const std::string clearYes =
      "stick 130 128\nwait 100\nclick bottom\nwait 1500\n"
      "stick 90 100\nwait 300\nclick bottom\nwait 1500\n";
  ASSERT_EQ(runScenario(kCalibrate + box(60, 100, 150, 170) + clearYes + box(200, 20, 220, 40) +
                            fileChoice('3', "DOG") + "wait 500\n",
                        options)
                .exitCode,
            0);
  const MakingOf dog = decodeMakingOf(readFileBytes(c / "DOG.MKO"));
  ASSERT_GE(dog.frames.size(), 2u);
  EXPECT_TRUE(dog.frames.front().changes.empty()) << "it starts from the blank pad";
  bool leftBoxSeen = false;
  playMakingOf(dog.frames, [&](std::size_t, const ScreenMemory& s) {
    for (int x = 40; x <= 170; ++x) leftBoxSeen = leftBoxSeen || pixelAt(s, x, 135) != 0;
  });
  EXPECT_FALSE(leftBoxSeen) << "what was cleared is not part of it";
  EXPECT_EQ(dog.shown, savedScreen(c / "DOG"));
}

// A drawing that AUTOSAVE replaced goes into the history with its
// making-of, so a parent can still watch it being drawn.
TEST(MakingOf, ADrawingKeptInTheHistoryKeepsItsMakingOf) {
  TempDir data, out;
  ScenarioOptions options;
  options.dataDisk = data.path();
  ASSERT_EQ(runScenario(kCalibrate + box(60, 100, 150, 170) + "wait 500\n", options).exitCode, 0);
  const std::vector<std::uint8_t> firstMakingOf = readFileBytes(data / "AUTOSAVE.MKO");
  const ScreenMemory firstDrawing = savedScreen(data / "AUTOSAVE");
  // The next day: something new, without loading AUTOSAVE.
  ASSERT_EQ(runScenario(kCalibrate + box(200, 100, 250, 170) + "wait 500\n", options).exitCode, 0);
  const std::vector<std::filesystem::path> kept = historyFiles(data.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(readFileBytes(kept[0].string() + ".MKO"), firstMakingOf);
  EXPECT_EQ(decodeMakingOf(readFileBytes(data / "AUTOSAVE.MKO")).shown,
            savedScreen(data / "AUTOSAVE"))
      << "the making-of beside AUTOSAVE is the new drawing's";

  const ProcessResult r = runBinary(
      {"--export", out.path().string(), "--data-disk", data.path().string(), "--export-history"});
  ASSERT_EQ(r.exitCode, 0) << r.standardError;
  const std::string name = kept[0].filename().string();
  const std::optional<Gif> gif = readGif(out / "history" / (name + ".gif"));
  ASSERT_TRUE(gif) << r.standardOutput;
  EXPECT_EQ(gif->frames.back(), atGifScale(firstDrawing));
}

// A picture loaded with a making-of that is not its own (damaged, or left
// from a picture since replaced) loads as ever, and its new making-of
// starts from the picture as loaded.
TEST(MakingOf, APictureWhoseMakingOfCannotBeUsedStartsAFreshOneFromThePicture) {
  ScreenMemory picture{};
  for (int x = 10; x < 50; ++x) putPixel(picture, x, 20, 2);
  MakingOf other;
  ScreenMemory elsewhere{};
  putPixel(elsewhere, 300, 190, 1);
  recordPad(other, elsewhere, 1'000'000'000);
  const struct {
    const char* what;
    std::vector<std::uint8_t> makingOf;
  } cases[] = {
      {"damaged", std::vector<std::uint8_t>{'C', 'W', 'M', 'O', 1, 0x78, 0x9C, 1, 2, 3}},
      {"of another picture", encodeMakingOf(other)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir data;
    writeTextFile(data / "CAT", [&] {
      const std::vector<std::uint8_t> b = screenImageFile(picture);
      return std::string(b.begin(), b.end());
    }());
    writeTextFile(data / "CAT.MKO", std::string(c.makingOf.begin(), c.makingOf.end()));
    ScenarioOptions options;
    options.dataDisk = data.path();
    const ScenarioResult r =
        runScenario(kCalibrate + fileChoice('2', "CAT") + box(200, 100, 250, 170) +
                        fileChoice('3', "CAT") + "wait 500\n",
                    options);
    ASSERT_EQ(r.exitCode, 0) << r.log;
    const ScreenMemory saved = savedScreen(data / "CAT");
    EXPECT_EQ(pixelAt(saved, 30, 20), 2) << "the picture was loaded";
    const MakingOf kept = decodeMakingOf(readFileBytes(data / "CAT.MKO"));
    ScreenMemory start{};
    ASSERT_TRUE(applyChanges(start, kept.frames.front().changes));
    EXPECT_EQ(start, picture) << "it starts from the picture as loaded";
    EXPECT_EQ(kept.shown, saved);
  }
}

// ---- The file ---------------------------------------------------------------

std::vector<std::uint8_t> withHeader(std::uint8_t version,
                                     const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> out{'C', 'W', 'M', 'O', version};
  std::vector<std::uint8_t> packed(compressBound(payload.size()));
  uLongf size = packed.size();
  compress(packed.data(), &size, payload.data(), payload.size());
  out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size));
  return out;
}

// A payload of `count` frames that change nothing.
std::vector<std::uint8_t> manyEmptyFrames(std::size_t count) {
  std::vector<std::uint8_t> payload{100};
  for (std::size_t n = count; n >= 0x80; n >>= 7)
    payload.push_back(static_cast<std::uint8_t>(n | 0x80));
  payload.push_back(static_cast<std::uint8_t>(count >> (7 * (payload.size() - 1))));
  payload.resize(payload.size() + 2 * count, 0);
  return payload;
}

MakingOf smallDrawing() {
  MakingOf r;
  ScreenMemory s{};
  for (int t = 1; t <= 20; ++t) {
    putPixel(s, 10 + t, 20, 3);
    recordPad(r, s, t * 150'000'000LL);
  }
  return r;
}

TEST(MakingOfFile, ADrawingComesBackFrameForFrame) {
  MakingOf r = smallDrawing();
  const MakingOf back = decodeMakingOf(encodeMakingOf(r));
  EXPECT_EQ(back.frames, r.frames);
  EXPECT_EQ(back.bucketMs, r.bucketMs);
  EXPECT_EQ(back.shown, r.shown);
  EXPECT_EQ(makingOfName("CAT.   "), "CAT.MKO");
  EXPECT_EQ(makingOfName("AUTOSAVE"), "AUTOSAVE.MKO");
}

TEST(MakingOfFile, AFileThatIsNotAWholeMakingOfIsRefused) {
  MakingOf r = smallDrawing();
  const std::vector<std::uint8_t> good = encodeMakingOf(r);
  const auto cut = [&](std::size_t n) {
    return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
  };
  std::vector<std::uint8_t> longer = good;
  longer.push_back(0);
  // The stream again after its end, as two files joined would be.
  std::vector<std::uint8_t> twice = good;
  twice.insert(twice.end(), good.begin() + 5, good.end());
  // A frame whose run reaches past the screen: gap 16380, length 8, and
  // the eight bytes (so that only the screen's end stops it).
  std::vector<std::uint8_t> offScreen{100, 1, 0, 12, 0x9C, 0x80, 0x01, 8};
  offScreen.resize(offScreen.size() + 8, 0xFF);
  const struct {
    const char* what;
    std::vector<std::uint8_t> file;
    const char* why;
  } cases[] = {
      {"empty", {}, "not a making-of"},
      {"another format", screenImageFile(ScreenMemory{}), "not a making-of"},
      {"a later version", withHeader(2, {100, 1, 0, 0}), "newer version"},
      {"cut in the header", cut(3), "not a making-of"},
      {"cut in the stream", cut(good.size() / 2), "cut short"},
      {"cut at the end", cut(good.size() - 1), "cut short"},
      {"more after the stream", longer, "damaged"},
      {"a second stream after the first", twice, "damaged"},
      {"no frames", withHeader(1, {100, 0}), "count of frames"},
      {"more frames than bytes", withHeader(1, {100, 0xFF, 0xFF, 0x03, 0, 0}), "count of frames"},
      {"more frames than any drawing", withHeader(1, manyEmptyFrames(200'000)), "count of frames"},
      {"no frame spacing", withHeader(1, {0, 1, 0, 0}), "spacing"},
      {"changes off the screen", withHeader(1, offScreen), "off the screen"},
      {"changes longer than the file", withHeader(1, {100, 1, 0, 50, 0, 3, 1}), "cut short"},
      {"bytes after the last frame", withHeader(1, {100, 1, 0, 0, 7}), "more after"},
      {"a number that never ends", withHeader(1, std::vector<std::uint8_t>(20, 0xFF)),
       "number too long"},
      {"a stream that inflates without end",
       withHeader(1, std::vector<std::uint8_t>(std::size_t{20} << 20, 0)), "more than any"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      decodeMakingOf(c.file);
      ADD_FAILURE() << "taken";
    } catch (const MakingOfError& e) {
      EXPECT_NE(e.why.find(c.why), std::string::npos) << e.why;
    }
  }
}

// The runs of changed bytes a making-of holds, each checked against the
// screen's end before it is copied: a damaged or hostile file must not
// write past it. The screen has room after it here, so that a run that
// got through would show there instead of overwriting the test.
TEST(MakingOfFile, ARunOfChangesMustEndOnTheScreen) {
  // A gap and a length as the file numbers them, then the bytes.
  const auto run = [](std::size_t gap, std::size_t length) {
    std::vector<std::uint8_t> out;
    for (const std::size_t n : {gap, length}) {
      std::size_t v = n;
      for (; v >= 0x80; v >>= 7) out.push_back(static_cast<std::uint8_t>(v | 0x80));
      out.push_back(static_cast<std::uint8_t>(v));
    }
    out.resize(out.size() + length, 0xA5);
    return out;
  };
  const auto joined = [](std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const struct {
    const char* what;
    std::vector<std::uint8_t> changes;
    bool taken;
  } cases[] = {
      {"a run that ends on the last byte", run(16380, 4), true},
      {"the whole screen", run(0, kScreenBytes), true},
      {"a run that ends a byte past", run(16380, 5), false},
      {"a run far past the end", run(16000, 400), false},
      {"a byte after a whole screen", joined(run(0, kScreenBytes), run(0, 1)), false},
      {"a gap to the end, then a byte", run(kScreenBytes, 1), false},
      {"a gap past the end", run(kScreenBytes + 1, 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    struct {
      ScreenMemory screen{};
      std::array<std::uint8_t, 1024> after{};
    } memory;
    EXPECT_EQ(applyChanges(memory.screen, c.changes), c.taken);
    EXPECT_EQ(std::count(memory.after.begin(), memory.after.end(), 0), 1024)
        << "written past the screen";
    if (c.taken) {
      EXPECT_EQ(memory.screen[kScreenBytes - 1], 0xA5);
    }
  }
}

TEST(MakingOfFile, ABrokenOrStrayMakingOfGetsNoGifAndThePictureStillExports) {
  TempDir data, out;
  ScreenMemory picture{};
  putPixel(picture, 5, 5, 3);
  MakingOf r = smallDrawing();
  std::vector<std::uint8_t> cut = encodeMakingOf(r);
  cut.resize(cut.size() / 2);
  const auto write = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
    writeTextFile(data / name, std::string(bytes.begin(), bytes.end()));
  };
  write("CUT", screenImageFile(r.shown));
  write("CUT.MKO", cut);
  write("STRAY", screenImageFile(picture));  // replaced from elsewhere
  write("STRAY.MKO", encodeMakingOf(r));
  write("GOOD", screenImageFile(r.shown));
  write("GOOD.MKO", encodeMakingOf(r));
  write("PLAIN", screenImageFile(picture));

  const ProcessResult e =
      runBinary({"--export", out.path().string(), "--data-disk", data.path().string()});
  EXPECT_EQ(e.exitCode, 1);
  EXPECT_NE(e.standardError.find("CUT: no GIF: its making-of is refused: damaged or cut short"),
            std::string::npos)
      << e.standardError;
  EXPECT_NE(e.standardError.find("STRAY: no GIF: its making-of does not end on the picture"),
            std::string::npos)
      << e.standardError;
  for (const char* name : {"CUT", "STRAY", "GOOD", "PLAIN"}) {
    EXPECT_TRUE(std::filesystem::exists(out / (std::string(name) + ".png"))) << name;
  }
  EXPECT_TRUE(std::filesystem::exists(out / "GOOD.gif"));
  for (const char* name : {"CUT", "STRAY", "PLAIN"}) {
    EXPECT_FALSE(std::filesystem::exists(out / (std::string(name) + ".gif"))) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(out / "CUT.MKO.png")) << "a making-of is no picture";
}

TEST(MakingOfGif, PausesAreCutAndTheDrawingPlaysInTenToTwentySeconds) {
  const auto at = [](std::vector<std::int64_t> times) {
    std::vector<MakingOfFrame> frames;
    for (const std::int64_t t : times) frames.push_back({t, {}});
    return frames;
  };
  const struct {
    const char* what;
    std::vector<MakingOfFrame> frames;
  } cases[] = {
      {"the pad alone", at({0})},
      {"three quick strokes", at({0, 100, 200, 300})},
      {"a stroke, a night, a stroke", at({0, 100, 200, 40'000'000, 40'000'100})},
      {"a long even drawing",
       [] {
         std::vector<std::int64_t> t;
         for (std::int64_t i = 0; i < 20'000; ++i) t.push_back(i * 100);
         std::vector<MakingOfFrame> f;
         for (const std::int64_t v : t) f.push_back({v, {}});
         return f;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<GifStep> steps = gifSteps(c.frames);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front().frame, 0u) << "the pad it started from comes first";
    EXPECT_EQ(steps.back().frame, c.frames.size() - 1) << "the picture comes last";
    int total = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      total += steps[i].delayCs;
      if (i > 0) {
        EXPECT_GT(steps[i].frame, steps[i - 1].frame);
      }
      if (i + 1 < steps.size()) {
        EXPECT_LE(steps[i].delayCs, 100) << i;
      }
    }
    EXPECT_GE(steps.back().delayCs, 300);
    EXPECT_GE(total, 1000);
    EXPECT_LE(total, 2000);
  }
}

// A pause longer than a second plays as one second would, also when the
// drawing is sped up to fit: a night between two sittings takes no more
// of the animation than a second of hesitation.
TEST(MakingOfGif, APauseLongerThanASecondPlaysAsASecond) {
  std::vector<MakingOfFrame> frames;
  for (std::int64_t i = 0; i <= 20; ++i) frames.push_back({i * 1000, {}});
  const std::size_t night = frames.size();  // the first frame after it
  for (std::int64_t i = 0; i <= 20; ++i) frames.push_back({40'000'000 + i * 1000, {}});
  const std::vector<GifStep> steps = gifSteps(frames);
  ASSERT_EQ(steps.size(), frames.size()) << "a step for each frame";
  const int second = steps[night - 2].delayCs;  // the frames a second apart
  const int longer = steps[night - 1].delayCs;  // the night before frame `night`
  EXPECT_LT(second, 100) << "sped up to fit";
  EXPECT_LE(std::abs(longer - second), 4) << "one tick of rounding at most";
}

// The GIF plays again and again: its loop extension says so (a count of 0).
TEST(MakingOfGif, TheAnimationLoopsForEver) {
  const std::vector<std::uint8_t> gif = makingOfGif(smallDrawing().frames, Colours{});
  const std::string bytes(gif.begin(), gif.end());
  const std::size_t at = bytes.find("NETSCAPE2.0");
  ASSERT_NE(at, std::string::npos) << "no loop extension";
  // A sub-block of 3 bytes: 1, the loop count (little-endian), then the end.
  EXPECT_EQ(bytes.substr(at + 11, 5), std::string("\x03\x01\x00\x00\x00", 5));
}

// ---- Long drawings ----------------------------------------------------------

// A child scribbling for a virtual hour, looked at ten times a second: a
// line of dots wandering over the screen, now and then a whole-screen fill.
TEST(MakingOf, AnHourOfDrawingStaysUnderAMegabyteAndStillEndsOnThePad) {
  const struct {
    const char* what;
    int fillEverySamples;
    int dotsPerSample;
  } cases[] = {
      {"scribbling", 3000, 3},
      {"filling again and again", 5, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakingOf r;
    ScreenMemory s{};
    std::mt19937 random(7);
    int x = 160, y = 100;
    constexpr int kSamples = 36000;
    for (int i = 1; i <= kSamples; ++i) {
      for (int d = 0; d < c.dotsPerSample; ++d) {
        x = std::clamp(x + static_cast<int>(random() % 5) - 2, 0, kScreenWidth - 1);
        y = std::clamp(y + static_cast<int>(random() % 5) - 2, 0, kScreenHeight - 1);
        putPixel(s, x, y, static_cast<int>(random() % 4));
      }
      if (i % c.fillEverySamples == 0) {
        for (int py = 0; py < kScreenHeight; ++py) {
          for (int px = 0; px < kScreenWidth; ++px)
            putPixel(s, px, py, (i / c.fillEverySamples) % 4);
        }
      }
      recordPad(r, s, static_cast<VirtualNs>(i) * kMakingOfSampleNs);
    }
    const std::vector<std::uint8_t> file = encodeMakingOf(r);
    EXPECT_LE(file.size(), kMostMakingOfFileBytes);
    const MakingOf back = decodeMakingOf(file);
    EXPECT_EQ(back.shown, s);
    EXPECT_GT(back.frames.size(), 100u) << "thinned, not dropped";
    EXPECT_GE(back.frames.back().timeMs, 3'599'000);
    const std::vector<GifStep> steps = gifSteps(back.frames);
    int total = 0;
    for (const GifStep& step : steps) total += step.delayCs;
    EXPECT_LE(total, 2000);
    EXPECT_GE(total, 1000);
  }
}

}  // namespace
}  // namespace cw
