#include "export/mbox_export.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "export/file_names.h"
#include "export/folder_export_run.h"
#include "export/folder_hierarchy.h"
#include "export/mail_export_steps.h"
#include "export/non_mail_items.h"
#include "export/package_files.h"
#include "export/utf_text.h"
#include "mapi/mapi_folder.h"
#include "mapi/message.h"

namespace Morwick {

namespace fs = std::filesystem;
using ExportText::JoinName;

namespace {

constexpr std::u16string_view kMboxExtension = u".mbox";
// "._" in front, "_Part_" and six digits before the extension, and room for the " (n)" of a
// name an earlier run has taken.
constexpr std::size_t kMboxNameExtraBytes = 2 + 5 + 12 + 14;
constexpr std::int64_t kBytesPerMB = 1048576;

fs::path PartPath(const fs::path& fileNameStr, std::int32_t part) {
  const std::string& name = fileNameStr.native();
  const std::size_t cut = name.size() >= kMboxExtension.size() ? name.size() - kMboxExtension.size() : 0;
  return fs::path(name.substr(0, cut) + "_Part_" + std::to_string(part) + name.substr(cut));
}

// A name whose first part an earlier run's split left behind is that run's file.
bool FirstPartExists(const fs::path& candidate) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(PartPath(candidate, 0), ignored));
}

// Cuts off what a failed write left of a message, so that the file still splits into whole
// messages; what was written before stays.
void CutBack(const fs::path& path, const detail::ItemOutput& out) {
  std::error_code failed;
  const std::uintmax_t size = fs::file_size(path, failed);
  if (failed) return;
  const std::uint64_t whole = out.WholeEnd(size);
  std::error_code ignored;
  if (size > whole) fs::resize_file(path, whole, ignored);
}

// Closes `fileStream` and opens the next part of `fileNameStr`; the first split renames the
// file itself to part 0.
void SplitFile(std::ofstream& fileStream, const fs::path& fileNameStr, std::int32_t& splitCount) {
  fileStream.clear();
  fileStream.close();
  if (splitCount == 0) {
    // Never over a part an earlier run left: a rename would replace it where Windows refuses.
    const fs::path firstPart = PartPath(fileNameStr, 0);
    std::error_code ignored;
    if (!fs::exists(firstPart, ignored)) fs::rename(fileNameStr, firstPart, ignored);
  }
  ++splitCount;
  detail::OpenForAppend(fileStream, PartPath(fileNameStr, splitCount));
}

}  // namespace

MboxFolderExport::MboxFolderExport(FolderExportRun& run, MAPIFolder& folder, IProgressPresenter& presenter)
    : _run(run), _folder(folder), _presenter(presenter) {}

MboxFolderExport::~MboxFolderExport() = default;

bool MboxFolderExport::Open() {
  const std::u16string folderName = Utilities::FitComponent(
      Utilities::SanitizeFileName(_folder.FolderName, Utilities::kFolderNameLimit), kMboxNameExtraBytes);
  fs::path baseDirectory = ExportText::ToPath(_run.settings.OutputFolderPath);
  if (_run.entourage) {
    baseDirectory = JoinName(baseDirectory, u"Mail");
    fs::create_directories(baseDirectory);
  }
  _directory = _run.folderDirectory(baseDirectory);
  const bool separated = _run.settings.ReadUnreadSeparated;
  if (separated) {
    _files = {{&_read, u"Read Mails"}, {&_unread, u"Unread Mails"}};
  } else {
    _files = {{&_read, folderName}};
  }
  for (auto& [file, name] : _files) {
    fs::path fileDirectory = _directory;
    if (separated) {
      fileDirectory = JoinName(_directory, name);
      fs::create_directories(fileDirectory);
    }
    detail::ItemOutput::Unbuffer(file->stream);
    file->path =
        _run.openShared(file->stream, JoinName(fileDirectory, name + std::u16string(kMboxExtension)), FirstPartExists);
    file->current = file->path;
    file->out.Attach(file->stream, file->current.native());
    if (_run.entourage)
      detail::WritePackagePart(detail::CompanionPath(fileDirectory, ExportText::PathText(file->path.filename())),
                               Resources::PackagePart::kMboxCompanion);
  }
  _otherItems = std::make_unique<NonMailItems>(_run, _presenter, _folder, _directory, true);
  _limit = _run.entourage ? 0 : static_cast<std::int64_t>(_run.settings.MaxMBOXSizeInMB) * kBytesPerMB;
  bool opened = true;
  for (auto& entry : _files)
    if (entry.first->stream.fail()) opened = false;
  return opened;
}

