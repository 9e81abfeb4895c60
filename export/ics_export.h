// The calendar folder exporter: iCalendar files, merged per folder or one per event, and
// beside them every event as a mail (the calendar references), in an MBOX file or EML files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "export/folder_item_loop.h"

namespace Morwick {

struct FolderExportRun;
class MIMECalendarWriter;

class CalendarFolderExport final : public FolderItemExport {
 public:
  CalendarFolderExport(FolderExportRun& run, MAPIFolder& folder, IProgressPresenter& presenter);
  ~CalendarFolderExport() override;

  bool Open() override;
  std::u16string ProgressMessage(const Message& item) const override;
  ItemOutcome WriteItem(Message& item) override;
  bool Close() override;
  std::uint32_t NestedItemsLeftOut() const override;
  void TellPartsLost(ILogger& logger, const Message& item, const FolderExportRun& run) const override;
  void LogDone(ILogger& logger, std::int32_t converted, std::int32_t unreadable) const override;

  // Where one folder's events and references go, and how the events' notes name the latter.
  struct Layout {
    std::filesystem::path eventDirectory;
    std::filesystem::path referenceDirectory;
    std::u16string referenceLocation;
    bool merged = false;
    bool mboxReferences = false;
  };

 private:
  void OpenFolderFiles();
  void OpenEventFile(const std::u16string& subjectName);
  bool CloseItemFiles();

  FolderExportRun& _run;
  MAPIFolder& _folder;
  std::u16string _folderName;
  Layout _layout;
  std::unique_ptr<MIMECalendarWriter> _writer;
  // What of the event written last could not be read.
  std::uint32_t _partsLost = 0;
  std::ofstream _eventStream;
  std::ofstream _referenceStream;
  std::vector<std::string> _writtenZones;
};

}  // namespace Morwick
