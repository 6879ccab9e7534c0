#pragma once
// The script host: the program's host for tests, demos and replays. No
// window, no sound, no sleeping: the program runs on the virtual clock as
// fast as it can, and the host plays its script against that clock, so the
// same script gives the same screens, beeps and files every time.

#include <iosfwd>
#include <string>
#include <vector>

#include "platform/host.hpp"
#include "platform/machine.hpp"
#include "platform/script/script.hpp"

namespace cw {

class ScriptHost final : public Host {
 public:
  // Events go to `log`, one line each, virtual milliseconds first.
  ScriptHost(std::vector<Step> steps, std::ostream& log);

  // The machine whose screen and colours `dump` and `png` write. main and
  // the scenario tests call it once, right after making the machine.
  void watch(const Machine& machine) { machine_ = &machine; }

  // From now on SIGTERM, SIGINT and SIGHUP close the run at the next input
  // call, as a closed window would: the program keeps the drawing and ends
  // as it does for a window. main calls it; tests need not.
  void closeOnSignals();

  // Each input call first applies every step due at `now`; a step is due
  // at the first input call at or after its time, so a dump never catches
  // a routine half-way. Past the last step, or at `quit`, they throw
  // WindowClosed, as does every input call after that.
  RawStick readJoystick(VirtualNs now) override;
  bool buttonDown(Button button, VirtualNs now) override;
  std::string pollKey(VirtualNs now) override;

  void beep(VirtualNs) override {}  // logged by logEvent, like every event
  void frame(const ScreenMemory&, const Colours&, VirtualNs) override {}
  void logEvent(VirtualNs now, const std::string& event) override;

  // Why the script stopped early ("line 7: cannot write out/a.png"), or ""
  // when it ran to its end or to `quit`. A `dump` or `png` that cannot be
  // written ends the run as a closed window would, and main then fails.
  const std::string& failure() const { return failure_; }

 private:
  struct ButtonState {
    bool held = false;
    bool clickPending = false;  // a click not yet seen by a read
  };

  void advance(VirtualNs now);
  void apply(const Step& step);
  [[noreturn]] void close();
  void writeOrFail(const Step& step);
  ButtonState& state(Button b) { return b == Button::Bottom ? bottom_ : top_; }

  std::vector<Step> steps_;
  std::vector<VirtualNs> due_;  // the virtual time of each step
  VirtualNs end_ = 0;           // the sum of all waits
  std::size_t next_ = 0;        // the first step not yet applied
  bool closed_ = false;
  bool closeOnSignals_ = false;
  std::string failure_;

  RawStick stick_{};
  ButtonState bottom_{}, top_{};
  std::string keys_;       // queued keys, as Step::keys holds them
  std::size_t keyAt_ = 0;  // the first not yet taken

  const Machine* machine_ = nullptr;
  std::ostream& log_;
};

}  // namespace cw
