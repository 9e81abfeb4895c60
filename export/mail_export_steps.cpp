#include "export/mail_export_steps.h"

#include <algorithm>

#include "api/export_interfaces.h"
#include "export/log_text.h"
#include "export/utf_text.h"
#include "mapi/mapi_folder.h"
#include "mapi/message.h"

namespace Morwick::detail {

using ExportText::Decimal;

std::u16string SenderText(const Message& message) { return message.SenderName().value_or(u""); }
std::u16string SentOnText(const Message& message) { return message.SentOn().value_or(u""); }
std::u16string SubjectText(const Message& message) { return message.Subject().value_or(u""); }

std::u16string ItemProgressLabel(const MAPIFolder& folder, std::int32_t converted) {
  return u"Converting : " + folder.FolderName + u" [ " + Decimal(static_cast<std::int64_t>(converted) + 1) + u" / " +
         Decimal(folder.ContentCount) + u" ] ";
}

std::u16string MailReportEntry(const Message& message) {
  return u"\r\n\r\nFrom : " + ExportText::LogName(SenderText(message)) + u"\r\nDate : " + SentOnText(message) +
         u"\r\nSubject : " + ExportText::LogName(SubjectText(message));
}

void OpenForAppend(std::ofstream& stream, const std::filesystem::path& path) {
  stream.open(path, std::ios::binary | std::ios::out | std::ios::app | std::ios::ate);
}

void LogFolderDone(ILogger& logger, std::int32_t converted, const std::filesystem::path& directory,
                   std::int32_t unreadable) {
  logger.WriteLog(u"Converted Items Count : " + Decimal(converted) + u"\r\n");
  if (unreadable > 0) logger.WriteLog(u"Items not converted (could not be read) : " + Decimal(unreadable) + u"\r\n");
  logger.WriteLog(u"Saved in : " + ExportText::PathText(std::filesystem::absolute(directory)) + u"\r\n\r\n");
}

void TellUnreadable(ILogger& logger, const Message& message, const std::function<void(std::u16string_view)>& report) {
  logger.WriteLog(u"Not converted, the message could not be read : From : " + ExportText::LogName(SenderText(message)) +
                  u" Subject : " + ExportText::LogName(SubjectText(message)) + u"\r\n");
  report(u"\r\nNot converted: the message could not be read.");
}

bool PassesSizeLimit(std::uint64_t storedSize, std::streamoff position, std::int64_t limitBytes) {
  constexpr double kMessageSizeEstimate = 1.4;
  const double written = static_cast<double>(std::max<std::streamoff>(position, 0));
  return static_cast<double>(storedSize) * kMessageSizeEstimate + written > static_cast<double>(limitBytes);
}

bool WroteCleanly(std::ofstream& stream) {
  stream.flush();
  return !stream.fail();
}

}  // namespace Morwick::detail
