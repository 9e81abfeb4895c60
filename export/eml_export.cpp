#include "export/eml_export.h"

#include <filesystem>
#include <fstream>
#include <memory>

#include "export/eml_file_path.h"
#include "export/file_names.h"
#include "export/folder_export_run.h"
#include "export/folder_hierarchy.h"
#include "export/mail_export_steps.h"
#include "export/non_mail_items.h"
#include "export/run_files.h"
#include "export/utf_text.h"
#include "mapi/mapi_folder.h"
#include "mapi/message.h"

namespace Morwick {

namespace fs = std::filesystem;
using ExportText::JoinName;

namespace {

// A message that was not written whole leaves no file that would pass for it.
void RemovePartial(const std::string& path) {
  std::error_code ignored;
  fs::remove(fs::path(path), ignored);
}

}  // namespace

EmlFolderExport::EmlFolderExport(FolderExportRun& run, MAPIFolder& folder, IProgressPresenter& presenter)
    : _run(run), _folder(folder), _presenter(presenter) {}

EmlFolderExport::~EmlFolderExport() = default;

bool EmlFolderExport::Open() {
  _directory = _run.folderDirectory(ExportText::ToPath(_run.settings.OutputFolderPath));
  _readDirectory = _directory;
  _unreadDirectory = _directory;
  if (_run.settings.ReadUnreadSeparated) {
    _readDirectory = JoinName(_directory, u"Read Mails");
    _unreadDirectory = JoinName(_directory, u"Unread Mails");
    fs::create_directories(_readDirectory);
    fs::create_directories(_unreadDirectory);
  }
  // The host's fallback name stays one file name inside the target directory.
  _fallbackName = Utilities::SanitizeFileName(_run.settings.CompromisedFileName,
                                              static_cast<std::int32_t>(Utilities::kMaxComponentBytes));
  _otherItems = std::make_unique<NonMailItems>(_run, _presenter, _folder, _directory, false);
  return true;
}

std::u16string EmlFolderExport::ProgressMessage(const Message& item) const {
  return detail::MessageLines(item, u"\r\nRecieved on : ");
}

const std::u16string& EmlFolderExport::ShownProgressMessage(const Message& item) {
  return detail::MessageLines(_progress, {}, item, u"\r\nRecieved on : ");
}

ItemOutcome EmlFolderExport::WriteItem(Message& item) {
  _lastLost = {};
  const fs::path& target = item.Read() ? _readDirectory : _unreadDirectory;
  if (const auto taken = _otherItems->WriteBesideEml(item, target)) return *taken;
  const std::int32_t index = _fileIndex++;
  std::ofstream& stream = _stream;
  detail::ItemOutput::Unbuffer(stream);
  // A file of one message: an existing one is never appended to.
  std::string* path = &_filePath.Path(target, _filePath.SubjectName(detail::SubjectText(item)), index);
  detail::OpenNewFile(stream, *path);
  if (stream.fail()) {
    stream.close();
    stream.clear();
    path = &_filePath.Path(target, _fallbackName, index);
    detail::OpenNewFile(stream, *path);
  }
  HRESULT written = E_FAIL;
  bool clean = !stream.fail();
  if (clean) {
    _out.AttachNew(stream, *path);
    try {
      if (_run.reporting) _run.writeReport(detail::MailReportEntry(_reportEntry, item));
      const MIMEMailWriter::PartsLost before = _writer.PartsLeftOut();
      written = _writer.WriteMail(_out, item.GetIMessage());
      _lastLost = _writer.PartsLeftOut() - before;
    } catch (...) {
      // The buffer outlives the stream of this message.
      _out.Detach();
      stream.close();
      stream.clear();
      throw;
    }
    clean = _out.Detach();
  }
  const bool opened = stream.is_open();
  stream.close();
  const bool closed = !stream.fail();
  stream.clear();
  if (!clean || !closed) {
    if (opened) RemovePartial(*path);
    return ItemOutcome::kFailed;
  }
  if (written != S_OK) {
    RemovePartial(*path);
    return ItemOutcome::kUnreadable;
  }
  return ItemOutcome::kWritten;
}

bool EmlFolderExport::Close() { return !_otherItems || _otherItems->Close(); }

std::uint32_t EmlFolderExport::NestedItemsLeftOut() const {
  return _writer.EmbeddedLeftOut() + _writer.PartsLeftOut().Total() +
         (_otherItems ? _otherItems->EmbeddedLeftOut() : 0);
}

void EmlFolderExport::TellPartsLost(ILogger& logger, const Message& item, const FolderExportRun& run) const {
  detail::TellPartsLost(logger, item, _lastLost.attachments, _lastLost.recipientTables, run.writeReport);
}

void EmlFolderExport::LogDone(ILogger& logger, std::int32_t converted, std::int32_t unreadable) const {
  if (_otherItems) _otherItems->LogDone(logger);
  detail::LogFolderDone(logger, converted, _directory, unreadable);
}

}  // namespace Morwick
