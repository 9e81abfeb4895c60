#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "export/file_names.h"
#include "export/folder_hierarchy.h"
#include "export/mail_export_steps.h"
#include "export/non_mail_items.h"
#include "export/outlook_assets_export_agent.h"
#include "export/package_files.h"
#include "export/utf_text.h"
#include "mapi/mapi_folder.h"
#include "mapi/message.h"
#include "writers/mime/mime_mail_writer.h"

namespace Morwick {

namespace fs = std::filesystem;
using ExportText::JoinName;

namespace {

constexpr std::u16string_view kMboxExtension = u".mbox";
// "._" in front, "_Part_" and six digits before the extension, and room for the " (n)" of a
// name an earlier run has taken.
constexpr std::size_t kMboxNameExtraBytes = 2 + 5 + 12 + 14;
constexpr std::int64_t kBytesPerMB = 1048576;

// One MBOX file of a folder, with the number of times it has been split in this call and the
// part being written.
struct MboxFile {
  fs::path path;
  fs::path current;
  std::ofstream stream;
  std::int32_t splits = 0;
};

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
void CutBackTo(const fs::path& path, std::streamoff size) {
  std::error_code ignored;
  if (size >= 0 && fs::file_size(path, ignored) > static_cast<std::uintmax_t>(size))
    fs::resize_file(path, static_cast<std::uintmax_t>(size), ignored);
}

}  // namespace

ExportResult OutlookAssetsExportAgent::ExportFolderToMBOX(MAPIFolder& sourceFolder,
                                                          IProgressPresenter& progressPresenter, ILogger& logger,
                                                          [[maybe_unused]] bool newStore,
                                                          [[maybe_unused]] bool newPST) {
  const std::u16string folderName = Utilities::FitComponent(
      Utilities::SanitizeFileName(sourceFolder.FolderName, Utilities::kFolderNameLimit), kMboxNameExtraBytes);
  fs::path baseDirectory = ExportText::ToPath(_exportSettings.OutputFolderPath);
  if (IsEntourage()) {
    baseDirectory = JoinName(baseDirectory, u"Mail");
    fs::create_directories(baseDirectory);
  }
  const fs::path directory = FolderDirectory(sourceFolder, baseDirectory);
  const bool separated = _exportSettings.ReadUnreadSeparated;

  MboxFile read;
  MboxFile unread;
  std::vector<std::pair<MboxFile*, std::u16string>> files;
  if (separated) {
    files = {{&read, u"Read Mails"}, {&unread, u"Unread Mails"}};
  } else {
    files = {{&read, folderName}};
  }
  for (auto& [file, name] : files) {
    fs::path fileDirectory = directory;
    if (separated) {
      fileDirectory = JoinName(directory, name);
      fs::create_directories(fileDirectory);
    }
    file->path = _runFiles.OpenShared(file->stream, JoinName(fileDirectory, name + std::u16string(kMboxExtension)),
                                      FirstPartExists);
    file->current = file->path;
    if (IsEntourage())
      detail::WritePackagePart(detail::CompanionPath(fileDirectory, ExportText::PathText(file->path.filename())),
                               Resources::PackagePart::kMboxCompanion);
  }

  sourceFolder.ConfigureColumns();
  MIMEMailWriter writer(true, true);
  std::int32_t converted = 0;
  std::int32_t unreadable = 0;
  const std::int32_t folderTotal = sourceFolder.ContentCount;
  NonMailItems otherItems(NonMailRun(progressPresenter, converted, folderTotal), sourceFolder, directory, true);
  ExportResult result = Canceled() ? ExportResult::Canceled : ExportResult::Completed;
  MboxFile* failed = nullptr;
  std::streamoff failedAt = -1;
  // A file that did not open fails the folder at once, also when it has no message to write.
  for (auto& entry : files)
    if (entry.first->stream.fail()) result = ExportResult::Failed;

  const std::int64_t limit = static_cast<std::int64_t>(_exportSettings.MaxMBOXSizeInMB) * kBytesPerMB;
  while (result == ExportResult::Completed) {
    std::vector<std::unique_ptr<Message>> batch = sourceFolder.QueryContent(100, 0);
    if (batch.empty()) break;
    for (std::unique_ptr<Message>& message : batch) {
      if (result != ExportResult::Completed) {
        message.reset();
        continue;
      }
      progressPresenter.SetProgressMessage(u"From : " + detail::SenderText(*message) + u"\r\nDate : " +
                                           detail::SentOnText(*message) + u"\r\nSubject : " +
                                           detail::SubjectText(*message));
      progressPresenter.SetCurrentProgressLabel(detail::ItemProgressLabel(sourceFolder, converted));
      MboxFile& target = separated && !message->Read() ? unread : read;
      if (!IsEntourage() && limit > 0) {
        if (detail::PassesSizeLimit(message->MessageSize(), target.stream.tellp(), limit)) {
          SplitFile(target.stream, target.path, target.splits);
          target.current = PartPath(target.path, target.splits);
        }
      }
      if (const auto taken = otherItems.WriteIntoMbox(*message, target.stream, target.path)) {
        result = *taken;
        message.reset();
        continue;
      }
      WriteReport(detail::MailReportEntry(*message));
      FlushReport();
      const std::streamoff before = target.stream.tellp();
      const HRESULT written = writer.WriteMail(target.stream, message->GetIMessage());
      if (!detail::WroteCleanly(target.stream)) {
        result = ExportResult::Failed;
        failed = &target;
        failedAt = before;
      } else if (written != S_OK) {
        // The writer wrote nothing of it; the rest of the folder goes on.
        ++unreadable;
        detail::TellUnreadable(logger, *message, [this](std::u16string_view text) {
          WriteReport(text);
          FlushReport();
        });
      } else {
        CountItem(progressPresenter, converted, folderTotal);
        if (Canceled()) result = ExportResult::Canceled;
      }
      message.reset();
    }
  }
  for (auto& entry : files) {
    entry.first->stream.close();
    if (entry.first->stream.fail() && result == ExportResult::Completed) result = ExportResult::Failed;
  }
  if (failed != nullptr) CutBackTo(failed->current, failedAt);
  if (!otherItems.Close() && result == ExportResult::Completed) result = ExportResult::Failed;
  otherItems.LogDone(logger);
  detail::LogFolderDone(logger, converted, directory, unreadable);
  if (result == ExportResult::Failed) logger.WriteLog(_fileStreamFailMessage);
  sourceFolder.ResetQuery();
  return result;
}

void OutlookAssetsExportAgent::SplitFile(std::ofstream& fileStream, const fs::path& fileNameStr,
                                         std::int32_t& splitCount) {
  const auto partName = [&](std::int32_t part) { return PartPath(fileNameStr, part); };
  fileStream.clear();
  fileStream.close();
  if (splitCount == 0) {
    // Never over a part an earlier run left: a rename would replace it where Windows refuses.
    const fs::path firstPart = partName(0);
    std::error_code ignored;
    if (!fs::exists(firstPart, ignored)) fs::rename(fileNameStr, firstPart, ignored);
  }
  ++splitCount;
  detail::OpenForAppend(fileStream, partName(splitCount));
}

}  // namespace Morwick
