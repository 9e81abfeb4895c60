/*
 * Exports several input files at once, one worker process per file, and gathers their results into
 * one output folder, log, report, state file and summary. RunJobs skips files already done, plans
 * the rest and hands the jobs to Batch. Its poll loop starts workers, feeds their channel bytes
 * into the item counts and reaps a worker when its channel ends; reaping settles the outcome,
 * moves the folder in, records the state and passes logs on. Names are reserved and passwords
 * sealed before the first worker starts. The state is saved before a start, before a move and
 * after a result, so --resume can tell where a run stopped.
 */
#include "cli/host_jobs.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "cli/host_batch_options.h"
#include "cli/host_exit_codes.h"
#include "cli/host_jobs_display.h"
#include "cli/host_jobs_plan.h"
#include "cli/host_jobs_report.h"
#include "cli/host_jobs_staging.h"
#include "cli/host_jobs_worker.h"
#include "cli/host_password.h"
#include "cli/host_resume_state.h"
#include "cli/host_run_summary.h"
#include "cli/host_summary_json.h"
#include "cli/host_terminal.h"
#include "cli/host_text.h"

namespace brackwater {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// RunJobs sets kDoneBefore, kNotOpened, and kDone for a file with nothing to export. StartNext
// takes a kPending job to kRunning, or straight to kFailed; Settle gives a running one its final
// outcome. Finish turns what is still kPending into kCancelled.
enum class Outcome { kPending, kDoneBefore, kNotOpened, kRunning, kDone, kFailed, kCancelled };

// The search resumes after the inserted text, so a replacement that contains the searched text is
// not replaced again: "a" to "aa" turns "ba" into "baa" and stops. An empty search text would
// match everywhere without end, hence the check; it does occur, for jobs that have no work folder.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; !from.empty() && (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// Can be called repeatedly on one plan: the descriptor is set to -1 after closing, so a second
// call cannot close a number that has since been given to something else. The string is wiped
// before reset gives its memory back.
void ForgetPassword(InputPlan& plan) {
  if (plan.password) Wipe(*plan.password);
  plan.password.reset();
  if (plan.passwordPipe >= 0) ::close(plan.passwordPipe);
  plan.passwordPipe = -1;
}

// One input file from plan to result. Its index in the batch is its input position and also the
// number of its work folder.
struct Job {
  InputPlan plan;
  Outcome outcome = Outcome::kPending;
  StartedWorker worker;
  WorkerChannel channel;
  WorkerFiles files;
  // Output name set aside before any worker starts; MoveIn uses it only if the worker's folder
  // turns out to be called baseName.
  std::string reservedName;
  std::string baseName;
  Clock::time_point started;
  Clock::time_point ended;
  rusage usage{};
  std::vector<std::string> errors;
  // Name of the folder within the output folder, unset when nothing was moved in. For a file done
  // before, it comes from the state entry.
  std::optional<std::string> placed;
  ItemCounts counts;

