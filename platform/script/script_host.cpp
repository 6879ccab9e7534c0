#include "platform/script/script_host.hpp"

#include <filesystem>
#include <fstream>
#include <ostream>

#include "platform/files.hpp"
#include "platform/png.hpp"

namespace cw {

namespace {

bool writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

ScriptHost::ScriptHost(std::vector<Step> steps, std::ostream& log)
    : steps_(std::move(steps)), log_(log) {
  due_.reserve(steps_.size());
  for (const Step& step : steps_) {
    due_.push_back(end_);
    if (step.kind == StepKind::Wait) end_ += step.wait;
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
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void ScriptHost::logEvent(VirtualNs now, const std::string& event) {
  // One event a line, whatever a message holds.
  std::string line = event;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  log_ << now / 1'000'000 << ' ' << line << '\n' << std::flush;
}

void ScriptHost::advance(VirtualNs now) {
  if (closed_) throw WindowClosed{};
  while (next_ < steps_.size() && due_[next_] <= now) apply(steps_[next_++]);
  if (next_ == steps_.size() && now >= end_) close();
}

void ScriptHost::apply(const Step& step) {
  switch (step.kind) {
    case StepKind::Wait: break;
    case StepKind::Stick: stick_ = step.stick; break;
    case StepKind::Press: state(step.button).held = true; break;
    case StepKind::Release: state(step.button).held = false; break;
    case StepKind::Click:
      // Down for exactly one read, then up, as the window host latches a
      // click shorter than a poll.
      state(step.button) = {false, true};
      break;
    case StepKind::Key: keys_.insert(keys_.end(), step.keys.begin(), step.keys.end()); break;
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
    std::error_code ignored;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    const bool written = step.kind == StepKind::Dump
                             ? writeBytes(path, screenImageFile(machine_->screen))
                             : writeScreenPng(path, machine_->screen, machine_->colours);
    if (written) return;
    problem = "cannot write " + step.path;
  }
  failure_ = "line " + std::to_string(step.line) + ": " + problem;
  close();
}

}  // namespace cw
