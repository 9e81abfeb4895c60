/*
 * Drives one export run, from the check of the settings to the closing block of the report.
 * DoExport clears what the last run left, counts the selection, opens the report, may plan folders
 * for worker threads, and then walks the selection in order. For each folder the run first asks
 * for a worker's result and otherwise converts the folder itself by its item type. Counters,
 * directory suffixes and the failure text are members that these steps share, so their order
 * matters: reset first, workers stopped before the report is closed.
 */
#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <tuple>

#include "export/export_texts.h"
#include "export/folder_hierarchy.h"
#include "export/log_text.h"
#include "export/outlook_assets_export_agent.h"
#include "export/run_sinks.h"
#include "export/utf_text.h"
#include "mapi/address_book_container.h"
#include "mapi/mapi_folder.h"
#include "mapi/message_store.h"
#include "mapi/pst_session.h"
#include "platform/win32/win32_time.h"

namespace Morwick {

namespace fs = std::filesystem;
using ExportText::Decimal;
using ExportTexts::kAbortPrefix;
using ExportTexts::kDashLine;

namespace {

// Gives "1 item could not be read" but "2 items could not be read", without a full stop, since
// CloseReport sets it inside a sentence.
std::u16string ItemsNotRead(std::uint64_t count) {
  return Decimal(static_cast<std::int64_t>(count)) + (count == 1 ? u" item could not be read" : u" items could not be read");
}

// Step by step: hour, minute, second and milliseconds OR-ed in, so that milliseconds above
// 255 overlap the seconds as they always have in run identifiers.
std::uint32_t RunIdentifier() {
  SYSTEMTIME now{};
  GetSystemTime(&now);
  std::uint32_t id = now.wHour;
  id = (id << 8) | now.wMinute;
  id = (id << 8) | now.wSecond;
  // At 10:20:30.300 UTC the milliseconds are 0x12C, whose upper bit falls on the seconds byte:
  // 0x1E becomes 0x1F and the identifier is 0x0A141F2C.
  id = (id << 8) | now.wMilliseconds;
  return id;
}

std::u16string LineBreak(std::u16string_view text) { return std::u16string(text) + u"\r\n"; }

// Which folders of the selection begin a store, or a PST file, met anew.
class StoreChanges {
 public:
  struct Change {
    bool newStore;
    bool newPST;
  };
  // Compares with the folder met just before, not with all earlier ones, so folders of the stores
  // A, B, A report a new store three times.
  Change Next(const MAPIFolder& folder) {
    const MessageStore* store = folder.OwnerStore;
    const Session* session = store != nullptr ? store->OwnerSession : nullptr;
    // The first folder counts as new in both ways even when it has no owner store; without _first
    // its null pointers would equal the initial ones.
    const Change change{_first || store != _store, _first || session != _session};
    _first = false;
    _store = store;
    _session = session;
    return change;
  }