  // The log and the report name the worker's folder; the user knows the output folder.
  std::string InOutput(std::string text, const std::string& outputDir) const {
    // The longer path has to be replaced first, as the second replacement would destroy its
    // prefix. With "/w" as work folder, "/out" as output, movedFrom "Inbox" and placed "Inbox2",
    // "/w/Inbox/x" becomes "/out/Inbox2/x".
    if (placed && !movedFrom.empty())
      text = ReplaceAll(std::move(text), files.outputFolder + "/" + movedFrom, outputDir + "/" + *placed);
    return ReplaceAll(std::move(text), files.outputFolder, outputDir);
  }
  std::string movedFrom;
  // Set once the worker is flushing and its place has gone to the next file, so that Reap does not
  // lower _running a second time.
  bool placeFreed = false;
  bool withLosses = false;
};

// The signal handlers only write to this pipe; the loop reads it with the workers' pipes.
int gSignalPipe[2] = {-1, -1};
// The first stop signal decides the batch's exit status, 128 + its number.
std::atomic<int> gFirstSignal{0};
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// SIGINT is 2 and gives 130, SIGTERM is 15 and gives 143; kExitCanceled covers the case where no
// signal was recorded.
int CancelledStatus() {
  const int signal = gFirstSignal.load();
  return signal == 0 ? kExitCanceled : 128 + signal;
}

// Restricted to what a signal handler may do: a lock-free exchange and a write. The exchange
// succeeds only while the value is still 0, so later signals leave the first one in place. errno
// is restored because the interrupted code may be about to read it.
void OnSignal(int signal) {
  int none = 0;
  gFirstSignal.compare_exchange_strong(none, signal);
  const int saved = errno;
  const char byte = 's';
  [[maybe_unused]] const ssize_t ignored = ::write(gSignalPipe[1], &byte, 1);
  errno = saved;
}

class SignalsToPipe {
 public:
  SignalsToPipe() {
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and the loop that drains
    // it gets an error instead of waiting. The pipe must exist before the handlers are installed,
    // since they write to it.
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot make the signal pipe");
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kStopSignals) ::sigaction(signal, &action, nullptr);
  }
  ~SignalsToPipe() {
    // Default actions come back before the pipe is closed, so the handler cannot write to a closed
    // descriptor.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal : kStopSignals) ::sigaction(signal, &action, nullptr);
    ::close(gSignalPipe[0]);
    ::close(gSignalPipe[1]);
    gSignalPipe[0] = gSignalPipe[1] = -1;
  }
  SignalsToPipe(const SignalsToPipe&) = delete;
  SignalsToPipe& operator=(const SignalsToPipe&) = delete;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Empty lines are dropped, so an empty or unreadable errors file yields no errors at all.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

double Seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; }

// Expects the raw wait status. The macros must be asked in this order, as WEXITSTATUS has a
// meaning only for a worker that exited by itself.
std::string SignalReason(int status) {
  if (WIFSIGNALED(status))
    return "the worker was ended by signal " + std::to_string(WTERMSIG(status)) + " (" + ::strsignal(WTERMSIG(status)) + ")";
  return "the worker failed with status " + std::to_string(WEXITSTATUS(status));
}

const char* StateName(Outcome outcome) {
  switch (outcome) {
    case Outcome::kDone: return "done";
    case Outcome::kDoneBefore: return "done before";
    case Outcome::kNotOpened:
    case Outcome::kFailed: return "failed";
    // By the time the summary is written, Finish has turned jobs that never started into
    // kCancelled.
    default: return "cancelled";
  }
}

// Kept in a pipe until its worker starts, so that no worker inherits another file's password.
void SealPassword(Job& job) {
  if (!job.plan.password) return;
  // A job that will not run has no use for its password, so it is dropped here instead of being
  // put in a pipe.
  if (job.outcome != Outcome::kPending) return ForgetPassword(job.plan);
  const int fd = SealInPipe(*job.plan.password);
  if (fd < 0) return;
  job.plan.passwordPipe = fd;
  job.plan.password.reset();
}

// Keeps references to the options, stream, run folder and resume state, which must outlive it.
// _jobs must not grow, shrink or be reordered after construction: Loop holds pointers into it and
// Reap works out a job's index from its address.
class Batch {
 public:
  Batch(const HostOptions& options, std::ostream& err, bool errIsTerminal, RunFolder& folder, ResumeState& state,
        std::vector<Job> jobs)
      : _options(options),
        _err(err),
        _errIsTerminal(errIsTerminal),
        _folder(folder),
        _state(state),
        _jobs(std::move(jobs)),
        _names(folder.OutputDir()) {}

  int Run(Clock::time_point started);

 private:
  bool OpenLog();
  void ReserveNames();
  std::size_t Runnable() const;
  void Loop(BatchDisplay& display);
  void StartNext(BatchDisplay& display);
  void Reap(Job& job, BatchDisplay& display);
  void Settle(Job& job, int status);
  void MoveIn(Job& job);
  void Record(const Job& job);
  void PassLogs(BatchDisplay& display);
  void Interrupt();
  std::uint64_t ItemsDone() const;
  bool WriteReport();
  int Finish(Clock::time_point started, BatchDisplay& display);
  void SaveState();
  bool WriteSummary(int exitStatus, Clock::time_point started);

