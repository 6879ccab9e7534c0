#pragma once
// The host interface: the few things the platform needs from the machine it
// runs on. The script host (platform/script) and the window host
// (platform/sdl) implement it. A host never calls the program.

#include <cstdint>
#include <string>

#include "platform/screen_memory.hpp"

namespace cw {

using VirtualNs = std::int64_t;  // virtual time since start, in nanoseconds

enum class Button { Bottom, Top };  // joystick button 1 and button 2

struct RawStick {
  int x = 0;
  int y = 0;
};

// What the display shows: the colour register of the adapter.
struct Colours {
  int background = 0;  // 0-15; 8-15 also brighten the palette colours
  int palette = 1;     // 0: green, red, brown; 1: cyan, magenta, white
};

// Thrown out of an input call when the user closed the window (or the
// script ended); caught in main, which keeps the drawing and exits 0.
struct WindowClosed {};

class Host {
 public:
  virtual ~Host() = default;

  // Input. `now` is the virtual clock at the call; the script host applies
  // its steps at the first input call at or after their time. Each call may
  // throw WindowClosed.
  virtual RawStick readJoystick(VirtualNs now) = 0;
  virtual bool buttonDown(Button button, VirtualNs now) = 0;
  // "" when no key waits, else one character, or NUL + scan character for
  // an extended key. Takes at most one key per call.
  virtual std::string pollKey(VirtualNs now) = 0;
  // The same for a question that asks for a number: a key of the
  // keyboard's number row gives its digit whatever the layout types with
  // it (a French keyboard's 1 types "&"), as the keypad's keys do.
  virtual std::string pollDigitKey(VirtualNs now) { return pollKey(now); }

  // Called by `beep` after the clock was charged the tone's length.
  virtual void beep(VirtualNs now) = 0;

  // Called whenever the virtual clock crosses a 1/60 s frame boundary,
  // wherever in the program that happens: the window host shows the screen
  // (if it changed) and sleeps while the clock runs ahead of real time.
  virtual void frame(const ScreenMemory& screen, const Colours& colours, VirtualNs now) = 0;

  // After WindowClosed, when the program has something the user must read
  // before it ends (that the drawing could not be kept as AUTOSAVE, and
  // where it went): a host that can takes the close back, showing frames
  // and taking input again until the next close, and says true. The
  // script host stays closed.
  virtual bool reopen() { return false; }

  // A few words for the parent beside the program's name, in the window's
  // title (where the prints are kept). Called by printScreen; a host
  // without a title shows nothing.
  virtual void showInTitle(const std::string& /*words*/) {}
  // Asked before every input call: true, once, when the user has gone away
  // without closing (a browser tab hidden) and may never come back. The
  // program then keeps the drawing as AUTOSAVE, as at a close, and goes on
  // where it was.
  virtual bool keepDrawingAsked() { return false; }

  // Says `words` (UTF-8) in `language` ("en", "de", "fr_CA"), cutting
  // whatever it was still saying; called when the program waits for the
  // child after putting words on the screen, with the speak setting on. A
  // host that cannot speak, or has no voice for the language, stays
  // silent: never the words of one language in the voice of another.
  virtual void say(VirtualNs /*now*/, const std::string& /*language*/,
                   const std::string& /*words*/) {}

  // One line of the event log ("beep", "save PATH", "print PATH", "fatal
  // CODE MESSAGE"); the host decides where it goes.
  virtual void logEvent(VirtualNs now, const std::string& event) = 0;
};

// A host with nothing attached: fixed stick, buttons up, no keys. For the
// disk generator, benchmarks and unit tests of pure platform code.
class NullHost : public Host {
 public:
  RawStick readJoystick(VirtualNs) override { return {}; }
  bool buttonDown(Button, VirtualNs) override { return false; }
  std::string pollKey(VirtualNs) override { return {}; }
  void beep(VirtualNs) override {}
  void frame(const ScreenMemory&, const Colours&, VirtualNs) override {}
  void logEvent(VirtualNs, const std::string&) override {}
};

}  // namespace cw
