#pragma once
// The tool's own seam: the terminal and the signals that stop a command, which
// only the tool has. One implementation file per system (Console_posix.cpp,
// Console_windows.cpp), chosen by CMake. Calls the rest of the program shares
// with the tool (binary standard streams, files) are in common/System.h.

#include <memory>

namespace mnemora::tool {

enum class Stream { kIn, kOut, kErr };

bool IsTerminal(Stream stream);

// The width of the terminal standard output goes to, in columns; 0 when it is
// not a terminal or does not tell.
int TerminalColumns();

// Typing on standard input is not echoed while the object lives, when standard
// input is a terminal; otherwise it does nothing. Restore() may be called from
// another thread (a stop) and more than once.
class EchoOff {
 public:
  EchoOff();
  ~EchoOff();
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

  bool Active() const;
  void Restore();

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

// Calls `handler` on a thread of its own when the process is asked to stop:
// SIGINT, SIGTERM or SIGHUP (a signal the process was started ignoring stays
// ignored); Ctrl-C, Ctrl-Break or the console closing on Windows. `handler`
// does not return: it ends with EndAsStopped.
using StopHandler = void (*)(int stop);
void InstallStopWatcher(StopHandler handler);

// Ends the process as the stop `stop` would have ended it without a handler
// (killed by the signal, so the shell sees 128 + its number).
[[noreturn]] void EndAsStopped(int stop);

}  // namespace mnemora::tool
