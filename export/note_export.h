// The folder exporter of sticky notes: one UTF-8 text file each, named after the note's first
// line, in the folder's directory (in the package's "Notes" directory, in an Entourage package). A name
// already taken gets " (n)": no earlier file is ever overwritten. The note's colour names
// nothing: a file name is no place for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "export/folder_item_loop.h"

namespace Morwick {

class NoteFolderExport final : public FolderItemExport {
 public:
  NoteFolderExport(FolderExportRun& run, MAPIFolder& folder, IProgressPresenter& presenter);

  bool Open() override;
  std::u16string ProgressMessage(const Message& item) const override;
  ItemOutcome WriteItem(Message& item) override;
  bool Close() override { return true; }
  void LogDone(ILogger& logger, std::int32_t converted, std::int32_t unreadable) const override;

 private:
  FolderExportRun& _run;
  std::filesystem::path _directory;
};

}  // namespace Morwick
