#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "export/file_names.h"
#include "export/folder_hierarchy.h"
#include "export/mail_export_steps.h"
#include "export/non_mail_items.h"
#include "export/outlook_assets_export_agent.h"
#include "export/utf_text.h"
#include "mapi/mapi_folder.h"
#include "mapi/message.h"
#include "writers/mime/mime_mail_writer.h"

namespace Morwick {

namespace fs = std::filesystem;
using ExportText::Decimal;
using ExportText::JoinName;

namespace {

// "_" and ten digits, then the extension.
constexpr std::size_t kIndexedNameExtraBytes = 1 + 10 + 4;

std::u16string EmlFileName(std::u16string_view baseName, std::int32_t index) {
  return Utilities::FitComponent(baseName, kIndexedNameExtraBytes) + u"_" + Decimal(index) + u".eml";
}

}  // namespace

ExportResult OutlookAssetsExportAgent::ExportFolderToEML(MAPIFolder& sourceFolder,
                                                         IProgressPresenter& progressPresenter, ILogger& logger,
                                                         bool newStore, bool newPST) {
  const fs::path directory =
      FolderDirectory(sourceFolder, ExportText::ToPath(_exportSettings.OutputFolderPath), newStore, newPST);
  fs::path readDirectory = directory;
  fs::path unreadDirectory = directory;
  if (_exportSettings.ReadUnreadSeparated) {
    readDirectory = JoinName(directory, u"Read Mails");
    unreadDirectory = JoinName(directory, u"Unread Mails");
    fs::create_directories(readDirectory);
    fs::create_directories(unreadDirectory);
  }
  // The host's fallback name stays one file name inside the target directory.
  const std::u16string fallbackName = Utilities::SanitizeFileName(_exportSettings.CompromisedFileName, 
                                                                  static_cast<std::int32_t>(Utilities::kMaxComponentBytes));

  sourceFolder.ConfigureColumns();
  MIMEMailWriter writer(false, false);
  std::int32_t fileIndex = 1;
  std::int32_t converted = 0;
  const std::int32_t folderTotal = sourceFolder.ContentCount;
  NonMailItems otherItems(NonMailRun(progressPresenter, converted, folderTotal), sourceFolder, directory, false);
  ExportResult result = Canceled() ? ExportResult::Canceled : ExportResult::Completed;
  std::ofstream stream;
  while (result == ExportResult::Completed) {
    std::vector<std::unique_ptr<Message>> batch = sourceFolder.QueryContent(100, 0);
    if (batch.empty()) break;
    for (std::unique_ptr<Message>& message : batch) {
      if (result != ExportResult::Completed) {
        message.reset();
        continue;
      }
      progressPresenter.SetProgressMessage(u"From : " + detail::SenderText(*message) + u"\r\nRecieved on : " +
                                           detail::SentOnText(*message) + u"\r\nSubject : " +
                                           detail::SubjectText(*message));
      progressPresenter.SetCurrentProgressLabel(detail::ItemProgressLabel(sourceFolder, converted));
      if (const auto taken = otherItems.WriteBesideEml(*message, message->Read() ? readDirectory : unreadDirectory)) {
        result = *taken;
        message.reset();
        continue;
      }
      const std::u16string subjectName =
          Utilities::SanitizeFileName(detail::SubjectText(*message), Utilities::kSubjectNameLimit);
      const std::int32_t index = fileIndex++;
      const fs::path& target = message->Read() ? readDirectory : unreadDirectory;
      detail::OpenForAppend(stream, JoinName(target, EmlFileName(subjectName, index)));
      if (stream.fail()) {
        stream.close();
        stream.clear();
        detail::OpenForAppend(stream, JoinName(target, EmlFileName(fallbackName, index)));
      }
      if (!stream.fail()) {
        WriteReport(detail::MailReportEntry(*message));
        FlushReport();
        writer.WriteMail(stream, message->GetIMessage());
      }
      const bool written = detail::WroteCleanly(stream);
      stream.close();
      if (!written || stream.fail()) {
        result = ExportResult::Failed;
      } else {
        CountItem(progressPresenter, converted, folderTotal);
        if (Canceled()) result = ExportResult::Canceled;
      }
      stream.clear();
      message.reset();
    }
  }
  if (!otherItems.Close() && result == ExportResult::Completed) result = ExportResult::Failed;
  otherItems.LogDone(logger);
  detail::LogFolderDone(logger, converted, directory);
  if (result == ExportResult::Failed) logger.WriteLog(_fileStreamFailMessage);
  sourceFolder.ResetQuery();
  return result;
}

}  // namespace Morwick