  const HostOptions& _options;
  std::ostream& _err;
  bool _errIsTerminal;
  RunFolder& _folder;
  ResumeState& _state;
  std::vector<Job> _jobs;
  FolderNames _names;
  std::ofstream _logFile;
  // Index of the next job to consider; it only moves forward, so a job is started at most once.
  std::size_t _next = 0;
  // First job whose log has not been passed on yet; see PassLogs.
  std::size_t _nextLog = 0;
  std::size_t _running = 0;  // workers that hold a job's place: exporting, not yet flushing
  std::size_t _live = 0;     // workers not yet reaped
  std::size_t _started = 0;
  std::size_t _finished = 0;
  int _interrupts = 0;
  // Stays set after the first failed save, even if a later one succeeds, and makes Finish report a
  // failure unless the run was cancelled.
  bool _stateFailed = false;
};

// Called before any worker starts, so a log path that cannot be written ends the run before work
// is done. An existing log is emptied.
bool Batch::OpenLog() {
  if (!_options.logPath) return true;
  _logFile.open(*_options.logPath, std::ios::binary | std::ios::trunc);
  if (_logFile) return true;
  _err << "brackwater: " << *_options.logPath << ": cannot write the log file\n";
  return false;
}

// Inputs of the same file name get their numbered names in input order, as in a single run.
void Batch::ReserveNames() {
  for (Job& job : _jobs) {
    if (job.outcome != Outcome::kPending || !job.plan.makesFolder) continue;
    // Kept beside the reserved name because MoveIn compares it with the folder the worker really
    // made.
    job.baseName = fs::path(job.plan.path).filename().string();
    job.reservedName = _names.Reserve(job.baseName);
  }
}

std::size_t Batch::Runnable() const {
  std::size_t count = 0;
  for (const Job& job : _jobs) count += job.outcome == Outcome::kPending ? 1 : 0;
  return count;
}

// Ended jobs stay in the sum through their channel's counts, so progress does not fall back when a
// worker is reaped. Files done before are left out, as they are from the total that Run gives the
// display.
std::uint64_t Batch::ItemsDone() const {
  std::uint64_t done = 0;
  for (const Job& job : _jobs)
    if (job.outcome == Outcome::kRunning || job.outcome == Outcome::kDone || job.outcome == Outcome::kFailed ||
        job.outcome == Outcome::kCancelled)
      done += job.channel.Counts().Total();
  return done;
}

void Batch::StartNext(BatchDisplay& display) {
  while (_next < _jobs.size() && _jobs[_next].outcome != Outcome::kPending) ++_next;
  if (_next == _jobs.size()) return;
  Job& job = _jobs[_next++];
  std::string error;
  // _next has already moved on, so _next - 1 is this job's own index, the same number Reap later
  // passes to DropWorkFolder.
  std::optional<std::string> work = _folder.MakeWorkFolder(_next - 1, error);
  if (work) {
    // The report, log and errors lie beside the work folder, not in it: for "/w/3" the log is
    // "/w/3.log". They can therefore still be read after Reap has dropped the folder.
    job.files = {*work, *work + ".report", *work + ".log", *work + ".errors"};
    // Saved before the worker starts. If the run is killed from here on, the entry says started,
    // which RunJobs does not skip, so --resume exports the file again.
    StateEntry entry{job.plan.absolutePath, job.plan.file, InputState::kStarted, {}, {}, {}, {}};
    _state.Set(entry);
    SaveState();
    job.started = Clock::now();
    std::optional<StartedWorker> worker = StartWorker(_options, job.plan, job.files, error);
    // The worker has the password now, or never will: the parent keeps none.
    ForgetPassword(job.plan);
    if (worker) {
      job.worker = *worker;
      job.outcome = Outcome::kRunning;
      ++_running;
      ++_live;
      display.FileStarted(++_started, job.plan.path);
      return;
    }
  }
  // Reached when either the work folder or the worker could not be made. _running and _live were
  // not raised, so Loop goes straight on to the next file.
  job.outcome = Outcome::kFailed;
  job.errors.push_back(job.plan.path + ": cannot start its worker: " + error);
  display.Print("brackwater: " + job.errors.back() + "\n");
  ++_finished;
  Record(job);
}

