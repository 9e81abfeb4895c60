// What a batch run changes in an in-process run: the parent takes the opened inputs to plan its
// workers, and each worker gets its file's password and reports every item it writes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/host_display.h"
#include "cli/host_inputs.h"

namespace brackwater {

struct RunHooks {
  // Answers every password question instead of --password-file or the terminal, when it gives
  // one; asked once, and what it gives is the run's to keep and wipe.
  std::function<std::optional<std::string>()> password;
  // Sees every answer given for the store at `storePath`; the last one before a file opened is its password.
  std::function<void(const std::u16string& storePath, const std::u16string& password)> passwordGiven;
  // Once Ctrl-C cancels the run, before anything is opened.
  std::function<void()> cancelReady;
  // Sees every input that would not open, after its line was printed.
  std::function<void(const InputFailure& failure)> inputFailed;
  // Takes over once the inputs are open, instead of the export; its result ends the run.
  std::function<int(std::vector<OpenedInput>& inputs, bool anyFailed)> inputsOpened;
  // After every item the agent wrote.
  std::function<void(const RunDisplay& display)> itemWritten;
  // Once the agent has returned, with the run's final counts.
  std::function<void(const RunDisplay& display)> exportEnded;
};

}  // namespace brackwater
