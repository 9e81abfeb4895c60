// A worker of a batch run: a child process, forked from the parent once it holds nothing open,
// that exports one input into its working folder exactly as a single run would, and tells the
// parent its counts over a pipe as it goes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/host_jobs_plan.h"
#include "cli/host_options.h"

namespace brackwater {

struct WorkerFiles {
  std::string outputFolder;
  std::string report;
  std::string log;
  std::string errors;
};

struct WorkerCounts {
  std::uint64_t mails = 0;
  std::uint64_t contacts = 0;
  std::uint64_t events = 0;
  std::uint64_t tasks = 0;
  std::uint64_t journal = 0;
  std::uint64_t notes = 0;
  // Items the worker's log counted as lost so far, those inside written items included.
  std::uint64_t lost = 0;
  std::uint64_t Total() const { return mails + contacts + events + tasks + journal + notes; }
};

struct StartedWorker {
  pid_t pid = -1;
  int channel = -1;  // read end; end of file once the worker has gone
};

// The parent must have no other thread when it calls this. The worker runs in a session of
// its own, so that only the parent passes a Ctrl-C on, once, and it dies with the parent.
std::optional<StartedWorker> StartWorker(const HostOptions& options, const InputPlan& plan, const WorkerFiles& files,
                                         std::string& error);

// The parent's side of one worker's pipe: whole lines of counts, the last one counting, and a
// line that says the export is over and its files are being flushed.
class WorkerChannel {
 public:
  void Feed(std::string_view bytes);
  const WorkerCounts& Counts() const { return _counts; }
  // The export is over and the worker waits for its files to reach the disk.
  bool Flushing() const { return _flushing; }

 private:
  std::string _pending;
  bool _flushing = false;
  WorkerCounts _counts;
};

}  // namespace brackwater
