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

std::u16string SenderText(const Message& message);
std::u16string SentOnText(const Message& message);
std::u16string SubjectText(const Message& message);

// "Converting : " + folder name + " [ n / count ] ".
std::u16string ItemProgressLabel(const MAPIFolder& folder, std::int32_t converted);
// The report entry of a message.
std::u16string MailReportEntry(const Message& message);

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

// Whether a message of `storedSize` bytes, as the store counts them, would take an MBOX file
// written up to `position` past `limitBytes`: the estimate is 1.4 times the stored size.
// Positions and limits past 2 GiB count in full.
bool PassesSizeLimit(std::uint64_t storedSize, std::streamoff position, std::int64_t limitBytes);

// Written out before the stream's state is judged, so that a write error of the buffered tail
// is seen for the message it belongs to.
bool WroteCleanly(std::ofstream& stream);

}  // namespace Morwick::detail
