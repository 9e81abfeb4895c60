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
// "._" in front, "_Part_" and six digits before the extension.
constexpr std::size_t kMboxNameExtraBytes = 2 + 5 + 12;
constexpr double kMessageSizeEstimate = 1.4;
constexpr std::int64_t kBytesPerMB = 1048576;

// One MBOX file of a folder, with the number of times it has been split in this call.
struct MboxFile {
  fs::path path;
  std::ofstream stream;
  std::int32_t splits = 0;
};

}  // namespace

ExportResult OutlookAssetsExportAgent::ExportFolderToMBOX(MAPIFolder& sourceFolder,
                                                          IProgressPresenter& progressPresenter, ILogger& logger,
                                                          bool newStore, bool newPST) {
  const std::u16string folderName = Utilities::FitComponent(
      Utilities::SanitizeFileName(sourceFolder.FolderName, Utilities::kFolderNameLimit), kMboxNameExtraBytes);
  fs::path baseDirectory = ExportText::ToPath(_exportSettings.OutputFolderPath);
  if (IsEntourage()) {
    baseDirectory = JoinName(baseDirectory, u"Mail");
    fs::create_directories(baseDirectory);
  }
  const fs::path directory = FolderDirectory(sourceFolder, baseDirectory, newStore, newPST);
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
    const std::u16string fileName = name + std::u16string(kMboxExtension);
    file->path = JoinName(fileDirectory, fileName);
    if (IsEntourage())
      detail::WritePackagePart(detail::CompanionPath(fileDirectory, fileName), Resources::PackagePart::kMboxCompanion);
  }
  for (auto& entry : files) detail::OpenForAppend(entry.first->stream, entry.first->path);

  sourceFolder.ConfigureColumns();
  MIMEMailWriter writer(true, true);
  std::int32_t converted = 0;
  const std::int32_t folderTotal = sourceFolder.ContentCount;
  NonMailItems otherItems(NonMailRun(progressPresenter, converted, folderTotal), sourceFolder, directory, true);
  ExportResult result = Canceled() ? ExportResult::Canceled : ExportResult::Completed;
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
        const std::streamoff position = std::max<std::streamoff>(target.stream.tellp(), 0);
        if (static_cast<double>(message->MessageSize()) * kMessageSizeEstimate + static_cast<double>(position) >
            static_cast<double>(limit))
          SplitFile(target.stream, target.path, target.splits);
      }
      if (const auto taken = otherItems.WriteIntoMbox(*message, target.stream, target.path)) {
        result = *taken;
        message.reset();
        continue;
      }
      WriteReport(detail::MailReportEntry(*message));
      FlushReport();
      writer.WriteMail(target.stream, message->GetIMessage());
      if (!detail::WroteCleanly(target.stream)) {
        result = ExportResult::Failed;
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
  if (!otherItems.Close() && result == ExportResult::Completed) result = ExportResult::Failed;
  otherItems.LogDone(logger);
  detail::LogFolderDone(logger, converted, directory);
  if (result == ExportResult::Failed) logger.WriteLog(_fileStreamFailMessage);
  sourceFolder.ResetQuery();
  return result;
}

void OutlookAssetsExportAgent::SplitFile(std::ofstream& fileStream, const fs::path& fileNameStr,
                                         std::int32_t& splitCount) {
  const auto partName = [&](std::int32_t part) {
    const std::string& name = fileNameStr.native();
    const std::size_t cut = name.size() >= kMboxExtension.size() ? name.size() - kMboxExtension.size() : 0;
    return fs::path(name.substr(0, cut) + "_Part_" + std::to_string(part) + name.substr(cut));
  };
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
