/*
 * Carries a run from the command line to its exit status. RunBrackwater parses the arguments and
 * either hands the inputs to RunJobs or calls RunOptions, which starts MAPI, opens the inputs and
 * then lists them, passes them to a hook or exports them through RunExport. What goes wrong while
 * opening is kept in two flags, one for failed inputs and one for lost items, which travel along
 * until the exit status is chosen. The order of the local variables is part of the design:
 * sessions must go before MAPI stops, and the password source must outlive the callback that
 * refers to it.
 */
#include "cli/host_run.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

#include "api/mail_export_agent_factory.h"
#include "cli/host_batch_options.h"
#include "cli/host_cancel.h"
#include "cli/host_command_line.h"
#include "cli/host_display.h"
#include "cli/host_exit_codes.h"
#include "cli/host_inputs.h"
#include "cli/host_jobs.h"
#include "cli/host_list.h"
#include "cli/host_notices.h"
#include "cli/host_password.h"
#include "cli/host_run_hooks.h"
#include "cli/host_run_summary.h"
#include "cli/host_selection.h"
#include "cli/host_settings.h"
#include "cli/host_shard.h"
#include "cli/host_terminal.h"
#include "cli/host_text.h"
#include "mapi/mapi_init.h"
#include "mapi/profile.h"
#include "platform/mapi/host_callbacks.h"

namespace brackwater {
namespace {

using Morwick::ExportResult;

// MAPI is started for the run and stopped after the last session has gone.
class MapiRun {
 public:
  MapiRun() : _started(Morwick::MAPIInit::Initialize(nullptr)) {
    if (_started) Morwick::Profile::DeleteTemporaryProfile();
  }
  // The callback set in RunOptions holds references to that function's password source and hooks,
  // so it is taken out before they go. This also runs when MAPI did not start; then just the
  // shutdown call is left out.
  ~MapiRun() {
    Morwick::platform::SetPasswordCallback(nullptr);
    StopLibraryNotices();
    if (_started) Morwick::MAPIInit::Uninitialize();
  }
  bool Started() const { return _started; }

