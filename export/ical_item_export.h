// The folder exporters of tasks and journal entries: iCalendar files, merged per folder or one
// per item as the events' setting chooses. What tells the two kinds apart is an IcalItemKind;
// everything else they share.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "export/folder_item_loop.h"
#include "platform/mapi/mapi.h"

namespace Morwick {

// What tells one kind of iCalendar item from another.
struct IcalItemKind {
  // The merged file of a folder, and the package's directory of the kind.
  std::u16string mergedFileName;
  std::u16string itemDirectory;
  // The first line of the progress message, by which a host counts the item's kind.
  std::u16string progressTitle;
  // 0 once written, -1 when the item's values could not be read.
  std::function<std::int32_t(std::ostream& out, IMessage* message)> write;
};

class IcalItemFolderExport : public FolderItemExport {
 public:
  bool Open() override;
  std::u16string ProgressMessage(const Message& item) const override;
  ItemOutcome WriteItem(Message& item) override;
  bool Close() override;
  void LogDone(ILogger& logger, std::int32_t converted, std::int32_t unreadable) const override;
  // A task or an entry has no sender: the log names it by its subject alone, and the report
  // keeps the entry it already has.
  void TellUnreadable(ILogger& logger, const Message& item, const FolderExportRun& run) const override;

 protected:
  IcalItemFolderExport(FolderExportRun& run, IcalItemKind kind);

 private:
  bool OpenItemFile(const std::u16string& subject);

  FolderExportRun& _run;
  IcalItemKind _kind;
  std::filesystem::path _directory;
  bool _merged = false;
  std::ofstream _stream;
  std::filesystem::path _itemFile;
};

class TaskFolderExport final : public IcalItemFolderExport {
 public:
  TaskFolderExport(FolderExportRun& run, MAPIFolder& folder, IProgressPresenter& presenter);
};

class JournalFolderExport final : public IcalItemFolderExport {
 public:
  JournalFolderExport(FolderExportRun& run, MAPIFolder& folder, IProgressPresenter& presenter);
};

}  // namespace Morwick
