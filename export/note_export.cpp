#include "export/note_export.h"

#include <fstream>

#include "encoding/stream_pieces.h"
#include "encoding/utf8_text.h"
#include "export/file_names.h"
#include "export/folder_export_run.h"
#include "export/folder_hierarchy.h"
#include "export/mail_export_steps.h"
#include "export/run_files.h"
#include "export/utf_text.h"
#include "mapi/message.h"
#include "writers/mime/mapi_holders.h"

namespace Morwick {

namespace fs = std::filesystem;
using ExportText::Decimal;
using ExportText::JoinName;

namespace {

constexpr std::u16string_view kNotesDirectory = u"Notes";
// ".txt" behind the note's first line.
constexpr std::size_t kNoteNameExtraBytes = 4;

// Outlook keeps a note's first line as its subject; a note without one is named by its text.
std::u16string FirstLine(std::u16string_view text) {
  const std::size_t end = text.find_first_of(u"\r\n");
  return std::u16string(text.substr(0, end));
}

mime_detail::Held<IStream> OpenBody(IMessage* message) {
  mime_detail::Held<IStream> body;
  const HRESULT hr = message->OpenProperty(PR_BODY_W, &IID_IStream, 0, 0, reinterpret_cast<LPUNKNOWN*>(body.Put()));
  if (FAILED(hr) || !body || !encoding_detail::RewindStream(body.Get())) return {};
  return body;
}

// The first line of the note's text, for a note that keeps no subject.
std::u16string FirstBodyLine(IMessage* message) {
  mime_detail::Held<IStream> body = OpenBody(message);
  if (!body) return {};
  encoding_detail::Utf16Pieces<512> pieces(body.Get());
  return FirstLine(pieces.Next());
}

// The note's text as it was typed, line breaks included, in UTF-8.
void WriteBody(std::ostream& out, IMessage* message) {
  mime_detail::Held<IStream> body = OpenBody(message);
  if (!body) return;
  encoding_detail::Utf16Pieces<4096> pieces(body.Get());
  for (auto units = pieces.Next(); !units.empty() && out.good(); units = pieces.Next()) out << Utf8FromUtf16(units);
}

}  // namespace

NoteFolderExport::NoteFolderExport(FolderExportRun& run, MAPIFolder&, IProgressPresenter&) : _run(run) {}

bool NoteFolderExport::Open() {
  const fs::path output = ExportText::ToPath(_run.settings.OutputFolderPath);
  _directory = _run.entourage ? JoinName(output, kNotesDirectory) : _run.folderDirectory(output);
  return true;
}

std::u16string NoteFolderExport::ProgressMessage(const Message& item) const {
  return std::u16string(u"\t\t\tNote\r\nSubject : ").append(detail::SubjectText(item));
}

ItemOutcome NoteFolderExport::WriteItem(Message& item) {
  const std::u16string subject(detail::SubjectText(item));
  _run.writeReport(u"\r\nNote :\r\nSubject : " + subject);
  const std::u16string firstLine = subject.empty() ? FirstBodyLine(item.GetIMessage()) : FirstLine(subject);
  std::u16string name = Utilities::SanitizeFileName(firstLine, Utilities::kSubjectNameLimit);
  if (name.empty()) name = Utilities::SanitizeFileName(_run.settings.CompromisedFileName, Utilities::kSubjectNameLimit);
  if (name.empty()) name = u"Note";
  std::ofstream file;
  // Made at the first note, so that a folder without notes makes no directory.
  fs::create_directories(_directory);
  detail::OpenNewFile(file, JoinName(_directory, Utilities::FitComponent(name, kNoteNameExtraBytes) + u".txt"));
  if (file.fail()) return ItemOutcome::kFailed;
  WriteBody(file, item.GetIMessage());
  const bool written = detail::WroteCleanly(file);
  file.close();
  return written && !file.fail() ? ItemOutcome::kWritten : ItemOutcome::kFailed;
}

// Every note is written, with its text or without: there are no unreadable notes to count.
void NoteFolderExport::LogDone(ILogger& logger, std::int32_t converted, std::int32_t) const {
  logger.WriteLog(u"Converted Items Count : " + Decimal(converted) + u"\r\n");
  logger.WriteLog(u"Saved in : " + ExportText::PathText(fs::absolute(_directory)) + u"\r\n\r\n");
}

}  // namespace Morwick
