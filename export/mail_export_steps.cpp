/*
 * Builds the texts that show a message or a finished folder, and holds the small file steps made
 * around a write. Progress texts carry sender and subject as they are, while report entries and
 * log lines escape the line breaks in them. The functions that tell of a loss pair a log line with
 * a report line; the latter starts with a line break and so continues the entry from
 * MailReportEntry, which must have been written first.
 */
#include "export/mail_export_steps.h"

#include <algorithm>

#include "api/export_interfaces.h"
#include "export/log_text.h"
#include "export/utf_text.h"
#include "mapi/mapi_folder.h"
#include "mapi/message.h"

namespace Morwick::detail {

using ExportText::Decimal;

std::u16string_view SenderText(const Message& message) { return message.SenderName(); }
std::u16string_view SentOnText(const Message& message) { return message.SentOn(); }
std::u16string_view SubjectText(const Message& message) { return message.Subject(); }

const std::u16string& ItemProgressLabels::For(std::int32_t converted) {
  // Built on the first call and not empty afterwards, so the emptiness test is the only flag
  // needed.
  if (_head.empty()) _head.append(u"Converting : ").append(_folder.FolderName).append(u" [ ");
  // The count is the folder's as it stands: a walk may still correct it.
  if (_tailCount != _folder.ContentCount) {
    // The kept count starts at -1, so a folder count of 0 still gets its tail on the first call.
    _tailCount = _folder.ContentCount;
    _tail.assign(u" / ").append(Decimal(_tailCount)).append(u" ] ");
  }
  // `converted` counts finished items and the label shows the one in work: 249 gives "[ 250 / 250
  // ]". Widening before the addition keeps the largest 32-bit count from overflowing.
  _label.assign(_head).append(Decimal(static_cast<std::int64_t>(converted) + 1)).append(_tail);
  return _label;
}

// `lead` must not point into `room`, which is emptied before `lead` is read. `dateName` brings its
// own line break.
const std::u16string& MessageLines(std::u16string& room, std::u16string_view lead, const Message& message,
                                   std::u16string_view dateName) {
  room.clear();
  room.append(lead).append(u"From : ").append(SenderText(message)).append(dateName).append(SentOnText(message));
  room.append(u"\r\nSubject : ").append(SubjectText(message));
  return room;
}

std::u16string MessageLines(const Message& message, std::u16string_view dateName) {
  std::u16string lines;
  MessageLines(lines, {}, message, dateName);
  return lines;
}

const std::u16string& MailReportEntry(std::u16string& room, const Message& message) {
  room.assign(u"\r\n\r\nFrom : ");
  ExportText::AppendLogName(room, SenderText(message)).append(u"\r\nDate : ").append(SentOnText(message));
  ExportText::AppendLogName(room.append(u"\r\nSubject : "), SubjectText(message));
  return room;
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

void TellPartsLost(ILogger& logger, const Message& message, std::uint32_t attachments, std::uint32_t recipientTables,
                   const std::function<void(std::u16string_view)>& report) {
  if (attachments == 0 && recipientTables == 0) return;
  const std::u16string named = u" : From : " + ExportText::LogName(SenderText(message)) + u" Subject : " +
                               ExportText::LogName(SubjectText(message)) + u"\r\n";
  if (attachments > 0) {
    const std::u16string what = u"Converted without " + Decimal(attachments) +
                                (attachments == 1 ? u" attachment" : u" attachments") + u" that could not be read";
    logger.WriteLog(what + named);
    report(u"\r\n" + what + u".");
  }
  // Any count above 0 gives the same sentence; the number of tables is not told.
  if (recipientTables > 0) {
    const std::u16string what = u"Converted without its recipients, which could not be read";
    logger.WriteLog(what + named);
    report(u"\r\n" + what + u".");
  }
}

void TellEventPartsLost(ILogger& logger, const Message& event, std::uint32_t parts,
                        const std::function<void(std::u16string_view)>& report) {
  if (parts == 0) return;
  const std::u16string what = u"Converted without " + Decimal(parts) +
                              (parts == 1 ? u" part that could not be read" : u" parts that could not be read");
  logger.WriteLog(what + u" : From : " + ExportText::LogName(SenderText(event)) + u" Subject : " +
                  ExportText::LogName(SubjectText(event)) + u"\r\n");
  report(u"\r\n" + what + u".");
}

// With a limit of 1 MiB (1,048,576) and a position of 600,000, a stored size of 320,000 counts as
// 448,000 and stays below at 1,048,000, while 330,000 counts as 462,000 and passes it. A negative
// position counts as 0.
bool PassesSizeLimit(std::uint64_t storedSize, std::streamoff position, std::int64_t limitBytes) {
  constexpr double kMessageSizeEstimate = 1.4;
  const double written = static_cast<double>(std::max<std::streamoff>(position, 0));
  return static_cast<double>(storedSize) * kMessageSizeEstimate + written > static_cast<double>(limitBytes);
}

// An error left by an earlier write stays set in the stream and gives false too.
bool WroteCleanly(std::ofstream& stream) {
  stream.flush();
  return !stream.fail();
}

}  // namespace Morwick::detail