 private:
  bool _started;
};

// A password from the hook comes first, then the password file, then the terminal. No value comes
// back when the password file cannot be read, and the message has then been printed.
std::optional<PasswordSource> MakePasswordSource(const HostOptions& options, const RunHooks& hooks, std::ostream& err) {
  if (std::optional<std::string> given = hooks.password ? hooks.password() : std::nullopt) {
    PasswordSource source = PasswordSource::FromLine(std::move(*given));
    // Moving from a string need not clear it: a short one may keep its characters in the object
    // itself, so what is left is wiped.
    Wipe(*given);
    return source;
  }
  // Nothing is asked yet; the source gets the function to ask with.
  if (!options.passwordFile) return PasswordSource::FromTerminal(AskOnTerminal);
  std::string error;
  std::optional<std::string> line = ReadPasswordFile(*options.passwordFile, error);
  if (!line) {
    err << "brackwater: " << *options.passwordFile << ": cannot read the password file: " << error << '\n';
    return std::nullopt;
  }
  PasswordSource source = PasswordSource::FromLine(std::move(*line));
  Wipe(*line);
  return source;
}

// A damaged hierarchy that leads back to a folder already walked: each such folder is taken once.
void PrintRepeatedFolders(const OpenedInput& input, std::ostream& err) {
  for (const StoreTree& tree : input.stores)
    for (const RepeatedFolder& repeated : tree.repeated)
      err << "brackwater: " << input.path << ": the folder tree is damaged and leads back to a folder already "
          << "read, at " << Printable(Utf8FromUtf16(repeated.Path())) << "; that folder is taken once\n";
}

// Folders the store lists and that cannot be read: their items are lost, however many.
bool PrintUnreadFolders(const OpenedInput& input, std::ostream& err) {
  bool any = false;
  for (const StoreTree& tree : input.stores)
    for (const auto& [folder, count] : tree.unreadSubfolders) {
      // Printed even with --quiet, unlike the repeated folders, because items are missing from the
      // result.
      err << "brackwater: " << input.path << ": " << Plural(count, "subfolder", "subfolders") << " of "
          << Printable(Utf8FromUtf16(folder->FullFolderPath())) << " could not be read; their items are not exported\n";
      any = true;
    }
  return any;
}

// An input that fails does not stop the others. The two flags are set here but not cleared, so the
// caller must start them at false. After a cancel request the inputs opened so far are returned.
std::vector<OpenedInput> OpenInputs(const HostOptions& options, PasswordSource& passwords, const CancelWatch& cancel,
                                    const RunHooks& hooks, std::ostream& err, bool& anyFailed, bool& anyLost) {
  std::vector<OpenedInput> opened;
  for (const std::string& path : options.inputs) {
    if (cancel.Requested()) break;
    InputFailure failure;
    if (std::optional<OpenedInput> input = OpenInput(path, passwords, failure, options.codePage.value_or(0))) {
      if (!options.codePage && !options.quiet && IsAnsiFile(path))
        err << "brackwater: " << path << ": an old (ANSI) file; if names or text look wrong, give its code page "
            << "with --codepage, for example 932 for Japanese or 1251 for Russian\n";
      if (!options.quiet) PrintRepeatedFolders(*input, err);
      if (PrintUnreadFolders(*input, err)) anyLost = true;
      opened.push_back(std::move(*input));
    } else if (!cancel.Requested()) {
      // A failure seen after a cancel request is left out: no message, no flag, no hook call. The
      // run then ends with the cancel status instead.
      err << "brackwater: " << failure.path << ": " << failure.reason << '\n';
      anyFailed = true;
      if (hooks.inputFailed) hooks.inputFailed(failure);
    }
  }
  return opened;
}

// A failed input outranks losses: a completed export with both gives kExitFailed. A cancelled run
// takes its status from the watch, whatever the flags say.
int ExitFor(ExportResult result, bool anyInputFailed, bool anyLost, const CancelWatch& cancel) {
  switch (result) {
    case ExportResult::Completed: return anyInputFailed ? kExitFailed : anyLost ? kExitLosses : kExitCompleted;
    case ExportResult::Canceled: return cancel.ExitCode();
    default: return kExitFailed;
  }
}

// Holds references, so it must not outlive the arguments and locals of RunOptions. It is filled
// there by position, so a change in the order of fields must be made there too.
struct ExportRun {
  std::chrono::steady_clock::time_point started;
  const HostOptions& options;
  std::ostream& err;
  bool errIsTerminal;
  CancelWatch& cancel;
  const RunHooks& hooks;
};

// The folders of --folder, or all; nullopt after naming the paths that match nothing.
std::optional<FolderSelection> ChooseFolders(const HostOptions& options, const std::vector<OpenedInput>& inputs,
                                             std::ostream& err) {
  std::vector<std::u16string> paths;
  for (const std::string& folder : options.folders) paths.push_back(Utf16FromUtf8(folder));
  FolderSelection selection = SelectFolders(inputs, paths);
  for (const std::u16string& path : selection.unmatched)
    err << "brackwater: --folder " << Utf8FromUtf16(path)
        << ": no such folder in the inputs; `brackwater list` shows their full paths\n";
  // One unmatched path refuses the whole run, even if others matched, but each unmatched one is
  // named first.
  if (!selection.unmatched.empty()) return std::nullopt;
  return selection;
}

// The topmost folder of `dir` that does not exist yet, or empty when `dir` exists.
std::filesystem::path FirstMissing(const std::filesystem::path& dir) {
  // With /a present and /a/b/c wanted, `missing` becomes /a/b/c, then /a/b, and the walk stops at
  // /a, giving /a/b.
  std::filesystem::path missing;
  std::error_code error;
  for (std::filesystem::path at = std::filesystem::absolute(dir, error); !at.empty(); at = at.parent_path()) {
    if (std::filesystem::exists(at, error)) break;
    missing = at;
    // The parent of the root is the root itself, so without this the loop would not end.
    if (at == at.parent_path()) break;
  }
  return missing;
}

// Takes back the folders a failed start made, the output folder first; a folder that holds
// anything is kept.
void RemoveMadeFolders(const std::filesystem::path& dir, const std::filesystem::path& firstMade) {
  std::error_code error;
  for (std::filesystem::path at = std::filesystem::absolute(dir, error); !at.empty(); at = at.parent_path()) {
    // remove() takes a directory only when it is empty, so a folder with content ends the walk.
    // The check against `firstMade` comes after the removal, so that folder goes too and its
    // parent stays.
    if (!std::filesystem::remove(at, error) || at == firstMade || at == at.parent_path()) break;
  }
}

// Creates the output folder and opens the log file, or says why not; a run that cannot start
// leaves no folder behind.
bool PrepareOutput(const HostOptions& options, std::ofstream& logFile, std::ostream& err) {
  // Must be found before the folders are created; afterwards nothing would be missing and a failed
  // start could not be undone.
  const std::filesystem::path firstMade = FirstMissing(options.outputDir);
  std::error_code error;
  std::filesystem::create_directories(options.outputDir, error);
  if (error || !std::filesystem::is_directory(options.outputDir)) {
    err << "brackwater: " << options.outputDir << ": cannot create the output folder: "
        << (error ? error.message() : "not a folder") << '\n';
    return false;
  }
  if (!options.logPath) return true;
  // Opened after the output folder exists, since the log may be placed inside it. An earlier log
  // of that name is emptied.
  logFile.open(*options.logPath, std::ios::binary | std::ios::trunc);
  if (!logFile) {
    err << "brackwater: " << *options.logPath << ": cannot write the log file\n";
    if (!firstMade.empty()) RemoveMadeFolders(options.outputDir, firstMade);
    return false;
  }
  return true;
}

// The selection as the agent takes it, and what the display shows of it.
struct ExportItems {
  // `pointers` refers to the elements of `items`. Moving the struct keeps them valid because the
  // vector hands over its buffer; a copy would still point into the original.
  std::vector<FolderItem> items;
  std::vector<Morwick::IExportItem*> pointers;
  std::vector<SelectedFolder> shown;
  std::uint64_t total = 0;
};

ExportItems MakeExportItems(const std::vector<Morwick::MAPIFolder*>& folders, bool skipTasks) {
  ExportItems made;
  // Without the reserve a growing vector would move its elements and leave the pointers already
  // taken dangling.
  made.items.reserve(folders.size());
  for (Morwick::MAPIFolder* folder : folders) {
    // Skipped folders are missing from all three lists and from the total, so progress and thread
    // count are reckoned without them.
    if (skipTasks && IsPimFolder(*folder)) continue;
    made.items.emplace_back(*folder);
    made.pointers.push_back(&made.items.back());
    made.shown.push_back({{}, folder->DefaultItemType(), folder});
    // A negative count is taken as 0; cast as it is, -1 would become 18446744073709551615.
    made.total += static_cast<std::uint64_t>(std::max(0, folder->ContentCount));
  }
  return made;
}

ExportResult RunAgent(Morwick::IExportAgent& agent, RunDisplay& display, CancelWatch& cancel,
                      const std::optional<std::u16string>& reportPath, const RunHooks& hooks) {
  if (hooks.itemWritten) display.OnItemWritten([&display, &hooks] { hooks.itemWritten(display); });
  // Set before the check below, so a request that comes between the two finds the agent already
  // registered.
  cancel.SetAgent(&agent);
  // Stays Canceled when the request came before the export began, as DoExport is then not called.
  ExportResult result = ExportResult::Canceled;
  if (!cancel.Requested()) {
    ExportNotices notices(display);
    result = agent.DoExport(&display, nullptr, &display, reportPath);
  }
  // Taken from the watch before Dispose, so that a late cancel request cannot reach a disposed
  // agent.
  cancel.SetAgent(nullptr);
  display.Finish();
  agent.Dispose();
  return result;
}

void ReportOutcome(ExportResult result, const RunDisplay& display, const ExportRun& run, std::size_t inputs,
                   const std::vector<Morwick::MAPIFolder*>& folders, const std::u16string& outputFolder) {
  std::ostream& err = run.err;
  if (result == ExportResult::Failed) {
    err << "brackwater: export into " << Utf8FromUtf16(outputFolder) << " failed: "
        << (display.LastError().empty() ? "see the conversion log" : display.LastError()) << '\n';
  } else if (result == ExportResult::Canceled) {
    err << "brackwater: export cancelled after " << Plural(display.ItemsDone(), "item", "items") << '\n';
  }
  // The failure and cancel lines above are printed even with --quiet; the skipped items and the
  // summary are not.
  if (run.options.quiet) return;
  PrintSkipped(CountSkipped(folders, run.options.skipTasks), err);
  if (result == ExportResult::Completed)
    PrintSummary(CountsOf(display), inputs, outputFolder, std::chrono::steady_clock::now() - run.started, err);
}

// Every thread logs on to the file again (its own handle, caches and index) before its first
// folder: on a small store that costs more than the thread saves, so by default a thread is
// taken for every so many items only; --jobs given takes as many as asked.
constexpr std::uint64_t kItemsPerDefaultThread = 200;

// The processors asked for on the folders of one store, unless a file asked for a password:
// each thread would log on to it again, and the user is asked once.
std::uint32_t FolderThreads(const HostOptions& options, const std::vector<OpenedInput>& inputs,
                            std::uint64_t items) {
  for (const OpenedInput& input : inputs)
    if (input.askedPassword) return 1;
  const std::uint32_t requested = RequestedJobs(options);
  // An explicit --jobs is taken as it is, without regard to the number of items.
  if (options.jobs) return requested;
  // With 8 requested, 150 items give 0, raised to 1; 1000 give 5; 10000 give 50, cut to 8. clamp
  // needs its upper bound to be no less than 1, so RequestedJobs must not return 0.
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(items / kItemsPerDefaultThread, 1, requested));
}

DisplayMode ModeOf(const ExportRun& run) {
  if (run.options.quiet) return DisplayMode::kQuiet;
  return run.errIsTerminal ? DisplayMode::kTerminal : DisplayMode::kPlain;
}

int RunExport(const ExportRun& run, std::vector<OpenedInput>& inputs, bool anyInputFailed, bool foldersLost) {
  const HostOptions& options = run.options;
  const std::optional<FolderSelection> selection = ChooseFolders(options, inputs, run.err);
  // The selection comes before PrepareOutput, so a mistyped --folder creates no folder and leaves
  // an existing log as it was.
  if (!selection) return kExitUsage;
  std::ofstream logFile;
  if (!PrepareOutput(options, logFile, run.err)) return kExitFailed;

  // Declared before the agent and so destroyed after it: the settings are made from pointers into
  // these items.
  ExportItems items = MakeExportItems(selection->folders, options.skipTasks);
  const std::u16string outputFolder = AbsoluteFolder(options.outputDir);
  Morwick::ExportSettings settings = MakeExportSettings(options, outputFolder, items.pointers);
  settings.FolderThreads = FolderThreads(options, inputs, items.total);
  std::unique_ptr<Morwick::IExportAgent> agent = Morwick::MailExportAgentFactory::GetMailExportAgent(settings);
  if (!agent) {
    run.err << "brackwater: the library offers no export agent for this packing\n";
    return kExitFailed;
  }
  // A log file is written even with --quiet; without one the log goes to `err`, or nowhere when
  // quiet.
  std::ostream* log = options.logPath ? &logFile : options.quiet ? nullptr : &run.err;
  // Only the `shown` list is moved out; `items.items` must stay where it is, as the pointers refer
  // to it.
  RunDisplay display(ModeOf(run), run.err, log, std::move(items.shown), items.total, &run.cancel,
                     TerminalColumns(STDERR_FILENO));
  const ExportResult result = RunAgent(*agent, display, run.cancel, ReportPathOf(options), run.hooks);
  // Called for each result, cancelled and failed ones included, while the display still holds its
  // counts.
  if (run.hooks.exportEnded) run.hooks.exportEnded(display);
  ReportOutcome(result, display, run, inputs.size(), selection->folders, outputFolder);
  // Folders that could not be read at opening and items lost during the export lead to the same
  // status.
  return ExitFor(result, anyInputFailed, foldersLost || display.ItemsLost() > 0, run.cancel);
}

}  // namespace

