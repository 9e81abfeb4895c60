// Before a batch run starts its workers, the parent opens every input once, as `list` does: to
// count the items the progress line counts down, to check --folder against all inputs, to ask
// for passwords on the terminal once, and to report files that will not open.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/host_options.h"
#include "cli/host_resume_state.h"
#include "cli/host_run_summary.h"

namespace brackwater {

struct InputPlan {
  std::string path;  // as given
  std::string absolutePath;
  FileIdentity file;
  bool opened = false;
  std::string failure;  // why it would not open
  // The --folder paths that name a folder of this input; empty without --folder.
  std::vector<std::string> folders;
  // Items of the selected mail, contact and calendar folders.
  std::uint64_t expected = 0;
  SkippedItems skipped;
  // A selected mail, contact or calendar folder makes the input's own folder in the output.
  bool makesFolder = false;
  std::optional<std::string> password;
  // The pipe the password waits in for the worker, once sealed there (-1: none).
  int passwordPipe = -1;
};

struct PlanResult {
  // Set when the run ends here (cancelled, a --folder that names nothing, no MAPI).
  std::optional<int> exitStatus;
  std::vector<InputPlan> inputs;
};

// Opens `paths` one by one with the run's options, printing what an export prints while it
// opens its inputs.
PlanResult PlanInputs(const HostOptions& options, const std::vector<std::string>& paths, std::ostream& err,
                      bool errIsTerminal);

}  // namespace brackwater
