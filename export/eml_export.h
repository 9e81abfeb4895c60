// The mail folder exporter in EML files: one file per message, read and unread mail in one
// directory or two; the folder's contacts and events beside them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "export/eml_file_path.h"
#include "export/folder_item_loop.h"
#include "export/item_output.h"
#include "writers/mime/mime_mail_writer.h"

namespace Morwick {

struct FolderExportRun;
class NonMailItems;

class EmlFolderExport final : public FolderItemExport {
 public:
  EmlFolderExport(FolderExportRun& run, MAPIFolder& folder, IProgressPresenter& presenter);
  ~EmlFolderExport() override;

  bool Open() override;
  std::u16string ProgressMessage(const Message& item) const override;
  const std::u16string& ShownProgressMessage(const Message& item) override;
  ItemOutcome WriteItem(Message& item) override;
  bool Close() override;
  std::uint32_t NestedItemsLeftOut() const override;
  void TellPartsLost(ILogger& logger, const Message& item, const FolderExportRun& run) const override;
  void LogDone(ILogger& logger, std::int32_t converted, std::int32_t unreadable) const override;

 private:
  FolderExportRun& _run;
  MAPIFolder& _folder;
  IProgressPresenter& _presenter;
  std::filesystem::path _directory;
  std::filesystem::path _readDirectory;
  std::filesystem::path _unreadDirectory;
  detail::EmlFilePath _filePath;
  // One stream opens file after file: a stream made for each message costs more than the
  // message's name and opening.
  std::ofstream _stream;
  std::u16string _fallbackName;
  MIMEMailWriter _writer{false, false};
  // What the mail written last is missing.
  MIMEMailWriter::PartsLost _lastLost;
  // One buffer for every message file: each is written whole when it is closed.
  detail::ItemOutput _out;
  std::unique_ptr<NonMailItems> _otherItems;
  // Kept from message to message, as their room is.
  std::u16string _progress;
  std::u16string _reportEntry;
  std::int32_t _fileIndex = 1;
};

}  // namespace Morwick
