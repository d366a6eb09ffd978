/*
 * Implements the console seam with POSIX calls: isatty for terminal checks, the TIOCGWINSZ ioctl
 * for the width, termios for echo, and a thread parked in sigwait for stops. InstallStopWatcher
 * blocks the watched signals in the calling thread before it starts its thread. Threads started
 * after that inherit the mask, so sigwait takes the signal and the handler runs as ordinary code.
 */
#include <pthread.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include "tools/Console.h"

namespace mnemora::tool {

namespace {

// Each Stream maps to its standard descriptor. kErr breaks out of the switch, so any value that
// matches no case also gives standard error.
int DescriptorOf(Stream stream) {
  switch (stream) {
    case Stream::kIn:
      return STDIN_FILENO;
    case Stream::kOut:
      return STDOUT_FILENO;
    case Stream::kErr:
      break;
  }
  return STDERR_FILENO;
}

}  // namespace

bool IsTerminal(Stream stream) { return ::isatty(DescriptorOf(stream)) != 0; }

int TerminalColumns() {
  winsize size{};
  // A non-terminal or a failing ioctl gives 0, which callers read as a width that is not known.
  if (!IsTerminal(Stream::kOut) || ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

struct EchoOff::Saved {
  termios mode{};
};

EchoOff::EchoOff() {
  auto saved = std::make_unique<Saved>();
  // When standard input is not a terminal, or its mode cannot be read, saved_ stays null. Active()
  // is then false and Restore() does nothing.
  if (!IsTerminal(Stream::kIn) || ::tcgetattr(STDIN_FILENO, &saved->mode) != 0) return;
  termios quiet = saved->mode;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // saved_ is set only after echo is really off, so Restore never writes back a mode that was
  // never replaced. TCSAFLUSH discards input that was typed but not yet read.
  if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0) saved_ = std::move(saved);
}

EchoOff::~EchoOff() { Restore(); }

bool EchoOff::Active() const { return saved_ != nullptr; }

void EchoOff::Restore() {
  // saved_ is kept after use, so a second call (from the stop thread, then the destructor) writes
  // the same saved mode again.
  if (saved_) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_->mode);
}

void InstallStopWatcher(StopHandler handler) {
  sigset_t watched;
  sigemptyset(&watched);
  bool any = false;
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction now {};
    // A signal whose disposition is already SIG_IGN, as inherited at start, is left out, so it
    // stays ignored.
    if (::sigaction(sig, nullptr, &now) == 0 && now.sa_handler != SIG_IGN) {
      sigaddset(&watched, sig);
      any = true;
    }
  }
  // With nothing to watch, no thread is started and the signal mask stays as it was.
  if (!any) return;
  // Blocked in every thread (the watcher inherits the mask), so only sigwait
  // takes them, and the handler runs as ordinary code, not in a signal handler.
  if (::pthread_sigmask(SIG_BLOCK, &watched, nullptr) != 0) return;
  std::thread([watched, handler] {
    int sig = 0;
    // A failing sigwait returns nonzero; the loop retries until a signal is actually taken.
    while (::sigwait(&watched, &sig) != 0) {
    }
    handler(sig);
  }).detach();
}

void EndAsStopped(int stop) {
  // The default action is restored and the signal unblocked in this thread, so raise ends the
  // process by the signal itself. _Exit gives 128 plus the number if raise returns: SIGINT, 2,
  // gives 130.
  std::signal(stop, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, stop);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  std::raise(stop);
  std::_Exit(128 + stop);
}

}  // namespace mnemora::tool
