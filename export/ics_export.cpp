#include "export/ics_export.h"

#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "export/calendar_reference_text.h"
#include "export/file_names.h"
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

// Where one folder's events and references go, and how the events' notes name the latter.
struct CalendarLayout {
  fs::path eventDirectory;
  fs::path referenceDirectory;
  std::u16string referenceLocation;
  bool merged = false;
  bool mboxReferences = false;
};

std::u16string ReferenceSubject(const CalendarExportRun& run) {
  return detail::CalendarReferenceSubject(run.refUID, run.calendarSuffix);
}

std::u16string NoteText(const CalendarExportRun& run, std::u16string_view location) {
  return detail::CalendarReferenceNote(run.refUID, run.calendarSuffix, location);
}

// The place of the package's references below its "Mail" directory, named as Entourage shows
// it, with a backslash between the levels.
std::u16string PackageLocation(const fs::path& mailDirectory, const fs::path& referenceDirectory) {
  std::u16string location = u"[ Imported Mails ] \\ ";
  bool first = true;
  for (const fs::path& level : referenceDirectory.lexically_relative(mailDirectory)) {
    if (level == ".") continue;
    if (!first) location += u"\\";
    location += ExportText::PathText(level);
    first = false;
  }
  return location;
}

CalendarLayout PlanLayout(const CalendarExportRun& run, const std::u16string& folderName) {
  const fs::path output = ExportText::ToPath(run.settings.OutputFolderPath);
  CalendarLayout layout;
  // The package's references are always an MBOX file in its mail tree, whatever the mail
  // format: per-event EML files could not be opened on the package's one reference stream.
  layout.mboxReferences = run.entourage || run.settings.MailFormat == MailFormatType::kExportFormatMBOX;
  if (run.entourage) {
    layout.eventDirectory = JoinName(output, u"Calendar");
    fs::create_directories(layout.eventDirectory);
    const fs::path mail = JoinName(output, u"Mail");
    fs::create_directories(mail);
    layout.referenceDirectory = run.folderDirectory(mail);
    layout.referenceLocation = PackageLocation(mail, layout.referenceDirectory);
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

class CalendarFolderExport {
 public:
  CalendarFolderExport(CalendarExportRun& run, MAPIFolder& folder, IProgressPresenter& presenter, ILogger& logger)
      : _run(run), _folder(folder), _presenter(presenter), _logger(logger) {}

  ExportResult Run();

 private:
  void OpenFolderFiles();
  void OpenEventFile(const std::u16string& subjectName);
  ExportResult WriteItem(Message& message);
  void CloseFolderFiles(ExportResult& result);

  CalendarExportRun& _run;
  MAPIFolder& _folder;
  IProgressPresenter& _presenter;
  ILogger& _logger;
  std::u16string _folderName;
  CalendarLayout _layout;
  std::unique_ptr<MIMECalendarWriter> _writer;
  std::ofstream _eventStream;
  std::ofstream _referenceStream;
  std::vector<std::string> _writtenZones;
  std::int32_t _converted = 0;
};

void CalendarFolderExport::OpenFolderFiles() {
  if (_layout.merged) {
    _run.openShared(_eventStream, JoinName(_layout.eventDirectory, kMergedFileName));
    _writer->BeginCalendarProps(_eventStream);
  }
  if (!_layout.mboxReferences) return;
  const std::u16string referenceName = _folderName + u".mbox";
  const fs::path opened = _run.openShared(_referenceStream, JoinName(_layout.referenceDirectory, referenceName));
  if (_run.entourage) {
    detail::WritePackagePart(detail::CompanionPath(_layout.referenceDirectory, ExportText::PathText(opened.filename())),
                             Resources::PackagePart::kMboxCompanion);
  }
}

void CalendarFolderExport::OpenEventFile(const std::u16string& subjectName) {
  const std::u16string suffix = Decimal(_run.calendarSuffix);
  if (_run.entourage) {
    const std::u16string itemName = Utilities::EntourageItemName(Utilities::kCalendarItemTemplate, _run.calendarSuffix);
    detail::WritePackagePart(detail::CompanionPath(_layout.eventDirectory, itemName),
                             Resources::PackagePart::kCalendarCompanion);
    detail::OpenNewFile(_eventStream, JoinName(_layout.eventDirectory, itemName));
    return;
  }
  const std::u16string name = Utilities::FitComponent(subjectName, kEventNameExtraBytes);
  detail::OpenNewFile(_eventStream, JoinName(_layout.eventDirectory, name + u"_" + suffix + u".ics"));
  if (!_eventStream.fail()) return;
  _eventStream.close();
  _eventStream.clear();
  // The host's fallback name stays one file name inside the event directory.
  const std::u16string fallback = Utilities::FitComponent(
      Utilities::SanitizeFileName(_run.settings.CompromisedFileName,
                                  static_cast<std::int32_t>(Utilities::kMaxComponentBytes)),
      kEventNameExtraBytes);
  detail::OpenNewFile(_eventStream, JoinName(_layout.eventDirectory, fallback + u"_" + suffix + u".ics"));
}

ExportResult CalendarFolderExport::WriteItem(Message& message) {
  // A number an earlier run's package item holds is passed over: that item stays as it was.
  if (_run.entourage)
    _run.calendarSuffix =
        detail::FreePackageItemNumber(_layout.eventDirectory, Utilities::kCalendarItemTemplate, _run.calendarSuffix);
  const std::u16string subjectPrefix = ReferenceSubject(_run);
  const std::u16string note = NoteText(_run, _layout.referenceLocation);
  const std::u16string sender = detail::SenderText(message);
  const std::u16string subject = detail::SubjectText(message);
  _presenter.SetProgressMessage(u"\t\t\tCalendar Event\r\nFrom : " + sender + u"\r\nSubject : " + subject);
  _presenter.SetCurrentProgressLabel(detail::ItemProgressLabel(_folder, _converted));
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
  _writer->WriteEvent(_eventStream, &_referenceStream, message.GetIMessage(), subjectPrefix.c_str(), note.c_str(),
                      _layout.merged ? &_writtenZones : nullptr);
  // Every line of an event starts with its own line break, so a merged file needs none between
  // events: an empty line is no content line, and strict readers refuse it.
  if (!_layout.merged) _writer->EndCalendarProps(_eventStream);
  const bool eventWritten = detail::WroteCleanly(_eventStream);
  const bool referenceWritten = detail::WroteCleanly(_referenceStream);
  // An event counts once both its files are whole, which per-event files are only once closed.
  bool closedCleanly = true;
  if (!_layout.merged) {
    _eventStream.close();
    closedCleanly = !_eventStream.fail();
    _eventStream.clear();
  }
  if (!_layout.mboxReferences) {
    _referenceStream.close();
    closedCleanly = closedCleanly && !_referenceStream.fail();
    _referenceStream.clear();
  }
  if (!eventWritten || !referenceWritten || !closedCleanly) return ExportResult::Failed;
  _run.countItem(_converted, _folder.ContentCount);
  ++_run.calendarSuffix;
  return _run.canceled() ? ExportResult::Canceled : ExportResult::Completed;
}

void CalendarFolderExport::CloseFolderFiles(ExportResult& result) {
  if (_layout.merged) {
    _writer->EndCalendarProps(_eventStream);
    _eventStream.close();
    if (_eventStream.fail() && result == ExportResult::Completed) result = ExportResult::Failed;
  }
  if (_layout.mboxReferences) {
    _referenceStream.close();
    if (_referenceStream.fail() && result == ExportResult::Completed) result = ExportResult::Failed;
  }
}

ExportResult CalendarFolderExport::Run() {
  _folderName = Utilities::FitComponent(Utilities::SanitizeFileName(_folder.FolderName, Utilities::kFolderNameLimit),
                                        kReferenceNameExtraBytes);
  if (_run.entourage) _run.settings.MergeCalendarEvents = false;
  _layout = PlanLayout(_run, _folderName);
  _writer = std::make_unique<MIMECalendarWriter>(_layout.mboxReferences);
  OpenFolderFiles();
  _folder.ConfigureColumns();
  ExportResult result = _run.canceled() ? ExportResult::Canceled : ExportResult::Completed;
  // A folder file that did not open fails the folder at once, also when it has no event.
  if ((_layout.merged && _eventStream.fail()) || (_layout.mboxReferences && _referenceStream.fail())) {
    result = ExportResult::Failed;
  }
  while (result == ExportResult::Completed) {
    std::vector<std::unique_ptr<Message>> batch = _folder.QueryContent(100, 0);
    if (batch.empty()) break;
    for (std::unique_ptr<Message>& message : batch) {
      if (result == ExportResult::Completed) result = WriteItem(*message);
      message.reset();
    }
  }
  CloseFolderFiles(result);
  _logger.WriteLog(u"Converted Items Count : " + Decimal(_converted) + u"\r\n");
  _logger.WriteLog(u"Saved in : " + ExportText::PathText(fs::absolute(_layout.eventDirectory)) + u"\r\n");
  _logger.WriteLog(u"Calendar References Saved in : " + ExportText::PathText(fs::absolute(_layout.referenceDirectory)) +
                   u"\r\n\r\n");
  if (result == ExportResult::Failed) _logger.WriteLog(_run.fileStreamFailMessage);
  _folder.ResetQuery();
  return result;
}

}  // namespace

ExportResult ExportCalendarFolder(CalendarExportRun& run, MAPIFolder& sourceFolder,
                                  IProgressPresenter& progressPresenter, ILogger& logger) {
  return CalendarFolderExport(run, sourceFolder, progressPresenter, logger).Run();
}

}  // namespace Morwick
