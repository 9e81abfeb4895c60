// The contact folder exporter: vCard files, merged per folder or one per contact, in 8-bit or
// UTF-16BE text; in an Entourage package one file per contact in the shared "Contacts"
// directory, with its companion and a stamped UID.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "api/export_settings.h"
#include "export/folder_item_loop.h"

namespace Morwick {

struct FolderExportRun;
class MIMEContactWriter;

// The writer the settings ask for: UTF-16BE cards, or 8-bit ones (UTF-8 when forced).
std::unique_ptr<MIMEContactWriter> MakeContactWriter(const ExportSettings& settings, bool entourage);

class ContactFolderExport final : public FolderItemExport {
 public:
  ContactFolderExport(FolderExportRun& run, MAPIFolder& folder, IProgressPresenter& presenter);
  ~ContactFolderExport() override;

  bool Open() override;
  std::u16string ProgressMessage(const Message& item) const override;
  ItemOutcome WriteItem(Message& item) override;
  bool Close() override;
  void LogDone(ILogger& logger, std::int32_t converted, std::int32_t unreadable) const override;
  std::uint32_t NestedItemsLeftOut() const override;
  void TellPartsLost(ILogger& logger, const Message& item, const FolderExportRun& run) const override;

 private:
  // The package's item: its number goes into the name, the UID and the companion.
  void OpenPackageItem();
  void OpenNamedFile(const std::u16string& subject);

  FolderExportRun& _run;
  std::filesystem::path _directory;
  std::u16string _fallbackName;
  std::u16string _uid;
  std::unique_ptr<MIMEContactWriter> _writer;
  std::ofstream _stream;
  bool _merge = false;
  std::int32_t _fileIndex = 1;
  // Photos of the card written last that could not be read.
  std::uint32_t _photosLost = 0;
};

}  // namespace Morwick
