#include "cli/host_jobs_worker.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "cli/host_batch_options.h"
#include "cli/host_exit_codes.h"
#include "cli/host_password.h"
#include "cli/host_run.h"

namespace brackwater {
namespace {

constexpr auto kReportInterval = std::chrono::milliseconds(100);

constexpr std::string_view kFlushingLine = "flushing";

// A Ctrl-C passed on before the worker's own handler is in place; it is passed on again then.
volatile sig_atomic_t gEarlyInterrupt = 0;

void OnEarlyInterrupt(int) { gEarlyInterrupt = 1; }

void WriteAll(int channel, const std::string& text) {
  for (std::size_t written = 0; written < text.size();) {
    const ssize_t n = ::write(channel, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

void Send(int channel, const RunDisplay& display) {
  WriteAll(channel, std::to_string(display.ItemsOf(ItemKind::kMail)) + " " +
                        std::to_string(display.ItemsOf(ItemKind::kContact)) + " " +
                        std::to_string(display.ItemsOf(ItemKind::kEvent)) + " " +
                        std::to_string(display.ItemsOf(ItemKind::kTask)) + " " +
                        std::to_string(display.ItemsOf(ItemKind::kJournal)) + " " +
                        std::to_string(display.ItemsOf(ItemKind::kNote)) + " " + std::to_string(display.ItemsLost()) +
                        "\n");
}

// Nothing of the parent's stays open in the worker but the standard streams and its own pipe,
// so that the other workers' pipes end when those workers end.
void CloseInherited(int channel) {
  const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (devNull >= 0) ::dup2(devNull, STDIN_FILENO);
  for (int fd = 3; fd < channel; ++fd) ::close(fd);
  ::close_range(static_cast<unsigned>(channel) + 1, ~0U, 0);
}

void BecomeWorker(pid_t parent, int channel) {
  // A session of its own: no controlling terminal to read a password from while the parent
  // draws on it, and no Ctrl-C from it but the one the parent passes on.
  ::setsid();
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(kExitCanceled);
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  ::sigaction(SIGTERM, &action, nullptr);
  action.sa_handler = OnEarlyInterrupt;
  ::sigaction(SIGINT, &action, nullptr);
  CloseInherited(channel);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

bool SyncPath(const std::filesystem::path& path, bool folder, bool wait) {
  const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) return false;
  // The first pass only starts the writes, so that the second waits for them all at once
  // rather than for one file after another.
  const bool synced = wait ? ::fsync(fd) == 0 : folder || ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0;
  ::close(fd);
  return synced;
}

// Only this input's files: a whole file system's sync would wait for every other writer too.
bool SyncTree(const std::string& folder) {
  bool synced = true;
  for (const bool wait : {false, true}) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
      synced = SyncPath(it->path(), it->is_directory(error), wait) && synced;
    synced = synced && !error;
  }
  return SyncPath(folder, true, true) && synced;
}

HostOptions WorkerOptions(const HostOptions& options, const InputPlan& plan, const WorkerFiles& files) {
  HostOptions worker = options;
  worker.inputs = {plan.path};
  worker.folders = plan.folders;
  worker.outputDir = files.outputFolder;
  worker.reportPath = options.reportPath ? std::optional<std::string>(files.report) : std::nullopt;
  worker.logPath = options.logPath || !options.quiet ? std::optional<std::string>(files.log) : std::nullopt;
  // The parent prints the progress, the hints and the summary; the worker only its errors.
  worker.quiet = true;
  // The processors are shared out between the workers running at once.
  const std::uint32_t jobs = RequestedJobs(options);
  const std::size_t running = std::clamp<std::size_t>(options.inputs.size(), 1, jobs);
  worker.jobs = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(jobs / running));
  worker.resume = false;
  worker.summaryJson.reset();
  worker.shardIndex = worker.shardCount = 0;
  return worker;
}

[[noreturn]] void RunWorker(const HostOptions& options, const InputPlan& plan, const WorkerFiles& files, int channel,
                            std::optional<std::string> password) {
  std::ofstream errors(files.errors, std::ios::binary | std::ios::trunc);
  RunHooks hooks;
  hooks.password = [&password] {
    std::optional<std::string> taken = std::move(password);
    if (password) Wipe(*password);
    password.reset();
    return taken;
  };
  auto lastSent = std::chrono::steady_clock::now();
  hooks.itemWritten = [&lastSent, channel](const RunDisplay& display) {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastSent < kReportInterval) return;
    lastSent = now;
    Send(channel, display);
  };
  hooks.exportEnded = [channel](const RunDisplay& display) {
    // The export is over: a Ctrl-C from now on must not turn a finished export into a killed one.
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    ::sigprocmask(SIG_BLOCK, &interrupt, nullptr);
    Send(channel, display);
  };
  hooks.cancelReady = [] {
    if (gEarlyInterrupt) ::raise(SIGINT);
  };
  int status = kExitFailed;
  try {
    status = RunOptions(WorkerOptions(options, plan, files), std::cout, errors, false, hooks);
  } catch (const std::exception& e) {
    errors << "brackwater: " << e.what() << '\n';
  }
  errors.close();
  std::cout.flush();
  // Done means on disk: the parent records it as soon as it has moved the folder in.
  const bool finished = status == kExitCompleted || status == kExitLosses;
  if (finished) WriteAll(channel, std::string(kFlushingLine) + "\n");
  if (finished && !SyncTree(files.outputFolder)) {
    std::ofstream(files.errors, std::ios::binary | std::ios::app)
        << "brackwater: " << plan.path << ": the exported files could not be flushed to disk\n";
    status = kExitFailed;
  }
  ::_exit(status);
}

}  // namespace

std::optional<StartedWorker> StartWorker(const HostOptions& options, const InputPlan& plan, const WorkerFiles& files,
                                         std::string& error) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  // Whatever the parent has buffered would be written twice.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const pid_t parent = ::getpid();
  // Held back over the fork: until the child has its own handler, the parent's would run in it.
  sigset_t interrupts;
  sigset_t previous;
  sigemptyset(&interrupts);
  sigaddset(&interrupts, SIGINT);
  sigaddset(&interrupts, SIGTERM);
  ::sigprocmask(SIG_BLOCK, &interrupts, &previous);
  const pid_t child = ::fork();
  if (child != 0) ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (child < 0) {
    error = std::strerror(errno);
    ::close(pipe[0]);
    ::close(pipe[1]);
    return std::nullopt;
  }
  if (child == 0) {
    ::close(pipe[0]);
    // Before the inherited descriptors are closed: the password waits in one of them.
    std::optional<std::string> password = plan.passwordPipe >= 0 ? TakeFromPipe(plan.passwordPipe) : plan.password;
    BecomeWorker(parent, pipe[1]);
    RunWorker(options, plan, files, pipe[1], std::move(password));
  }
  ::close(pipe[1]);
  return StartedWorker{child, pipe[0]};
}

void WorkerChannel::Feed(std::string_view bytes) {
  _pending.append(bytes);
  std::size_t start = 0;
  for (std::size_t end; (end = _pending.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string_view line = std::string_view(_pending).substr(start, end - start);
    if (line == kFlushingLine) {
      _flushing = true;
      continue;
    }
    WorkerCounts counts;
    const char* at = line.data();
    const char* const stop = line.data() + line.size();
    bool good = true;
    for (std::uint64_t* field :
         {&counts.mails, &counts.contacts, &counts.events, &counts.tasks, &counts.journal, &counts.notes, &counts.lost}) {
      while (at < stop && *at == ' ') ++at;
      const auto [next, failure] = std::from_chars(at, stop, *field);
      good = good && failure == std::errc();
      at = next;
    }
    if (good) _counts = counts;
  }
  _pending.erase(0, start);
}

}  // namespace brackwater
