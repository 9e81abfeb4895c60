// Pieces that the MBOX and EML exporters share: the texts shown for a message and the lines
// logged when a folder is done.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

namespace Morwick {
class ILogger;
class MAPIFolder;
class Message;
}  // namespace Morwick

namespace Morwick::detail {

// Empty text for a value the row did not have.
std::u16string_view SenderText(const Message& message);
std::u16string_view SentOnText(const Message& message);
std::u16string_view SubjectText(const Message& message);

// "Converting : " + folder name + " [ n / count ] " for one folder's items, from parts made
// once: one text, its room kept.
class ItemProgressLabels {
 public:
  explicit ItemProgressLabels(const MAPIFolder& folder) : _folder(folder) {}
  const std::u16string& For(std::int32_t converted);

 private:
  const MAPIFolder& _folder;
  std::u16string _head;
  std::u16string _tail;
  std::int32_t _tailCount = -1;
  std::u16string _label;
};

// The three lines that show a message: "From : ", a date line named `dateName` and "Subject : ",
// after `lead`; in `room`, emptied first, whose size is kept for the next message.
const std::u16string& MessageLines(std::u16string& room, std::u16string_view lead, const Message& message,
                                   std::u16string_view dateName);
// The progress message of a mail, with its date line named `dateName`.
std::u16string MessageLines(const Message& message, std::u16string_view dateName);
// The report entry of a message, in `room` as MessageLines.
const std::u16string& MailReportEntry(std::u16string& room, const Message& message);

// Data files are appended to; the write position starts at the file's end so that a size
// limit counts what an earlier run left there.
void OpenForAppend(std::ofstream& stream, const std::filesystem::path& path);

// "Converted Items Count : " and "Saved in : " as two log calls, and between them, when
// messages could not be read, how many of the folder's items are missing from its files.
void LogFolderDone(ILogger& logger, std::int32_t converted, const std::filesystem::path& directory,
                   std::int32_t unreadable = 0);

// A message the writer could not read (its properties could not be read): the log names it and
// the report entry already written for it says that it was not converted.
void TellUnreadable(ILogger& logger, const Message& message, const std::function<void(std::u16string_view)>& report);

// A message written without `attachments` of its attachments, or without its recipients
// (`recipientTables` above 0), that could not be read: the log names it and the report entry
// already written for it says what is missing. Nothing is told when nothing is missing.
void TellPartsLost(ILogger& logger, const Message& message, std::uint32_t attachments, std::uint32_t recipientTables,
                   const std::function<void(std::u16string_view)>& report);

// An event written without `parts` of it that could not be read (its occurrences' own messages,
// its reference mail's attachments or recipients): told as TellPartsLost tells a mail's.
void TellEventPartsLost(ILogger& logger, const Message& event, std::uint32_t parts,
                        const std::function<void(std::u16string_view)>& report);

// Whether a message of `storedSize` bytes, as the store counts them, would take an MBOX file
// written up to `position` past `limitBytes`: the estimate is 1.4 times the stored size.
// Positions and limits past 2 GiB count in full.
bool PassesSizeLimit(std::uint64_t storedSize, std::streamoff position, std::int64_t limitBytes);

// Written out before the stream's state is judged, so that a write error of the buffered tail
// is seen for the message it belongs to.
bool WroteCleanly(std::ofstream& stream);

}  // namespace Morwick::detail