 private:
  bool _first = true;
  const MessageStore* _store = nullptr;
  const Session* _session = nullptr;
};

// A store or PST file met anew chooses its fresh " (n)" directory again.
struct TreeSuffixes {
  // References to the agent's own members, so that what MeetFolder resets is seen by whoever makes
  // the next directory tree.
  std::int32_t& store;
  bool& storePending;
  std::int32_t& pst;
  bool& pstPending;
};

// Used by the planning pass and by the export pass, so that both treat the same order of folders
// alike. It only marks a choice as pending; the number itself is chosen when a tree is made.
StoreChanges::Change MeetFolder(StoreChanges& changes, const MAPIFolder& folder, const TreeSuffixes& suffixes) {
  const StoreChanges::Change change = changes.Next(folder);
  if (change.newStore) {
    suffixes.store = Utilities::kNoSuffix;
    suffixes.storePending = true;
  }
  if (change.newPST) {
    suffixes.pst = Utilities::kNoSuffix;
    suffixes.pstPending = true;
  }
  return change;
}

}  // namespace

// An agent can run more than once, so what a run gathers is cleared here, and with it a cancel
// requested before the run began. _nestedItemsLost is not in the list because ExportSelection sets
// it to zero before each folder.
void OutlookAssetsExportAgent::ResetRun() {
  _canceled.store(false);
  _totalItemsToExport = 0;
  _numberOfItemsExported = 0;
  _numberOfItemsLost = 0;
  _numbers = RunNumbers{};
  _lastStoreSuffix = Utilities::kNoSuffix;
  _lastPSTSuffix = Utilities::kNoSuffix;
  _storeTreePending = false;
  _pstTreePending = false;
  _runFiles.Clear();
  _failureText.clear();
  _shortenedDirectories.clear();
  _extendedLogWriter.reset();
  _parallel.reset();
}

ExportResult OutlookAssetsExportAgent::DoExport(IProgressPresenter* progressPresenter, IExportItemHandler*,
                                                ILogger* logger,
                                                const std::optional<std::u16string>& fullConversionReportPath) {
  detail::RunSinks sinks(progressPresenter, logger);
  ResetRun();
  // Set after ResetRun, which replaces the whole of _numbers.
  _numbers.refUID = RunIdentifier();
  // Has to come before ExportItems is dereferenced below, since settings without a selection are
  // refused here. No report exists yet, so the refusal goes to the log alone.
  if (const auto refusal = SettingsRefusal()) {
    sinks.Logger().WriteLog(std::u16string(kAbortPrefix) + *refusal);
    return ExportResult::Failed;
  }
  // A cancel that arrives after ResetRun is honoured here: ExportSelection then enters no folder,
  // but the report is still opened and closed.
  ExportResult result = Canceled() ? ExportResult::Canceled : ExportResult::Completed;
  const std::vector<IExportItem*>& items = *_exportSettings.ExportItems;
  // Counting comes before the report is opened, so a selection refused for a path that is too long
  // leaves no file behind.
  if (!CountSelection(items, sinks.Logger())) return ExportResult::Failed;
  try {
    OpenReportAndPackage(fullConversionReportPath);
  } catch (...) {
    sinks.Logger().WriteLog(std::u16string(kAbortPrefix) + detail::ErrorText(std::current_exception()));
    // The report may already be open when the package step throws; it is let go here without a
    // closing block.
    _extendedLogWriter.reset();
    return ExportResult::Failed;
  }
  // Started after the report is opened, because the workers are told whether there is one to write
  // for.
  StartParallel(items, sinks.Presenter().WantsItemText());
  result = ExportSelection(items, sinks.Presenter(), sinks.Logger(), result);
  // The workers stop, and what they wrote for folders the run did not reach is taken back.
  _parallel.reset();
  CloseReport(result);
  return result;
}

// Sums the items for the overall total and tests each folder's path before anything is written. It
// stops at a null entry, as ExportSelection does. Items of an address book container are added
// although ExportSelection passes over it: a container of 5 and a folder of 2 give a total of 7.
bool OutlookAssetsExportAgent::CountSelection(const std::vector<IExportItem*>& items, ILogger& logger) {
  for (IExportItem* item : items) {
    if (item == nullptr) break;
    if (auto* folderItem = dynamic_cast<IExportItemMAPIFolder*>(item)) {
      const MAPIFolder* folder = folderItem->Folder();
      // Refused here because StartParallel and ExportSelection dereference Folder() without asking
      // again.
      if (folder == nullptr) {
        logger.WriteLog(std::u16string(kAbortPrefix) + u"A selected folder item holds no folder.");
        return false;
      }
      _totalItemsToExport += static_cast<std::uint32_t>(folder->ContentCount);
      // The result holds the path that does not fit, and is empty when the folder's path can be
      // used.
      if (const auto tooLong = Utilities::ValidateMaxPathLength(*folder, _exportSettings.OutputFolderPath)) {
        logger.WriteLog(u"Conversion aborted due to following error :\r\n");
        logger.WriteLog(u"Following folder path is too long: " + ExportText::LogName(*tooLong));
        logger.WriteLog(
            u"\r\nPlease choose a shorter output path or rearrange folder hierarchy in Outlook such that it is not "
            u"very deep.\r\n");
        return false;
      }
    } else if (auto* containerItem = dynamic_cast<IExportItemABContainer*>(item)) {
      if (const AddressBookContainer* container = containerItem->ABContainer())
        _totalItemsToExport += container->ContentCount;
    }
  }
  return true;
}

// Exceptions are left to DoExport, which turns them into a failed run. The report comes first, so
// one that cannot be created stops the run before package parts are written.
void OutlookAssetsExportAgent::OpenReportAndPackage(const std::optional<std::u16string>& fullConversionReportPath) {
  if (fullConversionReportPath)
    _extendedLogWriter = std::make_unique<ConversionReport>(ExportText::ToPath(*fullConversionReportPath));
  if (IsEntourage()) DumpMSEPkgParts();
}

// Goes through the selection until a null entry or the first result other than Completed, and
// returns that result, so one failed or cancelled folder ends the run for those after it.
ExportResult OutlookAssetsExportAgent::ExportSelection(const std::vector<IExportItem*>& items,
                                                       IProgressPresenter& progressPresenter, ILogger& logger,
                                                       ExportResult result) {
  std::int64_t folderNumber = 1;
  StoreChanges changes;
  progressPresenter.SetOverAllItemsLabel(_itemsLabel.For(0, _totalItemsToExport));
  for (IExportItem* item : items) {
    if (item == nullptr || result != ExportResult::Completed) break;
    auto* folderItem = dynamic_cast<IExportItemMAPIFolder*>(item);
    if (folderItem == nullptr) continue;
    MAPIFolder& folder = *folderItem->Folder();
    // Done before ExportFolder, because the folder's directory tree is chosen from the members
    // reset here.
    const auto [newStore, newPST] =
        MeetFolder(changes, folder, {_lastStoreSuffix, _storeTreePending, _lastPSTSuffix, _pstTreePending});
    if (newPST) LogSessionHeader(folder, logger);
    if (newStore) LogStoreHeader(logger);
    progressPresenter.SetProgressMessage(u"\r\n\r\n\t\t\tQuerying Content.");
    progressPresenter.SetCurrentProgressValue(-1.0);
    progressPresenter.SetCurrentProgressLabel(u"Converting : " + folder.FolderName);
    // The number counts folders but the total is the size of the whole selection, so one folder
    // beside one container shows 1 / 2.
    progressPresenter.SetOverAllFoldersLabel(u"Overall : Folders [ " + Decimal(folderNumber) + u" / " +
                                             Decimal(static_cast<std::int64_t>(items.size())) + u" ]");
    ++folderNumber;
    // The counter covers the whole run, so its growth across ExportFolder is what this folder
    // wrote.
    const std::uint32_t writtenBefore = _numberOfItemsExported;
    _nestedItemsLost = 0;
    result = ExportFolder(folder, progressPresenter, logger, newStore, newPST, result);
    for (const std::u16string& shortened : _shortenedDirectories)
      logger.WriteLog(u"Directory name shortened to fit the path limit : " + ExportText::LogName(shortened) + u"\r\n");
    // Emptied after logging, even when the folder failed, so that the next folder does not log the
    // same names again.
    _shortenedDirectories.clear();
    // Only for a folder that ran to its end; after a cancel or an error the items not reached are
    // not unreadable ones.
    if (result == ExportResult::Completed) CountLost(folder, _numberOfItemsExported - writtenBefore, logger);
  }
  return result;
}

// Every item the folder announces and the run did not write is lost to the user, whatever kept
// it back: an unreadable message, a contents table cut short, rows that name nothing; and so is
// a message inside a written one that was left out.
void OutlookAssetsExportAgent::CountLost(const MAPIFolder& folder, std::uint32_t written, ILogger& logger) {
  const std::int64_t unwritten = static_cast<std::int64_t>(folder.ContentCount) - static_cast<std::int64_t>(written);
  // With 10 items announced, 7 written and 1 nested item left out, this gives 3 + 1 = 4. More
  // written than announced makes the signed difference negative, and the maximum turns it into 0
  // so that it cannot hide nested losses.
  const std::int64_t lost = std::max<std::int64_t>(unwritten, 0) + _nestedItemsLost;
  if (lost > 0) {
    _numberOfItemsLost += static_cast<std::uint64_t>(lost);
    logger.WriteLog(u"Items of " + ExportText::LogName(folder.FullFolderPath()) + u" that could not be read : " +
                    Decimal(lost) + u"\r\n");
    WriteReport(u"\r\n\r\nItems of this folder that could not be read : " + Decimal(lost));
  }
  // A subfolder its hierarchy lists and that will not open is an item of this folder lost, with
  // whatever it held.
  if (folder.UnreadSubfolders > 0) {
    // One is added for each unopened subfolder, whatever number of items it held, because that
    // number is not known here.
    _numberOfItemsLost += folder.UnreadSubfolders;
    logger.WriteLog(u"Subfolders of " + ExportText::LogName(folder.FullFolderPath()) + u" that could not be read : " +
                    Decimal(folder.UnreadSubfolders) + u"\r\n");
    WriteReport(u"\r\n\r\nSubfolders of this folder that could not be read : " + Decimal(folder.UnreadSubfolders));
  }
  if (lost > 0 || folder.UnreadSubfolders > 0) FlushReport();
}

// The log names the PST file with its path, while the report says only that the content came from
// a PST file.
void OutlookAssetsExportAgent::LogSessionHeader(const MAPIFolder& folder, ILogger& logger) {
  logger.WriteLog(LineBreak(kDashLine));
  WriteReport(LineBreak(kDashLine));
  // Null for a folder that does not come from a PST file; its content is then headed as Outlook's.
  if (const PSTSession* pst = Utilities::OwningPSTSession(folder)) {
    logger.WriteLog(u"Converting content from PST File : " + ExportText::LogName(pst->PSTFilePath()) + u"\r\n");
    WriteReport(u"Converting content from PST File.\r\n");
  } else {
    logger.WriteLog(u"Converting content from Outlook\r\n");
    WriteReport(u"Converting content from Outlook\r\n");
  }
}

// After LogSessionHeader this line closes the frame around the source; a further store of the same
// session gets this one dash line alone.
void OutlookAssetsExportAgent::LogStoreHeader(ILogger& logger) {
  logger.WriteLog(LineBreak(kDashLine));
  WriteReport(LineBreak(kDashLine));
}

// Writes the folder's header, then replays a worker's result or converts the folder here. An
// exception does not leave this method: it becomes Failed, with its text kept in _failureText for
// CloseReport, so the report is still closed properly.
ExportResult OutlookAssetsExportAgent::ExportFolder(MAPIFolder& folder, IProgressPresenter& progressPresenter,
                                                    ILogger& logger, bool newStore, bool newPST,
                                                    ExportResult current) {
  try {
    const std::u16string folderLine =
        u"Folder : " + ExportText::LogName(folder.FullFolderPath()) + u" [" + Decimal(folder.ContentCount) + u"]" + u"\r\n";
    logger.WriteLog(folderLine);
    WriteReport(u"\r\n\r\n" + kDashLine + u"\r\n");
    WriteReport(folderLine);
    WriteReport(u"\r\n" + kDashLine);
    FlushReport();
    // The header lines are already out, so the replayed events follow them just as they would on
    // one thread. An empty result means that the folder has to be converted below.
    if (const std::optional<ExportResult> replayed = ReplayFromWorker(folder, progressPresenter, logger)) return *replayed;
    switch (folder.DefaultItemType()) {
      case ContainerClass::Note:
      case ContainerClass::Store:
        if (_exportSettings.MailFormat == MailFormatType::kExportFormatMBOX)
          return ExportFolderToMBOX(folder, progressPresenter, logger, newStore, newPST);
        // Reached for a format other than MBOX; an unset one was refused by SettingsRefusal before
        // the run.
        return ExportFolderToEML(folder, progressPresenter, logger, newStore, newPST);
      case ContainerClass::Contact:
        return ExportFolderToVCF(folder, progressPresenter, logger, newStore, newPST);
      case ContainerClass::Appointment:
        return ExportFolderToICS(folder, progressPresenter, logger, newStore, newPST);
      case ContainerClass::Journal:
        return ExportFolderAs(FolderFormat::kJournal, folder, progressPresenter, logger);
      case ContainerClass::StickyNote:
        return ExportFolderAs(FolderFormat::kNotes, folder, progressPresenter, logger);
      case ContainerClass::Task:
        return ExportFolderAs(FolderFormat::kTasks, folder, progressPresenter, logger);
      case ContainerClass::None:
        // Such a folder writes nothing and does not stop the run. The items it announces are then
        // counted as lost by CountLost.
        break;
    }
    return current;
  } catch (...) {
    _failureText = std::u16string(kAbortPrefix) + detail::ErrorText(std::current_exception());
    logger.WriteLog(_failureText);
    return ExportResult::Failed;
  }
}

// Chooses and makes the output directories of the selection in order on this thread, so that their
// numbering does not depend on which worker is faster. When planning fails, its directories are
// taken back and _parallel stays empty, which sends each folder through the conversion in
// ExportFolder.
void OutlookAssetsExportAgent::StartParallel(const std::vector<IExportItem*>& items, bool itemText) {
  if (!detail::PlansFolders(_exportSettings)) return;
  // make_tuple copies the values, so the catch block can restore the state from before planning.
  const auto suffixes = std::make_tuple(_lastStoreSuffix, _lastPSTSuffix, _storeTreePending, _pstTreePending);
  const fs::path output = ExportText::ToPath(_exportSettings.OutputFolderPath);
  std::vector<detail::PlannedFolder> plan;
  StoreChanges changes;
  try {
    for (IExportItem* item : items) {
      if (item == nullptr) break;
      auto* folderItem = dynamic_cast<IExportItemMAPIFolder*>(item);
      if (folderItem == nullptr) continue;
      MAPIFolder& folder = *folderItem->Folder();
      // The fresh " (n)" directories are chosen as ExportSelection will meet the stores.
      MeetFolder(changes, folder, {_lastStoreSuffix, _storeTreePending, _lastPSTSuffix, _pstTreePending});
      detail::PlannedFolder planned;
      planned.folder = &folder;
      if (const auto format = detail::FormatOf(_exportSettings, folder.DefaultItemType())) {
        planned.format = *format;
        const auto created = Utilities::CreateFolderHierarchy(folder, output, _storeTreePending, _lastStoreSuffix,
                                                              _pstTreePending, _lastPSTSuffix, &planned.shortened,
                                                              &planned.made);
        // Added before the result is tested, so that directories made by a hierarchy that then
        // failed are known to the catch block and removed.
        plan.push_back(std::move(planned));
        if (!created) throw std::runtime_error("no output folder");
        plan.back().directory = *created;
        // Cleared only once a tree was made; a folder without a format leaves the choice pending
        // for the next one that has files.
        _storeTreePending = false;
        _pstTreePending = false;
      } else {
        plan.push_back(std::move(planned));
      }
    }
  } catch (...) {
    // The run goes on one thread, meeting the same error where it would have.
    for (auto folder = plan.rbegin(); folder != plan.rend(); ++folder)
      for (auto made = folder->made.rbegin(); made != folder->made.rend(); ++made) {
        // Taken in reverse order of making, so that a child goes before its parent, as remove
        // deletes only empty directories. The error code keeps a failure here from throwing out of
        // the handler.
        std::error_code ignored;
        fs::remove(*made, ignored);
      }
    std::tie(_lastStoreSuffix, _lastPSTSuffix, _storeTreePending, _pstTreePending) = suffixes;
    return;
  }
  // The suffix members keep what planning left in them. That does no harm, since ExportSelection
  // starts with its own StoreChanges, which reports the first folder as new and resets them.
  detail::AssignWorkers(plan);
  // The cancel test captures this agent, so the workers must end before the agent does.
  _parallel = std::make_unique<detail::ParallelFolders>(
      std::move(plan), _exportSettings.FolderThreads,
      detail::ParallelFolders::Shared{_exportSettings, _numbers, [this] { return Canceled(); }, _fileStreamFailMessage,
                                      itemText, _extendedLogWriter != nullptr});
}

// Turns the events recorded by a worker into the log, report and progress calls that a conversion
// on this thread would make. Returns empty when there are no workers or Release has no outcome for
// the folder.
std::optional<ExportResult> OutlookAssetsExportAgent::ReplayFromWorker(MAPIFolder& folder,
                                                                       IProgressPresenter& progressPresenter,
                                                                       ILogger& logger) {
  if (!_parallel) return std::nullopt;
  using Kind = detail::FolderEventQueue::Kind;
  // Lives outside the callback because it has to grow from one written item to the next within
  // this folder.
  std::int32_t converted = 0;
  const std::int32_t folderTotal = folder.ContentCount;
  const std::optional<detail::WorkerOutcome> outcome =
      _parallel->Release(folder, [&](const detail::FolderEventQueue::Event& event) {
        switch (event.kind) {
          case Kind::kLog: logger.WriteLog(event.text); break;
          case Kind::kReport:
            WriteReport(event.text);
            FlushReport();
            break;
          case Kind::kItemWritten: CountItem(progressPresenter, converted, folderTotal); break;
          case Kind::kCurrentValue: progressPresenter.SetCurrentProgressValue(event.value); break;
          case Kind::kCurrentLabel: progressPresenter.SetCurrentProgressLabel(event.text); break;
          case Kind::kOverallValue: progressPresenter.SetOverAllProgressValue(event.value); break;
          case Kind::kFoldersLabel: progressPresenter.SetOverAllFoldersLabel(event.text); break;
          case Kind::kItemsLabel: progressPresenter.SetOverAllItemsLabel(event.text); break;
          case Kind::kProgressMessage: progressPresenter.SetProgressMessage(event.text); break;
          case Kind::kItemKind:
            // The kind travels in the event's number field and is brought back through an integer.
            progressPresenter.SetItemKind(static_cast<ExportedItemKind>(static_cast<std::int32_t>(event.value)));
            break;
        }
      });
  if (!outcome) return std::nullopt;
  // ExportSelection set this to zero before the folder, and CountLost adds it to the folder's
  // unwritten items afterwards.
  _nestedItemsLost += outcome->nestedItemsLost;
  if (const detail::PlannedFolder* planned = _parallel->PlanOf(folder))
    _shortenedDirectories.insert(_shortenedDirectories.end(), planned->shortened.begin(), planned->shortened.end());
  // An error met by a worker arrives as text and gets the same prefix, log line and result as one
  // caught in ExportFolder.
  if (outcome->error) {
    _failureText = std::u16string(kAbortPrefix) + *outcome->error;
    logger.WriteLog(_failureText);
    return ExportResult::Failed;
  }
  return outcome->result;
}

// Does nothing when the run has no report. Cancellation is tested first, then failure, then lost
// items, so the success line appears only when none of the three applies.
void OutlookAssetsExportAgent::CloseReport(ExportResult result) {
  if (!_extendedLogWriter) return;
  WriteReport(u"\r\n\r\n" + kDashLine);
  // The report tells what the log tells: a failed run is no success.
  if (Canceled())
    WriteReport(u"\r\nOperation cancelled.");
  else if (result == ExportResult::Failed)
    WriteReport(u"\r\nConversion failed." + (_failureText.empty() ? std::u16string() : u"\r\n" + _failureText));
  else if (_numberOfItemsLost > 0)
    WriteReport(u"\r\nConversion completed, but " + ItemsNotRead(_numberOfItemsLost) + u".");
  else
    WriteReport(u"\r\nConversion completed successfully.");
  // Written after each of the outcomes, so a failed or cancelled run also tells how many items it
  // converted.
  WriteReport(u"\r\nTotal number of items converted : " + Decimal(_numberOfItemsExported));
  WriteReport(u"\r\n" + kDashLine);
  _extendedLogWriter->Close();
  _extendedLogWriter.reset();
}

}  // namespace Morwick
