#pragma once
// The window's voice: eSpeak NG says the screen's words into the shared
// sound device. Saying never waits: the words are handed to a thread of
// their own, and a new text cuts the one still being said.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "platform/sdl/audio_out.hpp"

namespace cw::sdl {

class Voice {
 public:
  // Reads eSpeak NG's voices; `available()` is false when it cannot start.
  explicit Voice(AudioOut& out);
  ~Voice();
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  bool available() const { return rate_ > 0; }
  // Whether a voice speaks `language` ("de", "fr_CA", "en").
  bool speaks(const std::string& language) const;
  // Starts saying `words` (UTF-8), cutting what was being said.
  void say(const std::string& language, const std::string& words);

 private:
  struct Request {
    std::string language;
    std::string words;
    std::uint64_t utterance = 0;
  };
  void run();
  void synthesize(const Request& request);

  AudioOut& out_;
  int rate_ = 0;                     // eSpeak NG's samples a second
  std::set<std::string> languages_;  // "de", "fr-fr", "pt-br", ...
  std::string voiceLanguage_;        // the voice set last, on the thread
  std::mutex lock_;
  std::condition_variable wake_;
  std::optional<Request> next_;
  bool stopping_ = false;
  std::thread thread_;
};

// The eSpeak NG language of one of the program's ("fr_CA" -> "fr-ca").
std::string espeakLanguage(const std::string& language);

}  // namespace cw::sdl
