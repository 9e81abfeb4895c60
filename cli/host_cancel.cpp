#include "cli/host_cancel.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>

#include "cli/host_exit_codes.h"
#include "cli/host_terminal.h"

namespace brackwater {
namespace {

constexpr char kInterrupt = 'i';
constexpr char kStop = 's';
// Room for the watcher's few frames and a cancel call into the agent, which takes a lock.
constexpr std::size_t kWatcherStackBytes = std::size_t{256} << 10;

// A closed terminal or a service manager's stop asks what Ctrl-C asks: finish the current
// item, close the report, and end as that signal would.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Lock-free atomics are safe to touch in a signal handler.
std::atomic<int> gInterrupts{0};
std::atomic<int> gFirstSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
volatile sig_atomic_t gSignalPipe = -1;

void OnInterrupt(int signal) {
  int none = 0;
  gFirstSignal.compare_exchange_strong(none, signal);
  const int code = 128 + gFirstSignal.load();
  // Nothing is written before the inputs are open, so a prompt can end the run at once; waiting
  // for its read to return would race with the signal.
  if (RestoreTerminalFromSignal()) ::_exit(code);
  if (gInterrupts.fetch_add(1) > 0) ::_exit(code);
  const int fd = gSignalPipe;
  if (fd >= 0) {
    const char byte = kInterrupt;
    [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
  }
}

// After this no handler writes to the pipe, which may then be closed.
void RestoreDefaultHandlers() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (const int signal : kStopSignals) ::sigaction(signal, &action, nullptr);
  gSignalPipe = -1;
}

}  // namespace

CancelWatch::CancelWatch() {
  if (::pipe2(_pipe, O_CLOEXEC) != 0) throw std::runtime_error("cannot make the interrupt pipe");
  gSignalPipe = _pipe[1];
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : kStopSignals) ::sigaction(signal, &action, nullptr);
  // The watcher never takes the signals itself.
  sigset_t interrupt;
  sigemptyset(&interrupt);
  for (const int signal : kStopSignals) sigaddset(&interrupt, signal);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &interrupt, &previous);
  // Started bare rather than as a std::thread: that one frees its start record on the new
  // thread, and the first free of a thread makes it a malloc arena of its own, a 128 MiB
  // reservation mapped and unmapped again in every run of a small store. Nor does a loop that
  // waits on a pipe need the default 8 MiB of stack.
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kWatcherStackBytes);
  const int started = pthread_create(&_watcher, &attributes, &CancelWatch::WatchThread, this);
  pthread_attr_destroy(&attributes);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (started != 0) {
    RestoreDefaultHandlers();
    ::close(_pipe[0]);
    ::close(_pipe[1]);
    throw std::runtime_error("cannot start the interrupt watcher");
  }
}

bool CancelWatch::Requested() const { return _requested.load() || gInterrupts.load() > 0; }

int CancelWatch::ExitCode() const {
  const int signal = gFirstSignal.load();
  return signal == 0 ? kExitCanceled : 128 + signal;
}

CancelWatch::~CancelWatch() {
  RestoreDefaultHandlers();
  const char byte = kStop;
  [[maybe_unused]] const ssize_t ignored = ::write(_pipe[1], &byte, 1);
  pthread_join(_watcher, nullptr);
  ::close(_pipe[0]);
  ::close(_pipe[1]);
}

void CancelWatch::SetAgent(Morwick::ICancelable* agent) {
  std::lock_guard lock(_agentLock);
  _agent = agent;
  if (_agent != nullptr && _requested.load()) _agent->Cancel();
}

void CancelWatch::Repeat() {
  if (!_requested.load()) return;
  std::lock_guard lock(_agentLock);
  if (_agent != nullptr) _agent->Cancel();
}

void* CancelWatch::WatchThread(void* self) {
  static_cast<CancelWatch*>(self)->Watch();
  return nullptr;
}

void CancelWatch::Watch() {
  for (;;) {
    char byte = 0;
    const ssize_t n = ::read(_pipe[0], &byte, 1);
    if (n < 0) continue;
    if (n == 0 || byte == kStop) return;
    _requested.store(true);
    std::lock_guard lock(_agentLock);
    if (_agent != nullptr) _agent->Cancel();
  }
}

}  // namespace brackwater
