#pragma once
// One window on one data disk per account: a run holds a lock on its data
// disk while it runs, so that a second start (an impatient double click)
// finds it taken instead of opening a second window on the same AUTOSAVE.
// The lock is the system's (flock) on a file in the user's runtime or
// state folder: it goes with the process that holds it, so a run that was
// killed leaves nothing that blocks the next one.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace cw {

class RunLock {
 public:
  enum class Outcome {
    Taken,       // this run holds it
    Held,        // another run of this account holds it
    Unavailable  // no folder to keep it in, or the system refuses a lock: run without one
  };

  RunLock() = default;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  ~RunLock();

  // Takes the lock of `dataDisk` in `folder` (made if missing); `problem`
  // says why when the outcome is Unavailable.
  Outcome take(const std::filesystem::path& folder, const std::filesystem::path& dataDisk,
               std::string& problem);

 private:
  int fd_ = -1;
};

// Where the locks are kept: $XDG_RUNTIME_DIR/crayonwhirligig when that is
// an absolute path, else the state folder ($XDG_STATE_HOME/crayonwhirligig,
// else ~/.local/state/crayonwhirligig); nothing without any of them.
std::optional<std::filesystem::path> runLockFolder(
    const std::function<std::optional<std::string>(const char*)>& env);

}  // namespace cw
