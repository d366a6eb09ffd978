#pragma once
// What a command does when it is asked to stop (Ctrl-C, SIGTERM, SIGHUP): it
// ends as the signal would have ended it, but leaves nothing half-made behind.
//
// When a stop comes: StopRequested() turns true; the undos registered run (the
// terminal's echo comes back); the stop waits, a few seconds at most, for the
// work marked StopWait to end (that work answers StopRequested() by unwinding,
// so its own temporary files go with it); the temporaries of every output
// marked StopSweep are removed; then the process ends.

#include <filesystem>
#include <functional>
#include <list>

namespace mnemora::tool {

// Starts watching for stops; once, before the command runs.
void WatchStops();

bool StopRequested();

// Returns at once when no stop is under way; otherwise waits for the stop to
// end the process (so that nothing is reported about work the stop cut short).
void ParkIfStopping();

// Runs `undo` on a stop, while the object lives.
class StopUndo {
 public:
  explicit StopUndo(std::function<void()> undo);
  ~StopUndo();
  StopUndo(const StopUndo&) = delete;
  StopUndo& operator=(const StopUndo&) = delete;

 private:
  std::list<std::function<void()>>::iterator at_;
};

// Work that a stop waits for while the object lives.
class StopWait {
 public:
  StopWait();
  ~StopWait();
  StopWait(const StopWait&) = delete;
  StopWait& operator=(const StopWait&) = delete;
};

// On a stop, while the object lives, the temporary files of `target`'s naming
// are removed (RemoveTemporariesOf), whatever the work did.
class StopSweep {
 public:
  explicit StopSweep(std::filesystem::path target);
  ~StopSweep();
  StopSweep(const StopSweep&) = delete;
  StopSweep& operator=(const StopSweep&) = delete;

 private:
  std::list<std::filesystem::path>::iterator at_;
};

// Removes the temporary files an output to `target` is written through: beside
// it, its name followed by ".tmp-" and 16 hexadecimal digits. Other names are
// left alone. Answers how many were removed.
int RemoveTemporariesOf(const std::filesystem::path& target);

}  // namespace mnemora::tool