void Batch::Loop(BatchDisplay& display) {
  // No more places than files to run, and at least one: 8 requested jobs with 3 pending files give
  // 3.
  const std::size_t jobs = std::max<std::size_t>(1, std::min<std::size_t>(RequestedJobs(_options), Runnable()));
  for (;;) {
    while (_interrupts == 0 && _running < jobs && _next < _jobs.size()) StartNext(display);
    // After an interrupt nothing new starts, but the loop goes on until the live workers are
    // reaped. It tests _live, not _running, because a flushing worker has given up its place and
    // still has to be waited for.
    if (_live == 0 && (_interrupts > 0 || _next >= _jobs.size())) break;
    // Built anew each round, since starts and reaps change the set of running jobs. Slot 0 is the
    // signal pipe, so polled[i] belongs to fds[i + 1].
    std::vector<pollfd> fds = {{gSignalPipe[0], POLLIN, 0}};
    std::vector<Job*> polled;
    for (Job& job : _jobs) {
      if (job.outcome != Outcome::kRunning) continue;
      fds.push_back({job.worker.channel, POLLIN, 0});
      polled.push_back(&job);
    }
    // The 100 ms limit keeps the progress display moving while workers are silent. SA_RESTART does
    // not restart poll, so a signal shows up as EINTR; revents are then still zero and the next
    // round reads the pipe.
    if (::poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      char bytes[16];
      // One byte stands for one signal, so two Ctrl-C that arrive between two polls count as two
      // interrupts.
      for (ssize_t n; (n = ::read(gSignalPipe[0], bytes, sizeof bytes)) > 0;)
        for (ssize_t i = 0; i < n; ++i) Interrupt();
    }
    for (std::size_t i = 0; i < polled.size(); ++i) {
      if ((fds[i + 1].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[4096];
      // A hang-up can come with bytes still in the pipe. Reading until 0 makes sure the last
      // counts are fed in before the worker is reaped.
      const ssize_t n = ::read(polled[i]->worker.channel, buffer, sizeof buffer);
      if (n > 0) {
        polled[i]->channel.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
        // Its files only wait for the disk now: the next file can start meanwhile.
        if (polled[i]->channel.Flushing() && !polled[i]->placeFreed) {
          // With 2 places and both taken, a flushing worker brings _running to 1 while _live stays
          // 2; the next start makes them 2 and 3.
          polled[i]->placeFreed = true;
          --_running;
        }
      } else if (n == 0 || errno != EINTR) {
        Reap(*polled[i], display);
      }
    }
    display.Progress(ItemsDone(), _finished);
  }
}

// The first Ctrl-C lets every worker finish its item and close its files; the second, passed
// on the same way, ends them at once.
void Batch::Interrupt() {
  // Workers get SIGINT whichever stop signal arrived. A kRunning job has not been waited for yet,
  // so its pid cannot have passed to another process.
  ++_interrupts;
  for (const Job& job : _jobs)
    if (job.outcome == Outcome::kRunning) ::kill(job.worker.pid, SIGINT);
}

void Batch::Reap(Job& job, BatchDisplay& display) {
  ::close(job.worker.channel);
  int status = 0;
  // wait4 rather than waitpid, because it also returns this one worker's CPU time and peak memory
  // for the summary. It blocks until the worker has exited.
  while (::wait4(job.worker.pid, &status, 0, &job.usage) < 0 && errno == EINTR) {
  }
  job.ended = Clock::now();
  if (!job.placeFreed) --_running;
  --_live;
  ++_finished;
  // A worker's own cancellation line is left out, as Finish prints one for the whole batch.
  for (const std::string& line : Lines(ReadAll(job.files.errors)))
    if (line.rfind("brackwater: export cancelled after ", 0) != 0) job.errors.push_back(line);
  // Has to come before the errors are rewritten: it may add a reason, and through MoveIn it sets
  // the names InOutput needs.
  Settle(job, status);
  for (std::string& error : job.errors) {
    error = job.InOutput(error, _folder.OutputDir());
    display.Print((error.rfind("brackwater: ", 0) == 0 ? "" : "brackwater: ") + error + "\n");
    // The prefix, 12 characters long, is for the terminal only; the state file and the summary get
    // the bare message.
    if (error.rfind("brackwater: ", 0) == 0) error.erase(0, 12);
  }
  Record(job);
  // After Settle, which has moved the finished output out of this folder by now.
  _folder.DropWorkFolder(&job - _jobs.data());
  std::error_code ignored;
  fs::remove(job.files.errors, ignored);
  PassLogs(display);
}

void Batch::Settle(Job& job, int status) {
  const bool exited = WIFEXITED(status);
  // A worker may take the Ctrl-C we passed on before or after its own handler is in place.
  const bool interrupted = !exited && WTERMSIG(status) == SIGINT && _interrupts > 0;
  // An exit status lies between 0 and 255, so -1 cannot be mistaken for one. A worker killed by
  // SIGKILL gets -1 and counts as failed.
  const int code = exited ? WEXITSTATUS(status) : interrupted ? kExitCanceled : -1;
  // A file that went through with losses is done: its losses are counted below, or, for folders
  // that could not be read at all, only known to be there.
  job.withLosses = code == kExitLosses;
  job.outcome = code == kExitCompleted || code == kExitLosses ? Outcome::kDone
                : code == kExitCanceled                      ? Outcome::kCancelled
                                                             : Outcome::kFailed;
  // Death by a signal is always noted, even beside errors the worker wrote itself; a failing exit
  // status is noted only when there is no other explanation.
  if (job.outcome == Outcome::kFailed && (!exited || job.errors.empty())) job.errors.push_back(SignalReason(status));
  const WorkerCounts& written = job.channel.Counts();
  job.counts.mails = written.mails;
  job.counts.contacts = written.contacts;
  job.counts.events = written.events;
  job.counts.tasks = written.tasks;
  job.counts.journal = written.journal;
  job.counts.notes = written.notes;
  job.counts.skipped = job.plan.skipped.items;
  // What was cut short by a Ctrl-C is redone by --resume; what a finished or failed export did
  // not write is lost, and said so.
  if (job.outcome != Outcome::kCancelled) {
    // The worker's own count also holds what was left out of items it wrote.
    const std::uint64_t unwritten = job.plan.expected > written.Total() ? job.plan.expected - written.Total() : 0;
    // The two figures overlap, so the larger is taken, not the sum. With 100 expected, 90 written
    // and 4 reported lost, the result is 10; with 98 written and 5 reported lost, it is 5. The
    // comparison above keeps the unsigned difference from wrapping.
    job.counts.lost = std::max(unwritten, written.lost);
  }
  // Comes last because it can still turn kDone into kFailed, and because the state entry it saves
  // carries the counts.
  if (job.outcome != Outcome::kCancelled) MoveIn(job);
}

// Only the output of an export that ran to its end is moved into the output folder; a failed
// one keeps what it wrote, as a single run does.
void Batch::MoveIn(Job& job) {
  const std::optional<std::string> made = MadeFolder(job.files.outputFolder);
  if (!made) return;
  const std::string base = fs::path(*made).filename().string();
  // A folder with an unforeseen name, or from a job without a reservation, gets its name now,
  // behind those already reserved.
  const std::string wanted = base == job.baseName ? job.reservedName : _names.Reserve(base);
  // Failed exports skip this entry: SettleMoves would take a moved folder as proof that the file
  // is done.
  if (job.outcome == Outcome::kDone) {
    // A run killed between the rename and the next state write finds the folder by its node.
    StateEntry moving{job.plan.absolutePath, job.plan.file, InputState::kStarted, job.counts, wanted, NodeOf(*made), {}};
    _state.Set(moving);
    SaveState();
  }
  std::string error;
  job.placed = _names.MoveIn(*made, wanted, base, error);
  job.movedFrom = base;
  if (job.placed) return;
  // Output that never reached the output folder must not be recorded as done, or --resume would
  // skip the file.
  job.outcome = Outcome::kFailed;
  job.errors.push_back(job.plan.path + ": cannot move its folder into " + _folder.OutputDir() + ": " + error);
  _err << "brackwater: " << job.errors.back() << '\n';
}

// Replaces the started entry, and with it the node MoveIn saved, so SettleMoves has nothing left
// to decide for this file.
void Batch::Record(const Job& job) {
  StateEntry entry{job.plan.absolutePath, job.plan.file, InputState::kFailed, job.counts, {}, {}, {}};
  if (job.outcome == Outcome::kDone) {
    entry.state = InputState::kDone;
    // Empty for a done file that made no folder; DoneBefore then leaves placed unset.
    entry.folder = job.placed.value_or("");
  } else {
    entry.reason = job.outcome == Outcome::kCancelled ? "cancelled"
                   : job.errors.empty()                ? "failed"
                                                       : job.errors.front();
  }
  _state.Set(entry);
  SaveState();
}

// Logs go out whole and in input order, as a single run writes them.
void Batch::PassLogs(BatchDisplay& display) {
  for (; _nextLog < _jobs.size(); ++_nextLog) {
    const Job& job = _jobs[_nextLog];
    // Stops at the first unfinished job. If the second and third files end before the first, their
    // logs wait on disk until the first is reaped.
    if (job.outcome == Outcome::kPending || job.outcome == Outcome::kRunning) return;
    // Jobs that never got a work folder have no log: not opened, done before or never started.
    if (job.files.log.empty()) continue;
    const std::string log = job.InOutput(ReadAll(job.files.log), _folder.OutputDir());
    if (_logFile.is_open()) _logFile << log << std::flush;
    else if (!_options.quiet) display.Print(log);
    std::error_code ignored;
    fs::remove(job.files.log, ignored);
  }
}

void Batch::SaveState() {
  std::string error;
  // Only the first failure is printed, so a full disk does not repeat the message after each file.
  if (_state.Save(error) || _stateFailed) return;
  _stateFailed = true;
  _err << "brackwater: " << _folder.StatePath() << ": cannot write the state file: " << error
       << "; --resume will redo these files\n";
}

bool Batch::WriteReport() {
  if (!_options.reportPath) return true;
  std::vector<WorkerReport> reports;
  std::uint64_t items = 0;
  for (const Job& job : _jobs) {
    if (job.files.report.empty() || !fs::exists(job.files.report)) continue;
    // A higher number is worse, and a cancelled export outranks a failed one.
    const int severity = job.outcome == Outcome::kCancelled ? 2 : job.outcome == Outcome::kFailed ? 1 : 0;
    reports.push_back({job.InOutput(ReadAll(job.files.report), _folder.OutputDir()), severity});
    items += job.channel.Counts().Total();
  }
  // Without any worker report the target is not opened, so an existing file there is left as it
  // was.
  if (reports.empty()) return true;
  std::ofstream out(*_options.reportPath, std::ios::binary | std::ios::trunc);
  out << JoinReports(reports, items, _interrupts > 0);
  // Closed before the check, so that an error in writing out the last buffered bytes is noticed
  // too.
  out.close();
  if (out) return true;
  _err << "brackwater: " << *_options.reportPath << ": cannot write the conversion report\n";
  return false;
}

int Batch::Finish(Clock::time_point started, BatchDisplay& display) {
  display.Finish();
  // Files a Ctrl-C kept from starting keep whatever state an earlier run gave them.
  for (Job& job : _jobs)
    if (job.outcome == Outcome::kPending) job.outcome = Outcome::kCancelled;
  // No job is pending or running any more, so this passes on the logs that were still held back.
  PassLogs(display);
  // WriteReport stands first so that it runs even when saving the state has failed.
  bool failed = !WriteReport() || _stateFailed;
  ItemCounts totals;
  SkippedItems skipped;
  std::size_t done = 0;
  std::size_t doneBefore = 0;
  bool withLosses = false;
  for (const Job& job : _jobs) {
    failed = failed || job.outcome == Outcome::kFailed || job.outcome == Outcome::kNotOpened;
    // Files from an earlier run add neither to the totals nor to the losses, so they cannot change
    // this run's exit status.
    if (job.outcome == Outcome::kDoneBefore) {
      ++doneBefore;
      continue;
    }
    totals += job.counts;
    withLosses = withLosses || job.withLosses;
    if (job.outcome == Outcome::kDone) ++done;
    if (job.plan.opened) skipped += job.plan.skipped;
  }
  const bool cancelled = _interrupts > 0;
  if (cancelled) _err << "brackwater: export cancelled after " << Plural(totals.Written(), "item", "items") << '\n';
  if (!_options.quiet) {
    if (doneBefore > 0)
      _err << "brackwater: skipped " << Plural(doneBefore, "file", "files") << " that an earlier run exported whole\n";
    PrintSkipped(skipped, _err);
    if (!cancelled)
      PrintSummary(totals, done, Utf16FromUtf8(_folder.OutputDir()),
                   Clock::now() - started, _err);
  }
  // Cancellation wins over failure, and failure over losses.
  const int exitStatus = cancelled                          ? CancelledStatus()
                         : failed                           ? kExitFailed
                         : totals.lost > 0 || withLosses ? kExitLosses
                                                            : kExitCompleted;
  // A summary that cannot be written turns a completed run into a failed one, while a cancelled
  // run keeps its signal status.
  return WriteSummary(exitStatus, started) ? exitStatus : (cancelled ? CancelledStatus() : kExitFailed);
}

bool Batch::WriteSummary(int exitStatus, Clock::time_point started) {
  if (!_options.summaryJson) return true;
  RunSummary summary;
  summary.outputFolder = _folder.OutputDir();
  summary.exitStatus = exitStatus;
  // Decided by the interrupt count, as the exit status of a cancelled run varies with the signal.
  summary.result = _interrupts > 0                 ? "cancelled"
                   : exitStatus == kExitCompleted ? "completed"
                   : exitStatus == kExitLosses    ? "completed with losses"
                                                  : "failed";
  summary.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  if (_options.shardCount > 0) summary.shard = Shard{_options.shardIndex, _options.shardCount};
  for (const Job& job : _jobs) {
    InputSummary input;
    input.path = job.plan.path;
    input.state = StateName(job.outcome);
    input.counts = job.counts;
    input.errors = job.errors;
    if (job.placed && !job.placed->empty()) input.outputFolder = _folder.OutputDir() + "/" + *job.placed;
    // Times and memory exist only for a job whose worker was started; other inputs keep the
    // defaults.
    if (job.worker.pid > 0) {
      input.seconds = std::chrono::duration<double>(job.ended - job.started).count();
      input.cpuSeconds = Seconds(job.usage.ru_utime) + Seconds(job.usage.ru_stime);
      // Linux gives ru_maxrss in KiB already, so no conversion is needed.
      input.peakMemoryKiB = static_cast<std::uint64_t>(job.usage.ru_maxrss);
    }
    summary.inputs.push_back(std::move(input));
  }
  std::string error;
  if (WriteFileAtomically(*_options.summaryJson, SummaryJson(summary), error)) return true;
  _err << "brackwater: " << *_options.summaryJson << ": cannot write the summary: " << error << '\n';
  return false;
}

int Batch::Run(Clock::time_point started) {
  if (!OpenLog()) return kExitFailed;
  ReserveNames();
  // These jobs never pass through Loop, so their result is recorded here. Files done before
  // already have their entry.
  for (const Job& job : _jobs)
    if (job.outcome == Outcome::kNotOpened || job.outcome == Outcome::kDone) Record(job);
  DisplayMode mode = _options.quiet ? DisplayMode::kQuiet : _errIsTerminal ? DisplayMode::kTerminal : DisplayMode::kPlain;
  std::uint64_t total = 0;
  for (const Job& job : _jobs) total += job.outcome == Outcome::kPending ? job.plan.expected : 0;
  BatchDisplay display(mode, _err, _options.logPath.has_value(), total, Runnable(), TerminalColumns(STDERR_FILENO));
  {
    // The handlers last only as long as the loop; from Finish on, a stop signal has its default
    // effect again.
    SignalsToPipe signals;
    Loop(display);
  }
  // Jobs that an interrupt kept from starting still hold their password or its pipe.
  for (Job& job : _jobs) ForgetPassword(job.plan);
  return Finish(started, display);
}

// A started entry whose folder was being moved in when the run ended is done if the move
// happened: the folder is there with the node it had.
void SettleMoves(ResumeState& state, const std::string& outputDir) {
  // Changes are collected first and applied after the loop, so that the entries are not altered
  // while being walked.
  std::vector<StateEntry> settled;
  for (const StateEntry& entry : state.Entries()) {
    if (entry.state != InputState::kStarted || entry.node.empty()) continue;
    StateEntry done = entry;
    const bool moved = NodeOf(outputDir + "/" + entry.folder) == entry.node;
    // Without a matching node the entry stays started, and --resume exports the file again.
    done.state = moved ? InputState::kDone : InputState::kStarted;
    if (!moved) done.folder.clear();
    done.node.clear();
    settled.push_back(std::move(done));
  }
  for (StateEntry& entry : settled) state.Set(std::move(entry));
}

std::optional<ResumeState> LoadState(const HostOptions& options, const RunFolder& folder, std::ostream& err) {
  std::string error;
  std::optional<ResumeState> state = ResumeState::Load(folder.StatePath(), error);
  if (!state) {
    err << "brackwater: " << folder.StatePath() << ": cannot read the state file: " << error;
    // With --resume, a fresh state would silently redo everything, so the run stops; without it,
    // the unreadable file is replaced.
    if (options.resume) {
      err << "; move it away to export every file again\n";
      return std::nullopt;
    }
    err << "; starting a new one\n";
    std::filesystem::remove(folder.StatePath());
    state = ResumeState::Load(folder.StatePath(), error);
  }
  SettleMoves(*state, folder.OutputDir());
  return state;
}

// Carries the earlier counts and folder into the summary. With no worker and no files, it adds no
// log, report or timing.
Job DoneBefore(const std::string& path, const std::string& absolutePath, const StateEntry& entry) {
  Job job;
  job.plan.path = path;
  job.plan.absolutePath = absolutePath;
  job.outcome = Outcome::kDoneBefore;
  job.counts = entry.counts;
  if (!entry.folder.empty()) job.placed = entry.folder;
  return job;
}

}  // namespace

int RunJobs(const HostOptions& options, std::ostream& err, bool errIsTerminal) {
  const auto started = Clock::now();
  std::optional<Shard> shard;
  if (options.shardCount > 0) shard = Shard{options.shardIndex, options.shardCount};
  std::optional<RunFolder> folder = RunFolder::Open(options.outputDir, shard, err);
  if (!folder) return kExitFailed;
  std::optional<ResumeState> state = LoadState(options, *folder, err);
  if (!state) return kExitFailed;

  std::vector<Job> jobs(options.inputs.size());
  std::vector<std::string> toOpen;
  std::vector<std::size_t> openedAt;
  for (std::size_t i = 0; i < options.inputs.size(); ++i) {
    const std::string& path = options.inputs[i];
    // Key of the state entries, so the same file is found from another working directory: in "/d",
    // "./a/../b" becomes "/d/b". This works on the text alone and does not resolve symbolic links.
    const std::string absolute = fs::absolute(path).lexically_normal().string();
    const StateEntry* entry = options.resume ? state->Find(absolute) : nullptr;
    // A file that has changed identity since it was exported is exported again, although its path
    // is marked done.
    if (entry != nullptr && entry->state == InputState::kDone && IdentityOf(path) == entry->file) {
      jobs[i] = DoneBefore(path, absolute, *entry);
      continue;
    }
    toOpen.push_back(path);
    // Leads from a planned input back to its place in the input list. With the second of three
    // files done before, openedAt is {0, 2}, and planned.inputs[1] belongs to jobs[2].
    openedAt.push_back(i);
  }
  PlanResult planned = PlanInputs(options, toOpen, err, errIsTerminal);
  if (planned.exitStatus) return *planned.exitStatus;
  // Every worker starts as a copy of this process: the heap the opened inputs left behind
  // would count in each one's memory.
  ::malloc_trim(0);
  for (std::size_t k = 0; k < openedAt.size(); ++k) {
    Job& job = jobs[openedAt[k]];
    job.plan = std::move(planned.inputs[k]);
    if (!job.plan.opened) {
      job.outcome = Outcome::kNotOpened;
      job.errors.push_back(job.plan.path + ": " + job.plan.failure);
    } else if (!options.folders.empty() && job.plan.folders.empty()) {
      // None of the --folder paths is in this file: nothing of it to export.
      job.outcome = Outcome::kDone;
    }
  }
  // What moving the plans left behind of their passwords.
  for (InputPlan& moved : planned.inputs) ForgetPassword(moved);
  // Must be complete before the first worker starts, since a worker begins as a copy of this
  // process and its memory.
  for (Job& job : jobs) SealPassword(job);
  Batch batch(options, err, errIsTerminal, *folder, *state, std::move(jobs));
  return batch.Run(started);
}

}  // namespace brackwater
