/*
 * Implements the console seam on Windows: CRT _isatty for terminal checks, the console's visible
 * window for the width, the console input mode for echo, and a console control routine for stops.
 * InstallStopWatcher stores the handler in a global, and the routine the system calls reads that
 * global.
 */
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "tools/Console.h"

namespace mnemora::tool {

namespace {

// Each Stream maps to the CRT descriptor of its standard stream. kErr breaks out of the switch, so
// any unmatched value gives standard error.
int DescriptorOf(Stream stream) {
  switch (stream) {
    case Stream::kIn:
      return _fileno(stdin);
    case Stream::kOut:
      return _fileno(stdout);
    case Stream::kErr:
      break;
  }
  return _fileno(stderr);
}

// Null until InstallStopWatcher, which sets it before registering OnConsoleEvent.
StopHandler g_handler = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  // The handler does not return.
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) g_handler(SIGINT);
  // Ctrl-C and Ctrl-Break pass SIGINT; close, logoff and shutdown pass SIGTERM, so the shared
  // handler sees the same numbers as on POSIX. Any other event returns FALSE, which leaves it to
  // the next handler.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) g_handler(SIGTERM);
  return FALSE;
}

}  // namespace

bool IsTerminal(Stream stream) { return _isatty(DescriptorOf(stream)) != 0; }

int TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!IsTerminal(Stream::kOut) || !GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 0;
  // The visible window is measured, not the buffer: Left 0 and Right 119 give 120 columns.
  return info.srWindow.Right - info.srWindow.Left + 1;
}

struct EchoOff::Saved {
  HANDLE input = nullptr;
  DWORD mode = 0;
};

EchoOff::EchoOff() {
  auto saved = std::make_unique<Saved>();
  saved->input = GetStdHandle(STD_INPUT_HANDLE);
  // GetConsoleMode fails when standard input is not a console, which leaves saved_ null and
  // EchoOff inactive.
  if (!GetConsoleMode(saved->input, &saved->mode)) return;
  if (SetConsoleMode(saved->input, saved->mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT))) saved_ = std::move(saved);
}

EchoOff::~EchoOff() { Restore(); }

bool EchoOff::Active() const { return saved_ != nullptr; }

void EchoOff::Restore() {
  if (saved_) SetConsoleMode(saved_->input, saved_->mode);
}

void InstallStopWatcher(StopHandler handler) {
  g_handler = handler;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);  // the system calls it on a thread of its own
}

void EndAsStopped(int stop) {
  // The exit code is the Ctrl-C status whichever stop came. `stop` matters only to the _Exit after
  // it.
  ExitProcess(STATUS_CONTROL_C_EXIT);
  std::_Exit(128 + stop);  // not reached
}

}  // namespace mnemora::tool
