// The mail folder exporter in MBOX files: one file per folder, or a read and an unread one, cut
// into parts at the host's size limit; the folder's contacts and events beside them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "export/folder_item_loop.h"
#include "export/item_output.h"
#include "writers/mime/mime_mail_writer.h"

namespace Morwick {

struct FolderExportRun;
class NonMailItems;

class MboxFolderExport final : public FolderItemExport {
 public:
  MboxFolderExport(FolderExportRun& run, MAPIFolder& folder, IProgressPresenter& presenter);
  ~MboxFolderExport() override;

  bool Open() override;
  std::u16string ProgressMessage(const Message& item) const override;
  const std::u16string& ShownProgressMessage(const Message& item) override;
  ItemOutcome WriteItem(Message& item) override;
  bool Close() override;
  std::uint32_t NestedItemsLeftOut() const override;
  void TellPartsLost(ILogger& logger, const Message& item, const FolderExportRun& run) const override;
  void LogDone(ILogger& logger, std::int32_t converted, std::int32_t unreadable) const override;

 private:
  // One MBOX file of the folder, with the number of times it has been split in this call and
  // the part being written. Messages go through `out`, in front of `stream`.
  struct MboxFile {
    std::filesystem::path path;
    std::filesystem::path current;
    std::ofstream stream;
    detail::ItemOutput out;
    std::int32_t splits = 0;
  };

  void Split(MboxFile& file);

  FolderExportRun& _run;
  MAPIFolder& _folder;
  IProgressPresenter& _presenter;
  std::filesystem::path _directory;
  MboxFile _read;
  MboxFile _unread;
  std::vector<std::pair<MboxFile*, std::u16string>> _files;
  MIMEMailWriter _writer{true, true};
  // What the mail written last is missing.
  MIMEMailWriter::PartsLost _lastLost;
  std::unique_ptr<NonMailItems> _otherItems;
  // Kept from message to message, as their room is.
  std::u16string _progress;
  std::u16string _reportEntry;
  std::int64_t _limit = 0;
  // The file a message could not be written into, to cut what it left of it off again.
  MboxFile* _failed = nullptr;
};

}  // namespace Morwick
