// Ctrl-C, SIGTERM and SIGHUP: the first asks the running export to stop after its current item, the second ends the
// process at once. The signal handler only writes to a pipe; a watcher thread makes the call.
#pragma once

#include <pthread.h>

#include <atomic>
#include <mutex>

#include "api/export_interfaces.h"

namespace brackwater {

class CancelWatch {
 public:
  // Installs the handlers of the three signals and starts the watcher; one per process.
  CancelWatch();
  ~CancelWatch();
  CancelWatch(const CancelWatch&) = delete;
  CancelWatch& operator=(const CancelWatch&) = delete;

  // The agent a Ctrl-C cancels from now on; null when none runs.
  void SetAgent(Morwick::ICancelable* agent);
  // True from the first Ctrl-C on, also before the watcher has seen it.
  bool Requested() const;
  // 128 + the first signal that asked, as a shell reports a program that signal ended;
  // 130 when the run was cancelled otherwise.
  int ExitCode() const;
  // A run clears the agent's flag when it starts, so a Ctrl-C that came before the run began
  // is passed on again from the run's own thread.
  void Repeat();

 private:
  static void* WatchThread(void* self);
  void Watch();

  int _pipe[2] = {-1, -1};
  std::atomic<bool> _requested{false};
  // Held while the agent is called or replaced, so that it is never called once it is gone.
  std::mutex _agentLock;
  Morwick::ICancelable* _agent = nullptr;
  pthread_t _watcher{};
};

}  // namespace brackwater
