/*
 * Makes one plan per input path, then calls RunOptions once with hooks that fill those plans in. A
 * failed input gets its reason; an opened one gets its item count, skipped items, matching
 * --folder paths and the password given for it. The hooks find their plan by path through
 * NextPlanOf, which hands out each plan once. The result carries an exit status only when the
 * batch must not go on to its workers.
 */
#include "cli/host_jobs_plan.h"

#include <filesystem>
#include <map>
#include <sstream>

#include "cli/host_display.h"
#include "cli/host_exit_codes.h"
#include "cli/host_password.h"
#include "cli/host_run.h"
#include "cli/host_run_summary.h"
#include "cli/host_selection.h"
#include "cli/host_text.h"

namespace brackwater {
namespace {

std::vector<std::u16string> FolderPaths(const std::vector<std::string>& folders) {
  std::vector<std::u16string> paths;
  for (const std::string& folder : folders) paths.push_back(Utf16FromUtf8(folder));
  return paths;
}

// SelectFolders over one input, which it takes in a list.
FolderSelection SelectOne(OpenedInput& input, const std::vector<std::u16string>& paths) {
  std::vector<OpenedInput> one;
  one.push_back(std::move(input));
  FolderSelection selection = SelectFolders(one, paths);
  // Moved back so that the caller's list holds the opened input again.
  input = std::move(one.front());
  return selection;
}

void CountInput(OpenedInput& input, const HostOptions& options, InputPlan& plan) {
  const std::vector<std::u16string> paths = FolderPaths(options.folders);
  const FolderSelection selection = SelectOne(input, paths);
  // Only paths that match this input are kept: with --folder A and B and an input that has just A,
  // the plan lists A. A miss is no error here, since another input may hold B; SaidUnmatched
  // judges all inputs together.
  for (const std::u16string& path : paths)
    if (std::find(selection.unmatched.begin(), selection.unmatched.end(), path) == selection.unmatched.end())
      plan.folders.push_back(Utf8FromUtf16(path));
  for (const Morwick::MAPIFolder* folder : selection.folders) {
    if (KindOf(folder->DefaultItemType()) == ItemKind::kOther || (options.skipTasks && IsPimFolder(*folder))) continue;
    plan.makesFolder = true;
    // A negative count adds nothing: counts of 5, -1 and 7 give 12 instead of wrapping the
    // unsigned sum.
    plan.expected += static_cast<std::uint64_t>(std::max(0, folder->ContentCount));
  }
  plan.skipped = CountSkipped(selection.folders, options.skipTasks);
}

// True after naming the --folder paths that match no input, as a single run does.
bool SaidUnmatched(const std::vector<OpenedInput>& inputs, const HostOptions& options, std::ostream& err) {
  const FolderSelection selection = SelectFolders(inputs, FolderPaths(options.folders));
  for (const std::u16string& path : selection.unmatched)
    err << "brackwater: --folder " << Utf8FromUtf16(path)
        << ": no such folder in the inputs; `brackwater list` shows their full paths\n";
  return !selection.unmatched.empty();
}

// The next plan of `path` that nothing has been told about yet: a list may name a file twice.
InputPlan* NextPlanOf(std::vector<InputPlan>& plans, std::vector<bool>& told, const std::string& path) {
  for (std::size_t i = 0; i < plans.size(); ++i) {
    if (!told[i] && plans[i].path == path) {
      // Marking the plan sends a second report of the same path to its next entry: for the list a,
      // b, a the two reports of a fill entries 0 and 2.
      told[i] = true;
      return &plans[i];
    }
  }
  return nullptr;
}

}  // namespace

PlanResult PlanInputs(const HostOptions& options, const std::vector<std::string>& paths, std::ostream& err,
                      bool errIsTerminal) {
  PlanResult result;
  for (const std::string& path : paths) {
    InputPlan plan;
    plan.path = path;
    plan.absolutePath = std::filesystem::absolute(path).lexically_normal().string();
    plan.file = IdentityOf(path).value_or(FileIdentity{});
    result.inputs.push_back(std::move(plan));
  }
  if (paths.empty()) return result;
  std::vector<bool> told(result.inputs.size(), false);
  std::map<std::u16string, std::u16string> answers;
  bool reached = false;

  RunHooks hooks;
  hooks.passwordGiven = [&answers](const std::u16string& storePath, const std::u16string& password) {
    // An earlier answer for the same store is wiped before the new one replaces it.
    Wipe(answers[storePath]);
    answers[storePath] = password;
  };
  hooks.inputFailed = [&](const InputFailure& failure) {
    if (InputPlan* plan = NextPlanOf(result.inputs, told, failure.path)) plan->failure = failure.reason;
  };
  hooks.inputsOpened = [&](std::vector<OpenedInput>& inputs, bool) {
    reached = true;
    if (SaidUnmatched(inputs, options, err)) return kExitUsage;
    for (OpenedInput& input : inputs) {
      InputPlan* plan = NextPlanOf(result.inputs, told, input.path);
      if (plan == nullptr) continue;
      plan->opened = true;
      CountInput(input, options, *plan);
      if (auto answer = answers.find(Utf16FromUtf8(input.path)); answer != answers.end())
        plan->password = Utf8FromUtf16(answer->second);
    }
    return kExitCompleted;
  };
  // The run works on a copy, so `options` keeps its own input list. Its ordinary output goes to
  // `unused` and is dropped, while messages still reach `err`.
  HostOptions opening = options;
  opening.inputs = paths;
  std::ostringstream unused;
  const int status = RunOptions(opening, unused, err, errIsTerminal, hooks);
  // The plans hold UTF-8 copies of their own by now, so the map's passwords can go.
  for (auto& [path, password] : answers) Wipe(password);
  // When the inputsOpened hook never ran, the status is passed on even if it says completed, since
  // no input was counted.
  if (!reached || status != kExitCompleted) result.exitStatus = status;
  return result;
}

}  // namespace brackwater
