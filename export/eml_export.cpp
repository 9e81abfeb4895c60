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

// "_" and ten digits, then the extension, and room for the " (n)" of a name already taken.
constexpr std::size_t kIndexedNameExtraBytes = 1 + 10 + 4 + 14;

// A message that was not written whole leaves no file that would pass for it.
void RemovePartial(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

std::u16string EmlFileName(std::u16string_view baseName, std::int32_t index) {
  return Utilities::FitComponent(baseName, kIndexedNameExtraBytes) + u"_" + Decimal(index) + u".eml";
}

}  // namespace

ExportResult OutlookAssetsExportAgent::ExportFolderToEML(MAPIFolder& sourceFolder,
                                                         IProgressPresenter& progressPresenter, ILogger& logger,
                                                         [[maybe_unused]] bool newStore,
                                                         [[maybe_unused]] bool newPST) {
  const fs::path directory =
      FolderDirectory(sourceFolder, ExportText::ToPath(_exportSettings.OutputFolderPath));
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
  std::int32_t unreadable = 0;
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
      // A file of one message: an existing one is never appended to.
      fs::path path = detail::OpenNewFile(stream, JoinName(target, EmlFileName(subjectName, index)));
      if (stream.fail()) {
        stream.close();
        stream.clear();
        path = detail::OpenNewFile(stream, JoinName(target, EmlFileName(fallbackName, index)));
      }
      HRESULT written = E_FAIL;
      if (!stream.fail()) {
        WriteReport(detail::MailReportEntry(*message));
        FlushReport();
        written = writer.WriteMail(stream, message->GetIMessage());
      }
      const bool clean = detail::WroteCleanly(stream);
      const bool opened = stream.is_open();
      stream.close();
      if (!clean || stream.fail()) {
        result = ExportResult::Failed;
        if (opened) RemovePartial(path);
      } else if (written != S_OK) {
        ++unreadable;
        RemovePartial(path);
        detail::TellUnreadable(logger, *message, [this](std::u16string_view text) {
          WriteReport(text);
          FlushReport();
        });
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
  detail::LogFolderDone(logger, converted, directory, unreadable);
  if (result == ExportResult::Failed) logger.WriteLog(_fileStreamFailMessage);
  sourceFolder.ResetQuery();
  return result;
}

}  // namespace Morwick
