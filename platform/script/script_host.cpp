#include "platform/script/script_host.hpp"

#include <signal.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "platform/files.hpp"
#include "platform/outside_text.hpp"
#include "platform/png.hpp"

namespace cw {

namespace {

// Set by the signal handler, read at every input call.
std::atomic<bool> closingSignalSeen{false};
// Only sets the flag, since an exception must not leave a signal handler; advance does the
// throwing later.
extern "C" void noteClosingSignal(int) { closingSignalSeen = true; }

bool writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so the test below also catches an error that shows only
  // then, such as a full disk.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

ScriptHost::ScriptHost(std::vector<Step> steps, std::ostream& log)
    : steps_(std::move(steps)), log_(log) {
  due_.reserve(steps_.size());
  for (const Step& step : steps_) {
    // A wait is due when it starts, not when it ends: wait 5, press, wait 10 gives due times of 0,
    // 5 and 5 ms, and end_ is 15 ms.
    due_.push_back(end_);
    if (step.kind == StepKind::Wait) end_ = addWait(end_, step.wait);
  }
}

RawStick ScriptHost::readJoystick(VirtualNs now) {
  advance(now);
  return stick_;
}

bool ScriptHost::buttonDown(Button button, VirtualNs now) {
  advance(now);
  ButtonState& b = state(button);
  if (b.clickPending) {
    b.clickPending = false;
    return true;
  }
  return b.held;
}

std::string ScriptHost::pollKey(VirtualNs now) {
  advance(now);
  if (keyAt_ == keys_.size()) return {};
  const std::string_view key = firstKey(std::string_view(keys_).substr(keyAt_));
  keyAt_ += key.size();
  std::string taken(key);
  // Reset only once drained, so that taking a key needn't shift the rest of a long queue.
  if (keyAt_ == keys_.size()) {
    keys_.clear();
    keyAt_ = 0;
  }
  return taken;
}

void ScriptHost::logEvent(VirtualNs now, const std::string& event) {
  // One event a line, whatever a message holds: a name from outside (a
  // printer's, a file's) may bring line ends and escape sequences.
  log_ << now / 1'000'000 << ' ' << printable(event) << '\n' << std::flush;
}

void ScriptHost::closeOnSignals() {
  closeOnSignals_ = true;
  closingSignalSeen = false;  // one from before belongs to another run
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    // A signal ignored from the start stays so: nohup, or a background job
    // of a shell script (SIGINT).
    struct sigaction old {};
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = noteClosingSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
}

void ScriptHost::advance(VirtualNs now) {
  if (closed_) throw WindowClosed{};
  if (closeOnSignals_ && closingSignalSeen) close();
  while (next_ < steps_.size() && due_[next_] <= now) apply(steps_[next_++]);
  // A final wait counts as applied when it starts, so the end_ test keeps the run open until it
  // has passed. An empty script closes at the first input call.
  if (next_ == steps_.size() && now >= end_) close();
}

void ScriptHost::apply(const Step& step) {
  switch (step.kind) {
    case StepKind::Wait: break;
    case StepKind::Stick: stick_ = step.stick; break;
    case StepKind::Press: state(step.button).held = true; break;
    case StepKind::Release: state(step.button).held = false; break;
    // Overwriting both flags also ends an earlier press, and two clicks before a read count as
    // one.
    case StepKind::Click:
      // Down for exactly one read, then up, as the window host latches a
      // click shorter than a poll.
      state(step.button) = {false, true};
      break;
    case StepKind::Key:
      keys_.erase(0, keyAt_);  // the keys taken so far are never needed again
      keyAt_ = 0;
      keys_ += step.keys;
      break;
    case StepKind::Dump:
    case StepKind::Png: writeOrFail(step); break;
    case StepKind::Quit: close();
  }
}

void ScriptHost::close() {
  closed_ = true;
  throw WindowClosed{};
}

void ScriptHost::writeOrFail(const Step& step) {
  const std::filesystem::path path(step.path);
  std::string problem;
  if (machine_ == nullptr) {
    problem = "no machine to take the screen from";
  } else {
    // A folder that can't be made shows up as a failed write below.
    std::error_code ignored;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    const bool written = step.kind == StepKind::Dump
                             ? writeBytes(path, screenImageFile(machine_->screen))
                             : writeScreenPng(path, machine_->screen, machine_->colours);
    if (written) return;
    problem = "cannot write " + step.path;
  }
  // Set before close, which doesn't return.
  failure_ = "line " + std::to_string(step.line) + ": " + problem;
  close();
}

}  // namespace cw
