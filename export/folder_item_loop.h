// The walk every folder export shares: columns set once, items read in batches, the progress
// and the counts kept, the run's cancelling honoured, the folder stopped at the first item that
// could not be written, and the closing log lines. A format adds its files and its writing of
// one item as a FolderItemExport.
#pragma once

#include <cstdint>
#include <string>

#include "api/export_interfaces.h"

namespace Morwick {

class MAPIFolder;
class Message;
struct FolderExportRun;

enum class ItemOutcome {
  // Counted for the folder and the run; the run may be cancelled after it.
  kWritten,
  // The writer could not read it and nothing of it is in the files: it is told and counted
  // apart, and the folder goes on.
  kUnreadable,
  // A file could not be written: the folder stops.
  kFailed,
};

class FolderItemExport {
 public:
  virtual ~FolderItemExport() = default;

  // Makes the folder's directories and opens the files its items share; false when one did not
  // open, which fails the folder at once, also when it has no item.
  virtual bool Open() = 0;
  // Shown while the item is written.
  virtual std::u16string ProgressMessage(const Message& item) const = 0;
  // The same text for the walk to show: an exporter may keep its room from item to item.
  virtual const std::u16string& ShownProgressMessage(const Message& item);
  virtual ItemOutcome WriteItem(Message& item) = 0;
  // Tells that an item WriteItem could not read is not in the files: by default as a mail is
  // told, in the log and in the report entry already written for it.
  virtual void TellUnreadable(ILogger& logger, const Message& item, const FolderExportRun& run) const;
  // Tells what of an item WriteItem wrote could not be read and is not in the files (counted
  // in NestedItemsLeftOut): by default nothing is missing.
  virtual void TellPartsLost(ILogger&, const Message&, const FolderExportRun&) const {}
  // Closes the files the items shared; false when one did not close cleanly.
  virtual bool Close() = 0;
  // Items inside written items that are not in the files (embedded messages nested too deep,
  // attachments and recipient tables that could not be read): lost, as unread items are.
  virtual std::uint32_t NestedItemsLeftOut() const { return 0; }
  // The log lines that end the folder: what was written, and where.
  virtual void LogDone(ILogger& logger, std::int32_t converted, std::int32_t unreadable) const = 0;

 private:
  std::u16string _shown;
};

ExportResult ExportFolderItems(FolderItemExport& format, FolderExportRun& run, MAPIFolder& folder,
                               IProgressPresenter& presenter, ILogger& logger);

}  // namespace Morwick
