// The calendar folder exporter: iCalendar files, merged per folder or one per event, and
// beside them every event as a mail (the calendar references), in an MBOX file or EML files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "api/export_interfaces.h"
#include "api/export_settings.h"

namespace Morwick {

class MAPIFolder;

// What the exporter takes from the run it is part of.
struct CalendarExportRun {
  // The shared settings: an Entourage package turns MergeCalendarEvents off in them.
  ExportSettings& settings;
  // The run-wide event number, grown by one for every event written.
  std::uint32_t& calendarSuffix;
  // The run identifier of the reference ids.
  std::uint32_t refUID;
  bool entourage;
  std::function<bool()> canceled;
  // The folder's directory below a base directory (its recreated tree, or the base itself).
  std::function<std::filesystem::path(const std::filesystem::path& baseDirectory)> folderDirectory;
  // A report entry, written and flushed when there is a report.
  std::function<void(std::u16string_view text)> writeReport;
  // Counts one written event for the run and the folder and updates the progress.
  std::function<void(std::int32_t& converted, std::int32_t folderTotal)> countItem;
  std::u16string fileStreamFailMessage;
  // Opens a file that items of this run share (a merged file, an MBOX file of references):
  // appended to when this run made it, else made new; the path opened.
  std::function<std::filesystem::path(std::ofstream& stream, const std::filesystem::path& path)> openShared =
      [](std::ofstream& stream, const std::filesystem::path& path) {
        stream.open(path, std::ios::binary | std::ios::out | std::ios::app | std::ios::ate);
        return path;
      };
};

ExportResult ExportCalendarFolder(CalendarExportRun& run, MAPIFolder& sourceFolder,
                                  IProgressPresenter& progressPresenter, ILogger& logger);

}  // namespace Morwick
