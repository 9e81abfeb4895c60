#include "export/ical_item_export.h"

#include "export/file_names.h"
#include "export/folder_hierarchy.h"
#include "export/pim_item_loop.h"
#include "export/mail_export_steps.h"
#include "export/run_files.h"
#include "export/utf_text.h"
#include "mapi/mapi_folder.h"
#include "mapi/message.h"
#include "writers/ical/journal_writer.h"
#include "writers/ical/calendar_frame.h"
#include "writers/ical/todo_writer.h"

namespace Morwick {

namespace fs = std::filesystem;
using ExportText::Decimal;
using ExportText::JoinName;

namespace {

// ".ics" behind an item's subject; " (n)" that a taken name gains fits in the reserve of the
// subject limit.
constexpr std::size_t kItemNameExtraBytes = 4;

}  // namespace

IcalItemFolderExport::IcalItemFolderExport(PimExportRun& run, IcalItemKind kind, MAPIFolder& folder,
                                           IProgressPresenter& presenter, ILogger& logger)
    : _run(run), _kind(std::move(kind)), _folder(folder), _presenter(presenter), _logger(logger) {}

bool IcalItemFolderExport::Open() {
  const fs::path output = ExportText::ToPath(_run.settings.OutputFolderPath);
  // The package keeps one file per item, as it keeps its events.
  _merged = _run.settings.MergeCalendarEvents && !_run.entourage;
  // A folder of tasks holds nothing else, so its files need no directory of their own.
  _directory = _run.entourage ? JoinName(output, _kind.itemDirectory) : _run.folderDirectory(output);
  // A folder without items makes no directory when each item has a file of its own.
  if (!_merged) return true;
  fs::create_directories(_directory);
  _run.openShared(_stream, JoinName(_directory, _kind.mergedFileName));
  BeginCalendarFrame(_stream);
  return !_stream.fail();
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

ExportResult IcalItemFolderExport::WriteItem(Message& message) {
  const std::u16string subject = detail::SubjectText(message);
  _presenter.SetProgressMessage(u"\t\t\t" + _kind.progressTitle + u"\r\nSubject : " + subject);
  _presenter.SetCurrentProgressLabel(detail::ItemProgressLabel(_folder, _converted));
  _run.writeReport(u"\r\n" + _kind.progressTitle + u" :\r\nSubject : " + subject);
  if (!_merged && !OpenItemFile(subject)) return ExportResult::Failed;
  if (!_merged) BeginCalendarFrame(_stream);
  const bool read = _kind.write(_stream, message.GetIMessage()) == 0;
  if (!_merged) EndCalendarFrame(_stream);
  bool written = detail::WroteCleanly(_stream);
  if (!_merged) {
    _stream.close();
    written = written && !_stream.fail();
    _stream.clear();
  }
  if (!written) return ExportResult::Failed;
  // The file made for an item that was not written holds no item; it would pass for one.
  std::error_code ignored;
  if (!read && !_merged) fs::remove(_itemFile, ignored);
  if (read) {
    _run.countItem(_converted, _folder.ContentCount);
  } else {
    // Told, not hidden: the item stays in the store and the log says so.
    ++_unreadable;
    _logger.WriteLog(u"Not converted, its values could not be read : " + subject + u"\r\n");
  }
  return _run.canceled() ? ExportResult::Canceled : ExportResult::Completed;
}

bool IcalItemFolderExport::Close() {
  if (!_merged) return true;
  EndCalendarFrame(_stream);
  _stream.close();
  return !_stream.fail();
}

void IcalItemFolderExport::LogDone() const {
  _logger.WriteLog(u"Converted Items Count : " + Decimal(_converted) + u"\r\n");
  if (_unreadable > 0) _logger.WriteLog(u"Items Not Converted : " + Decimal(_unreadable) + u"\r\n");
  _logger.WriteLog(u"Saved in : " + ExportText::PathText(fs::absolute(_directory)) + u"\r\n\r\n");
}

ExportResult ExportTaskFolder(PimExportRun& run, MAPIFolder& folder, IProgressPresenter& presenter, ILogger& logger) {
  const TodoWriter writer;
  IcalItemFolderExport exporter(run,
                                {u"Tasks.ics", u"Tasks", u"Task",
                                 [&writer](std::ostream& out, IMessage* message) { return writer.WriteTodo(out, message); }},
                                folder, presenter, logger);
  return detail::RunFolderItems(exporter, folder, run.canceled, logger, run.fileStreamFailMessage);
}

ExportResult ExportJournalFolder(PimExportRun& run, MAPIFolder& folder, IProgressPresenter& presenter,
                                 ILogger& logger) {
  const JournalWriter writer;
  IcalItemFolderExport exporter(
      run,
      {u"Journal.ics", u"Journal", u"Journal Entry",
       [&writer](std::ostream& out, IMessage* message) { return writer.WriteJournal(out, message); }},
      folder, presenter, logger);
  return detail::RunFolderItems(exporter, folder, run.canceled, logger, run.fileStreamFailMessage);
}

}  // namespace Morwick
