#include "export/vcf_export.h"

#include <fstream>
#include <memory>

#include "export/file_names.h"
#include "export/log_text.h"
#include "export/folder_export_run.h"
#include "export/mail_export_steps.h"
#include "export/package_files.h"
#include "export/run_files.h"
#include "export/utf_text.h"
#include "export/vcf_export_uid.h"
#include "mapi/mapi_folder.h"
#include "mapi/message.h"
#include "writers/vcard/mime_contact_writer.h"
#include "writers/vcard/mime_contact_writer_be.h"

namespace Morwick {

namespace fs = std::filesystem;
using ExportText::Decimal;
using ExportText::JoinName;

namespace {

constexpr std::u16string_view kMergedFileName = u"Contacts.vcf";
constexpr std::int32_t kSubjectNameLimit = 60;
// "_", ten digits and ".vcf" behind a contact's name.
constexpr std::size_t kIndexedNameExtraBytes = 1 + 10 + 4;

fs::path ContactDirectory(const FolderExportRun& run) {
  const fs::path output = ExportText::ToPath(run.settings.OutputFolderPath);
  if (!run.entourage) return run.folderDirectory(output);
  // One flat directory for the contacts of every folder.
  const fs::path directory = JoinName(output, u"Contacts");
  fs::create_directories(directory);
  return directory;
}

std::u16string IndexedName(std::u16string_view baseName, std::int32_t index) {
  return Utilities::FitComponent(baseName, kIndexedNameExtraBytes) + u"_" + Decimal(index) + u".vcf";
}

}  // namespace

std::unique_ptr<MIMEContactWriter> MakeContactWriter(const ExportSettings& settings, bool entourage) {
  const TargetContactFormat target = entourage ? kTargetContactFormatEntourage : kTargetContactFormatStandard;
  if (settings.WriteBEContacts) return std::make_unique<MIMEContactWriterBE>(target);
  return std::make_unique<MIMEContactWriter>(target, settings.ForceUnicodeInVCF);
}

ContactFolderExport::ContactFolderExport(FolderExportRun& run, MAPIFolder&, IProgressPresenter&)
    : _run(run), _uid(detail::kContactUidTemplate) {}

ContactFolderExport::~ContactFolderExport() = default;

bool ContactFolderExport::Open() {
  _directory = ContactDirectory(_run);
  // The host's fallback name stays one file name inside the directory.
  _fallbackName = Utilities::SanitizeFileName(_run.settings.CompromisedFileName,
                                              static_cast<std::int32_t>(Utilities::kMaxComponentBytes));
  _writer = MakeContactWriter(_run.settings, _run.entourage);
  // A package holds one file per contact, whatever the host asked for.
  if (_run.entourage) _run.settings.MergeContacts = false;
  _merge = _run.settings.MergeContacts;
  if (!_merge) return true;
  _run.openShared(_stream, JoinName(_directory, kMergedFileName), nullptr);
  // A merged file that did not open fails the folder, also an empty one, as MBOX and ICS do.
  return !_stream.fail();
}

void ContactFolderExport::OpenPackageItem() {
  // A number an earlier run's item holds is passed over: that item stays as it was.
  const std::uint32_t number =
      detail::FreePackageItemNumber(_directory, Utilities::kContactItemTemplate, _run.numbers.contactSuffix);
  _run.numbers.contactSuffix = number + 1;
  detail::StampContactUid(_uid, number);
  const std::u16string name = Utilities::EntourageItemName(Utilities::kContactItemTemplate, number);
  detail::OpenNewFile(_stream, JoinName(_directory, name));
  detail::WritePackagePart(detail::CompanionPath(_directory, name), Resources::PackagePart::kContactCompanion);
}

void ContactFolderExport::OpenNamedFile(const std::u16string& subject) {
  const std::int32_t index = _fileIndex++;
  const std::u16string name = Utilities::SanitizeFileName(subject, kSubjectNameLimit);
  detail::OpenNewFile(_stream, JoinName(_directory, IndexedName(name, index)));
  if (!_stream.fail()) return;
  _stream.close();
  _stream.clear();
  detail::OpenNewFile(_stream, JoinName(_directory, IndexedName(_fallbackName, index)));
}

std::u16string ContactFolderExport::ProgressMessage(const Message& item) const {
  return std::u16string(u"\r\n\t\t\t\tContact\r\nName : ").append(detail::SubjectText(item));
}

ItemOutcome ContactFolderExport::WriteItem(Message& item) {
  const std::u16string subject(detail::SubjectText(item));
  if (!_merge) {
    if (_run.entourage)
      OpenPackageItem();
    else
      OpenNamedFile(subject);
  }
  _run.writeReport(u"\r\nContact : Name : " + subject);
  const std::uint32_t photosBefore = _writer->PhotosLeftOut();
  _writer->WriteContact(_stream, item.GetIMessage(), _run.entourage ? _uid.c_str() : nullptr);
  _photosLost = _writer->PhotosLeftOut() - photosBefore;
  // A blank line between two cards, in the file's own encoding: single bytes between
  // UTF-16BE cards would read as one character U+0D0A and end the file for every reader.
  if (_merge) {
    if (_run.settings.WriteBEContacts)
      _stream.write("\0\r\0\n", 4);
    else
      _stream.write("\r\n", 2);
  }
  const bool written = detail::WroteCleanly(_stream);
  if (_merge) return written ? ItemOutcome::kWritten : ItemOutcome::kFailed;
  _stream.close();
  const bool closed = !_stream.fail();
  _stream.clear();
  return written && closed ? ItemOutcome::kWritten : ItemOutcome::kFailed;
}

std::uint32_t ContactFolderExport::NestedItemsLeftOut() const { return _writer ? _writer->PhotosLeftOut() : 0; }

// The card is written without the photo; the log names the contact as the report entry does.
void ContactFolderExport::TellPartsLost(ILogger& logger, const Message& item, const FolderExportRun& run) const {
  if (_photosLost == 0) return;
  const std::u16string what = _photosLost == 1 ? u"Converted without its photo, which could not be read"
                                               : u"Converted without " + Decimal(_photosLost) +
                                                     u" photos that could not be read";
  logger.WriteLog(what + u" : " + ExportText::LogName(detail::SubjectText(item)) + u"\r\n");
  run.writeReport(u"\r\n" + what + u".");
}

bool ContactFolderExport::Close() {
  if (!_merge) return true;
  _stream.close();
  return !_stream.fail();
}

void ContactFolderExport::LogDone(ILogger& logger, std::int32_t converted, std::int32_t) const {
  logger.WriteLog(u"Converted Items Count : " + Decimal(converted) + u"\r\nSaved in : " +
                  ExportText::PathText(fs::absolute(_directory)) + u"\r\n\r\n");
}

}  // namespace Morwick
