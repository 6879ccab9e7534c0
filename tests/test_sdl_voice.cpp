// The window's voice: eSpeak NG's words reach the sound device, mixed
// with the beeps, in the child's language only.

#include <gtest/gtest.h>

#include <stdlib.h>  // setenv

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "platform/sdl/audio_out.hpp"
#include "platform/sdl/sdl_host.hpp"
#include "platform/sdl/virtual_devices.hpp"
#include "platform/sdl/voice.hpp"
#include "scenario.hpp"

namespace cw {
namespace {

std::vector<std::int16_t> samplesIn(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// The stretch from the first to the last sample louder than a whisper.
struct Loud {
  std::size_t first = 0, last = 0;
  bool any = false;
};
Loud loudPart(const std::vector<std::int16_t>& samples) {
  Loud loud;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] > 500 || samples[i] < -500) {
      if (!loud.any) loud.first = i;
      loud.last = i;
      loud.any = true;
    }
  }
  return loud;
}

// SDL's disk audio driver plays into a file at the pace of a real device.
TEST(WindowVoice, TheWordsReachTheSoundDeviceAsSpeechOfTheirLength) {
  const TempDir dir;
  const auto file = dir / "audio.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  sdl::useHeadlessVideoForTests();
  WindowOptions options;
  options.allowHeadlessVideo = true;
  {
    const std::unique_ptr<Host> host = makeWindowHost(options);
    host->say(0, "en", "Try again? Yes or no?");
    // Wait for what is waited for: the words, then a second of quiet after them.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      const Loud loud = loudPart(samplesIn(file));
      const std::size_t heard = samplesIn(file).size();
      if (loud.any && heard > loud.last + 48000) break;
      ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << "no words were heard";
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  unsetenv("SDL_AUDIODRIVER");
  const Loud loud = loudPart(samplesIn(file));
  const double seconds = static_cast<double>(loud.last - loud.first) / 48000;
  EXPECT_GT(seconds, 0.8) << "five words";
  EXPECT_LT(seconds, 4.0);
}

TEST(WindowVoice, ALanguageIsSpokenOnlyByAVoiceOfItsOwn) {
  sdl::AudioOut silent;  // never opened: nothing is played
  sdl::Voice voice(silent);
  ASSERT_TRUE(voice.available());
  for (const char* language : {"en", "de", "fr", "es", "it", "nl", "sv", "pt", "fr_CA", "de_AT"}) {
    EXPECT_TRUE(voice.speaks(language)) << language;
  }
  for (const char* language : {"xx", "tlh", "d"}) EXPECT_FALSE(voice.speaks(language)) << language;
  EXPECT_EQ(sdl::espeakLanguage("pt_BR"), "pt-br");
}

TEST(WindowVoice, ANewTextCutsTheOldOnesSamples) {
  sdl::AudioOut out;
  const std::uint64_t first = out.startSpeech();
  const std::int16_t some[3] = {1, 2, 3};
  out.addSpeech(first, some, 3);
  const std::uint64_t second = out.startSpeech();
  EXPECT_TRUE(out.speechCut(first));
  EXPECT_FALSE(out.speechCut(second));
}

}  // namespace
}  // namespace cw
