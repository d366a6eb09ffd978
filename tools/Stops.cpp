/*
 * Keeps one process-wide StopState that the guards StopUndo, StopWait and StopSweep add to and
 * remove from under its mutex. OnStop, run once on the watcher's thread, holds that mutex except
 * while it waits on the condition variable. The wait releases the mutex, so StopWait destructors
 * can count down. It then sweeps temporaries and ends the process.
 */
#include "tools/Stops.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "common/FileIo.h"
#include "tools/Console.h"

namespace mnemora::tool {

namespace {

// How long a stop waits for the work under way to unwind by itself.
constexpr std::chrono::seconds kSettle{3};

// Lives as long as the process: the watcher may use it while main() returns.
struct StopState {
  // Atomic, so StopRequested can read it without taking the mutex.
  std::atomic<bool> stopping{false};
  std::mutex mutex;
  std::condition_variable settled;
  // The number of live StopWait objects; OnStop waits for it to reach 0.
  int working = 0;
  // A list keeps each guard's iterator valid while others are added or erased, so each guard
  // erases exactly its own element.
  std::list<std::function<void()>> undos;
  std::list<std::filesystem::path> sweeps;
};

StopState& State() {
  // Allocated once and never freed, so it is still there during static destruction.
  static StopState* state = new StopState;
  return *state;
}

void OnStop(int stop) {
  StopState& state = State();
  // The undos run with the mutex held, so an undo must not create or destroy any of these guards
  // on this thread.
  std::unique_lock lock(state.mutex);
  state.stopping = true;
  // The most recently registered undo runs first.
  for (auto it = state.undos.rbegin(); it != state.undos.rend(); ++it) (*it)();
  if (IsTerminal(Stream::kErr)) std::fputc('\n', stderr);  // off the ^C the terminal echoed
  // Waits at most kSettle and returns early when working reaches 0. Otherwise it goes on with that
  // work still running.
  state.settled.wait_for(lock, kSettle, [&] { return state.working == 0; });
  // Sweeping comes after the wait, so the unwinding work removes its own temporaries first.
  for (const auto& target : state.sweeps) RemoveTemporariesOf(target);
  EndAsStopped(stop);
}

}  // namespace

void WatchStops() { InstallStopWatcher(OnStop); }

bool StopRequested() { return State().stopping.load(); }

// Never returns once a stop has begun: OnStop ends the process while this thread sleeps.
void ParkIfStopping() {
  while (StopRequested()) std::this_thread::sleep_for(std::chrono::seconds(1));
}

StopUndo::StopUndo(std::function<void()> undo) {
  StopState& state = State();
  const std::lock_guard lock(state.mutex);
  at_ = state.undos.insert(state.undos.end(), std::move(undo));
}

StopUndo::~StopUndo() {
  StopState& state = State();
  const std::lock_guard lock(state.mutex);
  state.undos.erase(at_);
}

StopWait::StopWait() {
  StopState& state = State();
  const std::lock_guard lock(state.mutex);
  ++state.working;
}

StopWait::~StopWait() {
  StopState& state = State();
  const std::lock_guard lock(state.mutex);
  --state.working;
  state.settled.notify_all();
}

StopSweep::StopSweep(std::filesystem::path target) {
  StopState& state = State();
  const std::lock_guard lock(state.mutex);
  at_ = state.sweeps.insert(state.sweeps.end(), std::move(target));
}

StopSweep::~StopSweep() {
  StopState& state = State();
  const std::lock_guard lock(state.mutex);
  state.sweeps.erase(at_);
}

// Example: for target "out.enc", only names in its folder that start with "out.enc" are listed.
// The rest of each name after that prefix goes to IsTemporarySuffix, and only names it accepts are
// removed. Only successful removals are counted.
int RemoveTemporariesOf(const std::filesystem::path& target) {
  const std::string prefix = target.filename().string();
  int removed = 0;
  // A path with no file name would give an empty prefix, which every name starts with, so nothing
  // is removed.
  if (prefix.empty()) return removed;
  for (const std::string& name : NamesStartingWith(FolderOf(target), prefix)) {
    if (IsTemporarySuffix(std::string_view(name).substr(prefix.size())) && RemoveFile(FolderOf(target) / name)) {
      ++removed;
    }
  }
  return removed;
}

}  // namespace mnemora::tool
