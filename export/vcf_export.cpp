#include "export/vcf_export.h"

#include <fstream>
#include <memory>
#include <vector>

#include "export/file_names.h"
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

fs::path ContactDirectory(const ContactExportRun& run) {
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

// Opens the file of one contact; the stream is left failed when no name could be opened.
class ContactFiles {
 public:
  ContactFiles(ContactExportRun& run, fs::path directory)
      : _run(run),
        _directory(std::move(directory)),
        // The host's fallback name stays one file name inside the directory.
        _fallbackName(Utilities::SanitizeFileName(run.settings.CompromisedFileName,
                                                  static_cast<std::int32_t>(Utilities::kMaxComponentBytes))) {}

  // The package's item: its number goes into the name, the UID and the companion.
  void OpenPackageItem(std::ofstream& stream, std::u16string& uid) {
    // A number an earlier run's item holds is passed over: that item stays as it was.
    const std::uint32_t number = detail::FreePackageItemNumber(_directory, Utilities::kContactItemTemplate, _run.contactSuffix);
    _run.contactSuffix = number + 1;
    detail::StampContactUid(uid, number);
    const std::u16string name = Utilities::EntourageItemName(Utilities::kContactItemTemplate, number);
    detail::OpenNewFile(stream, JoinName(_directory, name));
    detail::WritePackagePart(detail::CompanionPath(_directory, name), Resources::PackagePart::kContactCompanion);
  }

  void OpenNamedFile(std::ofstream& stream, const std::u16string& subject) {
    const std::int32_t index = _fileIndex++;
    const std::u16string name = Utilities::SanitizeFileName(subject, kSubjectNameLimit);
    detail::OpenNewFile(stream, JoinName(_directory, IndexedName(name, index)));
    if (!stream.fail()) return;
    stream.close();
    stream.clear();
    detail::OpenNewFile(stream, JoinName(_directory, IndexedName(_fallbackName, index)));
  }

 private:
  ContactExportRun& _run;
  fs::path _directory;
  std::u16string _fallbackName;
  std::int32_t _fileIndex = 1;
};

}  // namespace

std::unique_ptr<MIMEContactWriter> MakeContactWriter(const ExportSettings& settings, bool entourage) {
  const TargetContactFormat target = entourage ? kTargetContactFormatEntourage : kTargetContactFormatStandard;
  if (settings.WriteBEContacts) return std::make_unique<MIMEContactWriterBE>(target);
  return std::make_unique<MIMEContactWriter>(target, settings.ForceUnicodeInVCF);
}

ExportResult ExportContactFolder(ContactExportRun& run, MAPIFolder& sourceFolder, IProgressPresenter& progressPresenter,
                                 ILogger& logger) {
  std::u16string uid = detail::kContactUidTemplate;
  const fs::path directory = ContactDirectory(run);
  sourceFolder.ConfigureColumns();
  const std::unique_ptr<MIMEContactWriter> writer = MakeContactWriter(run.settings, run.entourage);
  std::int32_t converted = 0;
  const std::int32_t folderTotal = sourceFolder.ContentCount;
  // A package holds one file per contact, whatever the host asked for.
  if (run.entourage) run.settings.MergeContacts = false;
  const bool merge = run.settings.MergeContacts;
  ContactFiles files(run, directory);

  std::ofstream stream;
  if (merge) run.openShared(stream, JoinName(directory, kMergedFileName));
  ExportResult result = run.canceled() ? ExportResult::Canceled : ExportResult::Completed;
  // A merged file that did not open fails the folder, also an empty one, as MBOX and ICS do.
  if (merge && stream.fail()) result = ExportResult::Failed;
  while (result == ExportResult::Completed) {
    std::vector<std::unique_ptr<Message>> batch = sourceFolder.QueryContent(100, 0);
    if (batch.empty()) break;
    for (std::unique_ptr<Message>& contact : batch) {
      if (result != ExportResult::Completed) {
        contact.reset();
        continue;
      }
      const std::u16string subject = detail::SubjectText(*contact);
      progressPresenter.SetProgressMessage(u"\r\n\t\t\t\tContact\r\nName : " + subject);
      progressPresenter.SetCurrentProgressLabel(detail::ItemProgressLabel(sourceFolder, converted));
      if (!merge) {
        if (run.entourage)
          files.OpenPackageItem(stream, uid);
        else
          files.OpenNamedFile(stream, subject);
      }
      run.writeReport(u"\r\nContact : Name : " + subject);
      writer->WriteContact(stream, contact->GetIMessage(), run.entourage ? uid.c_str() : nullptr);
      // A blank line between two cards, in the file's own encoding: single bytes between
      // UTF-16BE cards would read as one character U+0D0A and end the file for every reader.
      if (merge) {
        if (run.settings.WriteBEContacts)
          stream.write("\0\r\0\n", 4);
        else
          stream.write("\r\n", 2);
      }
      const bool written = detail::WroteCleanly(stream);
      if (!merge) stream.close();
      if (!written || stream.fail()) {
        result = ExportResult::Failed;
      } else {
        run.countItem(converted, folderTotal);
        if (run.canceled()) result = ExportResult::Canceled;
      }
      if (!merge) stream.clear();
      contact.reset();
    }
  }
  if (merge) stream.close();
  logger.WriteLog(u"Converted Items Count : " + Decimal(converted) + u"\r\nSaved in : " +
                  ExportText::PathText(fs::absolute(directory)) + u"\r\n\r\n");
  if (result == ExportResult::Failed) logger.WriteLog(run.fileStreamFailMessage);
  sourceFolder.ResetQuery();
  return result;
}

}  // namespace Morwick
