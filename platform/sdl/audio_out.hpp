#pragma once
// The window's one sound device, shared by the beeper and the voice: an
// SDL callback mixes the beeps waiting and the speech being said into the
// device's stream, so a beep never waits for the words nor the words for
// a beep.

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace cw::sdl {

class AudioOut {
 public:
  // Opens the default device (mono, 16 bit); on failure there is no
  // sound and `why` says so.
  bool open(std::string& why);
  void close();
  ~AudioOut() { close(); }

  bool isOpen() const { return device_ != 0; }
  int sampleRate() const { return rate_; }

  // A tone to play from now, after any still playing; dropped when two
  // are waiting already, so the sound never lags the picture.
  void playBeep(const std::vector<std::int16_t>& samples);

  // Speech: `start` cuts what is being said and returns the new
  // utterance's number; samples of an older one are dropped.
  std::uint64_t startSpeech();
  void addSpeech(std::uint64_t utterance, const std::int16_t* samples, std::size_t count);
  bool speechCut(std::uint64_t utterance) const;
  std::size_t speechWaiting() const;  // samples of speech not yet played

 private:
  static void mix(void* self, Uint8* stream, int length);
  void mixInto(std::int16_t* out, std::size_t count);

  SDL_AudioDeviceID device_ = 0;
  int rate_ = 0;
  mutable std::mutex lock_;
  std::deque<std::int16_t> beeps_;
  std::deque<std::int16_t> speech_;
  std::uint64_t utterance_ = 0;
  std::size_t beepLength_ = 0;
};

}  // namespace cw::sdl
