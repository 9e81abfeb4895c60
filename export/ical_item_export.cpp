#include "export/ical_item_export.h"

#include "export/file_names.h"
#include "export/folder_export_run.h"
#include "export/folder_hierarchy.h"
#include "export/log_text.h"
#include "export/mail_export_steps.h"
#include "export/run_files.h"
#include "export/utf_text.h"
#include "mapi/message.h"
#include "writers/ical/calendar_frame.h"
#include "writers/ical/journal_writer.h"
#include "writers/ical/todo_writer.h"

namespace Morwick {

namespace fs = std::filesystem;
using ExportText::Decimal;
using ExportText::JoinName;

namespace {

// ".ics" behind an item's subject; " (n)" that a taken name gains fits in the reserve of the
// subject limit.
constexpr std::size_t kItemNameExtraBytes = 4;

// The writer comes with the folder's exporter: the stamp of the items that keep no time of their
// own is the folder's start.
IcalItemKind TaskKind() {
  return {u"Tasks.ics", u"Tasks", u"Task",
          [writer = TodoWriter()](std::ostream& out, IMessage* message) { return writer.WriteTodo(out, message); }};
}

IcalItemKind JournalKind() {
  return {u"Journal.ics", u"Journal", u"Journal Entry",
          [writer = JournalWriter()](std::ostream& out, IMessage* message) {
            return writer.WriteJournal(out, message);
          }};
}

}  // namespace

IcalItemFolderExport::IcalItemFolderExport(FolderExportRun& run, IcalItemKind kind)
    : _run(run), _kind(std::move(kind)) {}

TaskFolderExport::TaskFolderExport(FolderExportRun& run, MAPIFolder&, IProgressPresenter&)
    : IcalItemFolderExport(run, TaskKind()) {}

JournalFolderExport::JournalFolderExport(FolderExportRun& run, MAPIFolder&, IProgressPresenter&)
    : IcalItemFolderExport(run, JournalKind()) {}

bool IcalItemFolderExport::Open() {
  const fs::path output = ExportText::ToPath(_run.settings.OutputFolderPath);
  // The package keeps one file per item, as it keeps its events.
  _merged = _run.settings.MergeCalendarEvents && !_run.entourage;
  // A folder of tasks holds nothing else, so its files need no directory of their own.
  _directory = _run.entourage ? JoinName(output, _kind.itemDirectory) : _run.folderDirectory(output);
  // A folder without items makes no directory when each item has a file of its own.
  if (!_merged) return true;
  fs::create_directories(_directory);
  _run.openShared(_stream, JoinName(_directory, _kind.mergedFileName), nullptr);
  BeginCalendarFrame(_stream);
  return !_stream.fail();
}

std::u16string IcalItemFolderExport::ProgressMessage(const Message& item) const {
  return (u"\t\t\t" + _kind.progressTitle + u"\r\nSubject : ").append(detail::SubjectText(item));
}

bool IcalItemFolderExport::OpenItemFile(const std::u16string& subject) {
  std::u16string name = Utilities::SanitizeFileName(subject, Utilities::kSubjectNameLimit);
  if (name.empty()) name = Utilities::SanitizeFileName(_run.settings.CompromisedFileName, Utilities::kSubjectNameLimit);
  if (name.empty()) name = _kind.itemDirectory;
  name = Utilities::FitComponent(name, kItemNameExtraBytes);
  fs::create_directories(_directory);
  _itemFile = detail::OpenNewFile(_stream, JoinName(_directory, name + u".ics"));
  if (!_stream.fail()) return true;
  _stream.close();
  _stream.clear();
  // A subject the file system refuses falls back to the host's name for such items.
  const std::u16string fallback = Utilities::FitComponent(
      Utilities::SanitizeFileName(_run.settings.CompromisedFileName, Utilities::kSubjectNameLimit),
      kItemNameExtraBytes);
  _itemFile = detail::OpenNewFile(_stream, JoinName(_directory, fallback + u".ics"));
  return !_stream.fail();
}

ItemOutcome IcalItemFolderExport::WriteItem(Message& item) {
  const std::u16string subject(detail::SubjectText(item));
  _run.writeReport(u"\r\n" + _kind.progressTitle + u" :\r\nSubject : " + subject);
  if (!_merged && !OpenItemFile(subject)) return ItemOutcome::kFailed;
  if (!_merged) BeginCalendarFrame(_stream);
  const bool read = _kind.write(_stream, item.GetIMessage()) == 0;
  if (!_merged) EndCalendarFrame(_stream);
  bool written = detail::WroteCleanly(_stream);
  if (!_merged) {
    _stream.close();
    written = written && !_stream.fail();
    _stream.clear();
  }
  if (!written) return ItemOutcome::kFailed;
  if (read) return ItemOutcome::kWritten;
  // The file made for an item that was not written holds no item; it would pass for one.
  std::error_code ignored;
  if (!_merged) fs::remove(_itemFile, ignored);
  return ItemOutcome::kUnreadable;
}

void IcalItemFolderExport::TellUnreadable(ILogger& logger, const Message& item, const FolderExportRun&) const {
  logger.WriteLog(u"Not converted, its values could not be read : " + ExportText::LogName(detail::SubjectText(item)) + u"\r\n");
}

bool IcalItemFolderExport::Close() {
  if (!_merged) return true;
  EndCalendarFrame(_stream);
  _stream.close();
  return !_stream.fail();
}

void IcalItemFolderExport::LogDone(ILogger& logger, std::int32_t converted, std::int32_t unreadable) const {
  logger.WriteLog(u"Converted Items Count : " + Decimal(converted) + u"\r\n");
  if (unreadable > 0) logger.WriteLog(u"Items Not Converted : " + Decimal(unreadable) + u"\r\n");
  logger.WriteLog(u"Saved in : " + ExportText::PathText(fs::absolute(_directory)) + u"\r\n\r\n");
}

}  // namespace Morwick
