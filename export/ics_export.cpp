/*
 * Writes each item of a calendar folder twice, as an iCalendar event and as a mail that refers to
 * it, through two streams kept as members. Open plans the directories, makes the writer and opens
 * the files that events share; WriteItem opens what belongs to one event, has the writer fill both
 * streams and closes the per-event files; Close ends the shared ones. The layout's merged and
 * mboxReferences flags decide separately which stream is shared, so opening, framing and closing
 * must test the same flag. The run's calendarSuffix moves on only after both outputs of an event
 * were written.
 */
#include "export/ics_export.h"

#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "export/calendar_reference_text.h"
#include "export/file_names.h"
#include "export/folder_export_run.h"
#include "export/folder_hierarchy.h"
#include "export/mail_export_steps.h"
#include "export/package_files.h"
#include "export/run_files.h"
#include "export/utf_text.h"
#include "mapi/mapi_folder.h"
#include "mapi/message.h"
#include "writers/ical/mime_calendar_writer.h"

namespace Morwick {

namespace fs = std::filesystem;
using ExportText::Decimal;
using ExportText::JoinName;

namespace {

constexpr std::u16string_view kMergedFileName = u"Calendar_Events.ics";
// "._" in front and ".mbox" behind the folder name.
constexpr std::size_t kReferenceNameExtraBytes = 2 + 5;
// "_", ten digits and ".ics" behind an event's subject.
constexpr std::size_t kEventNameExtraBytes = 1 + 10 + 4;
// ".eml" behind the reference subject and the event's subject.
constexpr std::size_t kReferenceFileExtraBytes = 4;

using CalendarLayout = CalendarFolderExport::Layout;

// Reads the run's number at the moment of the call, so it has to run after WriteItem has settled
// calendarSuffix.
std::u16string ReferenceSubject(const FolderExportRun& run) {
  return detail::CalendarReferenceSubject(run.numbers.refUID, run.numbers.calendarSuffix);
}

std::u16string NoteText(const FolderExportRun& run, std::u16string_view location) {
  return detail::CalendarReferenceNote(run.numbers.refUID, run.numbers.calendarSuffix, location);
}

// The place of the package's references below its "Mail" directory, named as Entourage shows
// it, with a backslash between the levels.
std::u16string PackageLocation(const fs::path& mailDirectory, const fs::path& referenceDirectory) {
  std::u16string location = u"[ Imported Mails ] \\ ";
  bool first = true;
  for (const fs::path& level : referenceDirectory.lexically_relative(mailDirectory)) {
    // The relative path of two equal directories is ".", which would otherwise show up as a level
    // of its own.
    if (level == ".") continue;
    if (!first) location += u"\\";
    location += ExportText::PathText(level);
    first = false;
  }
  return location;
}

// Creates directories as it plans. Merged files and MBOX references lie directly in the folder's
// directory; only per-event files get a subdirectory, so the two settings combine freely.
CalendarLayout PlanLayout(const FolderExportRun& run, const std::u16string& folderName) {
  const fs::path output = ExportText::ToPath(run.settings.OutputFolderPath);
  CalendarLayout layout;
  // The package's references are always an MBOX file in its mail tree, whatever the mail
  // format: per-event EML files could not be opened on the package's one reference stream.
  layout.mboxReferences = run.entourage || run.settings.MailFormat == MailFormatType::kExportFormatMBOX;
  if (run.entourage) {
    layout.eventDirectory = JoinName(output, u"Calendar");
    fs::create_directories(layout.eventDirectory);
    // The mail directory is made before the tree below it: CreateFolderHierarchy, which can stand
    // behind folderTree, returns none for a root that does not exist.
    const fs::path mail = JoinName(output, u"Mail");
    fs::create_directories(mail);
    layout.referenceDirectory = run.folderTree(mail);
    layout.referenceLocation = PackageLocation(mail, layout.referenceDirectory);
    // Returns with merged still at its default of false, so package events have a file each.
    return layout;
  }
  const fs::path directory = run.folderDirectory(output);
  layout.merged = run.settings.MergeCalendarEvents;
  layout.eventDirectory = layout.merged ? directory : JoinName(directory, u"Events");
  if (!layout.merged) fs::create_directories(layout.eventDirectory);
  layout.referenceDirectory = layout.mboxReferences ? directory : JoinName(directory, u"Calendar_References");
  if (!layout.mboxReferences) fs::create_directories(layout.referenceDirectory);
  layout.referenceLocation =
      layout.mboxReferences ? folderName + u".mbox" : std::u16string(u"Calendar_References Folder");
  return layout;
}

}  // namespace

CalendarFolderExport::CalendarFolderExport(FolderExportRun& run, MAPIFolder& folder, IProgressPresenter&)
    : _run(run), _folder(folder) {}

// Defined here, where MIMECalendarWriter is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
CalendarFolderExport::~CalendarFolderExport() = default;

void CalendarFolderExport::OpenFolderFiles() {
  if (_layout.merged) {
    _run.openShared(_eventStream, JoinName(_layout.eventDirectory, kMergedFileName), nullptr);
    // Written before anyone looks at the stream: on a failed stream the output is dropped, and
    // Open reports the failure from the stream's state afterwards.
    _writer->BeginCalendarProps(_eventStream);
  }
  if (!_layout.mboxReferences) return;
  const std::u16string referenceName = _folderName + u".mbox";
  const fs::path opened =
      _run.openShared(_referenceStream, JoinName(_layout.referenceDirectory, referenceName), nullptr);
  if (_run.entourage) {
    // The companion is named after the path openShared returned, not after referenceName, so it
    // follows the file actually opened.
    detail::WritePackagePart(detail::CompanionPath(_layout.referenceDirectory, ExportText::PathText(opened.filename())),
                             Resources::PackagePart::kMboxCompanion);
  }
}

bool CalendarFolderExport::Open() {
  _folderName = Utilities::FitComponent(Utilities::SanitizeFileName(_folder.FolderName, Utilities::kFolderNameLimit),
                                        kReferenceNameExtraBytes);
  // Set in the run's own settings, so later readers of them through the run see it off as well.
  if (_run.entourage) _run.settings.MergeCalendarEvents = false;
  _layout = PlanLayout(_run, _folderName);
  // The writer must exist before OpenFolderFiles, which starts the merged calendar with it, and it
  // needs the layout to know the kind of references.
  _writer = std::make_unique<MIMECalendarWriter>(_layout.mboxReferences);
  OpenFolderFiles();
  return !((_layout.merged && _eventStream.fail()) || (_layout.mboxReferences && _referenceStream.fail()));
}

// Leaves success or failure in _eventStream. Subject "Lunch" with number 7 asks for "Lunch_7.ics";
// an empty subject still gives a usable name, since the number and extension follow it.
void CalendarFolderExport::OpenEventFile(const std::u16string& subjectName) {
  const std::uint32_t number = _run.numbers.calendarSuffix;
  const std::u16string suffix = Decimal(number);
  if (_run.entourage) {
    const std::u16string itemName = Utilities::EntourageItemName(Utilities::kCalendarItemTemplate, number);
    detail::WritePackagePart(detail::CompanionPath(_layout.eventDirectory, itemName),
                             Resources::PackagePart::kCalendarCompanion);
    detail::OpenNewFile(_eventStream, JoinName(_layout.eventDirectory, itemName));
    return;
  }
  const std::u16string name = Utilities::FitComponent(subjectName, kEventNameExtraBytes);
  detail::OpenNewFile(_eventStream, JoinName(_layout.eventDirectory, name + u"_" + suffix + u".ics"));
  if (!_eventStream.fail()) return;
  _eventStream.close();
  // Closing a stream that never opened sets its fail bit again, so the state is cleared last and
  // the second attempt starts clean.
  _eventStream.clear();
  // The host's fallback name stays one file name inside the event directory.
  const std::u16string fallback = Utilities::FitComponent(
      Utilities::SanitizeFileName(_run.settings.CompromisedFileName,
                                  static_cast<std::int32_t>(Utilities::kMaxComponentBytes)),
      kEventNameExtraBytes);
  // There is no third attempt. If this open fails too, the close in CloseItemFiles fails on the
  // unopened stream and the event ends as kFailed.
  detail::OpenNewFile(_eventStream, JoinName(_layout.eventDirectory, fallback + u"_" + suffix + u".ics"));
}

std::u16string CalendarFolderExport::ProgressMessage(const Message& item) const {
  return std::u16string(u"\t\t\tCalendar Event\r\nFrom : ")
      .append(detail::SenderText(item))
      .append(u"\r\nSubject : ")
      .append(detail::SubjectText(item));
}

// An event counts once both its files are whole, which per-event files are only once closed.
bool CalendarFolderExport::CloseItemFiles() {
  bool closedCleanly = true;
  if (!_layout.merged) {
    _eventStream.close();
    closedCleanly = !_eventStream.fail();
    // The result is read before the state is cleared; clearing lets the same stream object serve
    // the next event.
    _eventStream.clear();
  }
  if (!_layout.mboxReferences) {
    // Closed whatever became of the event file, so a failure there does not leave the reference
    // file open.
    _referenceStream.close();
    closedCleanly = closedCleanly && !_referenceStream.fail();
    _referenceStream.clear();
  }
  return closedCleanly;
}

// Returns kWritten or kFailed, never kUnreadable: what could not be read inside an event is
// reported through _partsLost instead.
ItemOutcome CalendarFolderExport::WriteItem(Message& item) {
  RunNumbers& numbers = _run.numbers;
  // A number an earlier run's package item holds is passed over: that item stays as it was.
  if (_run.entourage)
    numbers.calendarSuffix =
        detail::FreePackageItemNumber(_layout.eventDirectory, Utilities::kCalendarItemTemplate, numbers.calendarSuffix);
  // Subject and note both carry the number, so they are built after the package's search for a
  // free one.
  const std::u16string subjectPrefix = ReferenceSubject(_run);
  const std::u16string note = NoteText(_run, _layout.referenceLocation);
  const std::u16string sender(detail::SenderText(item));
  const std::u16string subject(detail::SubjectText(item));
  const std::u16string subjectName = Utilities::SanitizeFileName(subject, Utilities::kSubjectNameLimit);
  if (!_layout.merged) {
    OpenEventFile(subjectName);
    _writer->BeginCalendarProps(_eventStream);
  }
  if (!_layout.mboxReferences) {
    const std::u16string name = Utilities::FitComponent(subjectPrefix + subjectName, kReferenceFileExtraBytes);
    detail::OpenNewFile(_referenceStream, JoinName(_layout.referenceDirectory, name + u".eml"));
  }
  _run.writeReport(u"\r\nCalendar Event :\r\n From : " + sender + u"\r\nSubject : " + subject);
  // The writer's count runs on over the whole folder, so the event's own loss is the difference: 3
  // before and 5 after mean 2 parts lost.
  const std::uint32_t lostBefore = _writer->PartsLeftOut();
  // A merged file passes the one zone list kept for the folder from event to event; a file per
  // event gets null, as it cannot lean on what another file holds.
  _writer->WriteEvent(_eventStream, &_referenceStream, item.GetIMessage(), subjectPrefix.c_str(), note.c_str(),
                      _layout.merged ? &_writtenZones : nullptr);
  _partsLost = _writer->PartsLeftOut() - lostBefore;
  // Every line of an event starts with its own line break, so a merged file needs none between
  // events: an empty line is no content line, and strict readers refuse it.
  if (!_layout.merged) _writer->EndCalendarProps(_eventStream);
  // Both checks come before CloseItemFiles, which clears the state of per-event streams. For
  // shared streams they are the only check made per event.
  const bool eventWritten = detail::WroteCleanly(_eventStream);
  const bool referenceWritten = detail::WroteCleanly(_referenceStream);
  const bool closedCleanly = CloseItemFiles();
  if (!eventWritten || !referenceWritten || !closedCleanly) return ItemOutcome::kFailed;
  // A failed event does not use up its number. In a package where 4 and 5 are taken, the event is
  // written as 6 and the next search starts at 7.
  ++numbers.calendarSuffix;
  return ItemOutcome::kWritten;
}

// The walk asks for this once, after Close, so it gives the folder's totals, unlike _partsLost.
// Before Open there is no writer and the answer is 0.
std::uint32_t CalendarFolderExport::NestedItemsLeftOut() const {
  return _writer ? _writer->EmbeddedLeftOut() + _writer->PartsLeftOut() : 0;
}

// _partsLost belongs to this item only because the walk calls here straight after WriteItem,
// before the next event overwrites it.
void CalendarFolderExport::TellPartsLost(ILogger& logger, const Message& item, const FolderExportRun& run) const {
  detail::TellEventPartsLost(logger, item, _partsLost, run.writeReport);
}

// Also called after a failed Open or a stopped folder. The calendar's end has to be written before
// its stream closes, and close flushes the last buffered bytes, so the state is tested after it.
bool CalendarFolderExport::Close() {
  bool clean = true;
  if (_layout.merged) {
    _writer->EndCalendarProps(_eventStream);
    _eventStream.close();
    clean = !_eventStream.fail();
  }
  if (_layout.mboxReferences) {
    _referenceStream.close();
    clean = clean && !_referenceStream.fail();
  }
  return clean;
}

// The unreadable count has no name here because WriteItem never reports such an item, so it stays
// 0.
void CalendarFolderExport::LogDone(ILogger& logger, std::int32_t converted, std::int32_t) const {
  logger.WriteLog(u"Converted Items Count : " + Decimal(converted) + u"\r\n");
  logger.WriteLog(u"Saved in : " + ExportText::PathText(fs::absolute(_layout.eventDirectory)) + u"\r\n");
  logger.WriteLog(u"Calendar References Saved in : " + ExportText::PathText(fs::absolute(_layout.referenceDirectory)) +
                  u"\r\n\r\n");
}

}  // namespace Morwick