std::u16string MboxFolderExport::ProgressMessage(const Message& item) const {
  return detail::MessageLines(item, u"\r\nDate : ");
}

const std::u16string& MboxFolderExport::ShownProgressMessage(const Message& item) {
  return detail::MessageLines(_progress, {}, item, u"\r\nDate : ");
}

ItemOutcome MboxFolderExport::WriteItem(Message& item) {
  _lastLost = {};
  MboxFile& target = _run.settings.ReadUnreadSeparated && !item.Read() ? _unread : _read;
  if (_limit > 0 &&
      detail::PassesSizeLimit(item.MessageSize(), static_cast<std::streamoff>(target.out.Position()), _limit)) {
    Split(target);
    // What the part held could not all be written: the message that would begin the next
    // part is the one that fails.
    if (target.out.fail()) {
      _failed = &target;
      return ItemOutcome::kFailed;
    }
  }
  if (const auto taken = _otherItems->WriteIntoMbox(item, target.out, target.path)) {
    if (*taken == ItemOutcome::kWritten) target.out.EndItem();
    // An event's reference mail that did not reach the file is cut off as a message is.
    if (!target.out.fail()) return *taken;
    _failed = &target;
    return ItemOutcome::kFailed;
  }
  if (_run.reporting) _run.writeReport(detail::MailReportEntry(_reportEntry, item));
  const MIMEMailWriter::PartsLost before = _writer.PartsLeftOut();
  const HRESULT written = _writer.WriteMail(target.out, item.GetIMessage());
  _lastLost = _writer.PartsLeftOut() - before;
  if (!target.out.EndItem()) {
    _failed = &target;
    return ItemOutcome::kFailed;
  }
  // The writer wrote nothing of an unreadable message; the rest of the folder goes on.
  return written == S_OK ? ItemOutcome::kWritten : ItemOutcome::kUnreadable;
}

void MboxFolderExport::Split(MboxFile& file) {
  if (!file.out.Detach()) return;
  SplitFile(file.stream, file.path, file.splits);
  file.current = PartPath(file.path, file.splits);
  file.out.Attach(file.stream, file.current.native());
}

std::uint32_t MboxFolderExport::NestedItemsLeftOut() const {
  return _writer.EmbeddedLeftOut() + _writer.PartsLeftOut().Total() +
         (_otherItems ? _otherItems->EmbeddedLeftOut() : 0);
}

void MboxFolderExport::TellPartsLost(ILogger& logger, const Message& item, const FolderExportRun& run) const {
  detail::TellPartsLost(logger, item, _lastLost.attachments, _lastLost.recipientTables, run.writeReport);
}

bool MboxFolderExport::Close() {
  bool clean = true;
  for (auto& entry : _files) {
    if (!entry.first->out.Detach()) clean = false;
    entry.first->stream.close();
    if (entry.first->stream.fail()) clean = false;
  }
  if (_failed != nullptr) CutBack(_failed->current, _failed->out);
  if (_otherItems && !_otherItems->Close()) clean = false;
  return clean;
}

void MboxFolderExport::LogDone(ILogger& logger, std::int32_t converted, std::int32_t unreadable) const {
  if (_otherItems) _otherItems->LogDone(logger);
  detail::LogFolderDone(logger, converted, _directory, unreadable);
}

}  // namespace Morwick
