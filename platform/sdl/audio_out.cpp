/*
 * Queues beeps and speech as 16-bit samples and adds the two together, sample by sample, whenever
 * SDL asks for a buffer. Callers append to the queues while SDL's audio thread drains them through
 * mix, so both sides take lock_. Speech carries an utterance number: startSpeech raises it, and
 * addSpeech drops samples that come with any other.
 */
#include "platform/sdl/audio_out.hpp"

#include <algorithm>

namespace cw::sdl {

bool AudioOut::open(std::string& why) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = SDL_GetError();
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = &AudioOut::mix;
  want.userdata = this;
  SDL_AudioSpec have{};
  // Only the rate may differ from what was asked, so samples must be made for rate_; SDL converts
  // the rest.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    why = SDL_GetError();
    return false;
  }
  rate_ = have.freq;
  SDL_PauseAudioDevice(device_, 0);  // plays silence until there is something to play
  return true;
}

void AudioOut::close() {
  // No lock_ is held here: SDL waits for a running callback, and that callback needs lock_.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
}

void AudioOut::playBeep(const std::vector<std::int16_t>& samples) {
  const std::lock_guard<std::mutex> hold(lock_);
  beepLength_ = samples.size();
  // The limit is counted in lengths of the new tone: at 4800 samples, 9600 waiting still let it
  // in, 9601 do not.
  if (beeps_.size() > 2 * beepLength_) return;
  beeps_.insert(beeps_.end(), samples.begin(), samples.end());
}

std::uint64_t AudioOut::startSpeech() {
  const std::lock_guard<std::mutex> hold(lock_);
  speech_.clear();
  return ++utterance_;
}

void AudioOut::addSpeech(std::uint64_t utterance, const std::int16_t* samples, std::size_t count) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (utterance != utterance_) return;
  speech_.insert(speech_.end(), samples, samples + count);
}

bool AudioOut::speechCut(std::uint64_t utterance) const {
  const std::lock_guard<std::mutex> hold(lock_);
  return utterance != utterance_;
}

std::size_t AudioOut::speechWaiting() const {
  const std::lock_guard<std::mutex> hold(lock_);
  return speech_.size();
}

void AudioOut::mix(void* self, Uint8* stream, int length) {
  static_cast<AudioOut*>(self)->mixInto(reinterpret_cast<std::int16_t*>(stream),
                                        static_cast<std::size_t>(length) / sizeof(std::int16_t));
}

// Called on SDL's audio thread for every buffer the device plays.
void AudioOut::mixInto(std::int16_t* out, std::size_t count) {
  const std::lock_guard<std::mutex> hold(lock_);
  for (std::size_t i = 0; i < count; ++i) {
    int sum = 0;
    if (!beeps_.empty()) {
      sum += beeps_.front();
      beeps_.pop_front();
    }
    if (!speech_.empty()) {
      sum += speech_.front();
      speech_.pop_front();
    }
    // Two loud samples can exceed 16 bits: 30000 + 10000 is played as 32767 instead of wrapping to
    // a negative value.
    out[i] = static_cast<std::int16_t>(std::clamp(sum, -32768, 32767));
  }
}

}  // namespace cw::sdl
