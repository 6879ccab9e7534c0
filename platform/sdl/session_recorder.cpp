#include "platform/sdl/session_recorder.hpp"

namespace cw::sdl {

namespace {

std::size_t indexOf(Button b) { return b == Button::Bottom ? 0 : 1; }

}  // namespace

SessionRecorder::SessionRecorder(std::ostream& out) : out_(out) {
  // The session may have listed or loaded pictures: a replay on another
  // data disk would go another way from there.
  out_ << "# A window session, recorded to be replayed with --script FILE. If it\n"
          "# lists or loads pictures, give --data-disk a copy of the data disk as\n"
          "# it was when the recording began.\n";
}

void SessionRecorder::write(VirtualNs at, const Step& step) {
  if (closed_) return;
  out_ << formatStepAt(end_, at, step);
}

void SessionRecorder::stickRead(VirtualNs now, RawStick reading) {
  if (reading.x == stick_.x && reading.y == stick_.y) return;
  stick_ = reading;
  Step step;
  step.kind = StepKind::Stick;
  step.stick = reading;
  write(now, step);
}

void SessionRecorder::buttonRead(VirtualNs now, Button button, bool down) {
  bool& recorded = down_[indexOf(button)];
  if (recorded == down) return;
  recorded = down;
  Step step;
  step.kind = down ? StepKind::Press : StepKind::Release;
  step.button = button;
  write(now, step);
}

void SessionRecorder::keyRead(VirtualNs now, const std::string& key) {
  if (key.empty()) return;
  Step step;
  step.kind = StepKind::Key;
  step.keys = key;
  write(now, step);
}

void SessionRecorder::closedAt(VirtualNs now) {
  Step step;
  step.kind = StepKind::Quit;
  write(now, step);
  closed_ = true;
  out_.flush();
}

void SessionRecorder::endedAfter(VirtualNs lastCall) {
  if (closed_) return;
  // The script host ends a script at the first input call at or after its
  // last time; one nanosecond past the last call leaves every call alone.
  if (lastCall + 1 > end_) {
    Step wait;
    wait.kind = StepKind::Wait;
    wait.wait = lastCall + 1 - end_;
    out_ << formatStep(wait);
    end_ = lastCall + 1;
  }
  closed_ = true;
  out_.flush();
}

}  // namespace cw::sdl