int RunOptions(const HostOptions& options, std::ostream& out, std::ostream& err, bool errIsTerminal,
               const RunHooks& hooks) {
  const auto started = std::chrono::steady_clock::now();
  std::optional<PasswordSource> passwords = MakePasswordSource(options, hooks, err);
  if (!passwords) return kExitFailed;

  // Comes after `passwords` and before `inputs`: locals are destroyed in reverse, so the opened
  // inputs go first, then MAPI stops, then the password source goes.
  MapiRun mapi;
  if (!mapi.Started()) {
    err << "brackwater: MAPI could not be started\n";
    return kExitFailed;
  }
  Morwick::platform::SetPasswordCallback(
      [&passwords, &hooks](const std::u16string& storePath, int attempt, std::u16string& password) {
        const bool answered = passwords->Answer(storePath, attempt, password);
        // The hook hears of a password when one is handed over, before the store has accepted or
        // refused it.
        if (answered && hooks.passwordGiven) hooks.passwordGiven(storePath, password);
        return answered;
      });
  // The library's rare notices would otherwise go to standard output and standard error unmarked.
  RouteLibraryNotices(err);
  CancelWatch cancel;
  // The watch exists by now and no input has been opened yet.
  if (hooks.cancelReady) hooks.cancelReady();
  bool anyFailed = false;
  bool anyLost = false;
  std::vector<OpenedInput> inputs = OpenInputs(options, *passwords, cancel, hooks, err, anyFailed, anyLost);
  // The stores are verified at logon; nothing later needs the password.
  passwords->Forget();
  // Comes before listing and hooks, so a cancelled run does not go on with part of its inputs.
  if (cancel.Requested()) return cancel.ExitCode();

  if (options.command == Command::kList) {
    // Inputs that opened are listed even when others failed; the status below still tells of the
    // failure.
    for (OpenedInput& input : inputs) PrintInput(input, out);
    out << std::flush;
    return anyFailed ? kExitFailed : anyLost ? kExitLosses : kExitCompleted;
  }
  // The hook takes over the rest of the run and its result is the exit status. It is called even
  // when no input opened, so it must cope with an empty list.
  if (hooks.inputsOpened) return hooks.inputsOpened(inputs, anyFailed);
  if (inputs.empty()) return kExitFailed;
  return RunExport({started, options, err, errIsTerminal, cancel, hooks}, inputs, anyFailed, anyLost);
}

int RunBrackwater(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool errIsTerminal) {
  ParsedCommandLine parsed = ParseCommandLine(argc, argv, out, err);
  if (!parsed.options) return parsed.exitCode;
  try {
    HostOptions& options = *parsed.options;
    // Comes first because it can change the inputs, on which the choices below depend. A shard may
    // end up with none, which counts as completed and not as an error.
    TakeShard(options, err);
    if (UsesWorkers(options)) return RunJobs(options, err, errIsTerminal);
    if (options.inputs.empty()) return kExitCompleted;
    return RunOptions(options, out, err, errIsTerminal, {});
  } catch (const std::exception& e) {
    // By the time this runs the stack has been unwound, so MapiRun has already cleared the
    // callback and stopped MAPI.
    err << "brackwater: " << e.what() << '\n';
    return kExitFailed;
  }
}

}  // namespace brackwater
