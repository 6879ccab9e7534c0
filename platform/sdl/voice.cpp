#include "platform/sdl/voice.hpp"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace cw::sdl {
namespace {

constexpr int kBufferMilliseconds = 100;  // eSpeak NG hands on samples this often
constexpr int kWordsPerMinute = 150;      // a little slower than its default, for a child

// What one synthesis hands to the callback through eSpeak NG's user data.
struct Utterance {
  AudioOut* out;
  std::uint64_t number;
  int fromRate;
  double position = 0;  // where in the input the next output sample falls
  std::int16_t previous = 0;
};

// Linear interpolation from eSpeak NG's rate to the device's.
void resampleInto(Utterance& u, const short* samples, int count, std::vector<std::int16_t>& out) {
  const double step = static_cast<double>(u.fromRate) / u.out->sampleRate();
  out.clear();
  while (u.position < count) {
    const auto i = static_cast<int>(u.position);
    const double fraction = u.position - i;
    const double before = i == 0 ? u.previous : samples[i - 1];
    out.push_back(static_cast<std::int16_t>(before + (samples[i] - before) * fraction));
    u.position += step;
  }
  u.position -= count;
  if (count > 0) u.previous = samples[count - 1];
}

// Called by espeak_Synth on the voice's thread; 1 stops the synthesis.
int takeSamples(short* samples, int count, espeak_EVENT* events) {
  auto* u = static_cast<Utterance*>(events->user_data);
  if (u->out->speechCut(u->number)) return 1;
  if (samples == nullptr || count <= 0) return 0;
  std::vector<std::int16_t> resampled;
  resampleInto(*u, samples, count, resampled);
  u->out->addSpeech(u->number, resampled.data(), resampled.size());
  return 0;
}

// eSpeak NG lists each voice's languages as a priority byte and a name,
// again and again, ended by a zero byte.
void addLanguages(const espeak_VOICE& voice, std::set<std::string>& into) {
  const char* p = voice.languages;
  while (p != nullptr && *p != 0) {
    const std::string name(p + 1);
    if (!name.empty()) into.insert(name);
    p += 1 + name.size() + 1;
  }
}

// eSpeak NG is started once for the whole run and never ended:
// espeak_Terminate waits for a thread of its own that, in synchronous
// mode, never wakes, and would hang the program's end.
int startEspeakOnce() {
  static const int rate = [] {
    const int r = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, kBufferMilliseconds, nullptr, 0);
    if (r <= 0) return 0;
    espeak_SetSynthCallback(&takeSamples);
    espeak_SetParameter(espeakRATE, kWordsPerMinute, 0);
    return r;
  }();
  return rate;
}

}  // namespace

std::string espeakLanguage(const std::string& language) {
  std::string out = language;
  std::replace(out.begin(), out.end(), '_', '-');
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

Voice::Voice(AudioOut& out) : out_(out) {
  rate_ = startEspeakOnce();
  if (rate_ == 0) return;
  for (const espeak_VOICE** v = espeak_ListVoices(nullptr); v != nullptr && *v != nullptr; ++v) {
    addLanguages(**v, languages_);
  }
  thread_ = std::thread([this] { run(); });
}

Voice::~Voice() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  out_.startSpeech();  // cuts a synthesis under way
  wake_.notify_one();
  thread_.join();
}

bool Voice::speaks(const std::string& language) const {
  const std::string wanted = espeakLanguage(language);
  if (languages_.count(wanted) != 0) return true;
  // "fr-ca" without a voice of its own: any voice of "fr", but never of
  // another language.
  const std::string base = wanted.substr(0, wanted.find('-'));
  return std::any_of(languages_.begin(), languages_.end(),
                     [&](const std::string& l) { return l == base || l.starts_with(base + "-"); });
}

void Voice::say(const std::string& language, const std::string& words) {
  if (!available()) return;
  const std::uint64_t utterance = out_.startSpeech();
  {
    const std::lock_guard<std::mutex> hold(lock_);
    next_ = Request{language, words, utterance};
  }
  wake_.notify_one();
}

void Voice::run() {
  for (;;) {
    Request request;
    {
      std::unique_lock<std::mutex> hold(lock_);
      wake_.wait(hold, [&] { return stopping_ || next_.has_value(); });
      if (stopping_) return;
      request = std::move(*next_);
      next_.reset();
    }
    synthesize(request);
  }
}

void Voice::synthesize(const Request& request) {
  const std::string language = espeakLanguage(request.language);
  if (language != voiceLanguage_) {
    espeak_VOICE wanted{};
    wanted.languages = language.c_str();
    if (espeak_SetVoiceByProperties(&wanted) != EE_OK) return;
    voiceLanguage_ = language;
  }
  Utterance u{&out_, request.utterance, rate_};
  espeak_Synth(request.words.c_str(), request.words.size() + 1, 0, POS_CHARACTER, 0,
               espeakCHARS_UTF8, nullptr, &u);
}

}  // namespace cw::sdl
