// What a folder's exporter takes from the run it is part of: the shared settings, the numbers
// that run on from folder to folder, and the run's directories, files, report, counting and
// cancelling, bound to the folder being exported.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "api/export_settings.h"
#include "export/run_files.h"

namespace Morwick {

struct RunNumbers {
  // The contact number of the package's item names, grown by one for every package contact.
  std::uint32_t contactSuffix = 0;
  // The event number of the calendar references, grown by one for every event written.
  std::uint32_t calendarSuffix = 0;
  // The run identifier of the calendar reference ids.
  std::uint32_t refUID = 0;
};

struct FolderExportRun {
  // The shared settings: an Entourage package turns MergeContacts and MergeCalendarEvents off
  // in them.
  ExportSettings& settings;
  RunNumbers& numbers;
  bool entourage = false;
  std::function<bool()> canceled = [] { return false; };
  // The folder's directory below a base directory: its recreated tree, or the base itself.
  std::function<std::filesystem::path(const std::filesystem::path& baseDirectory)> folderDirectory;
  // The folder's recreated tree below a base directory, whatever the host chose for the tree.
  std::function<std::filesystem::path(const std::filesystem::path& baseDirectory)> folderTree;
  // A report entry, written and flushed when there is a report.
  std::function<void(std::u16string_view text)> writeReport = [](std::u16string_view) {};
  // False when the run writes no report: its entries (and the dates in them) are not built.
  bool reporting = true;
  // Counts one written item for the run and the folder and updates the progress.
  std::function<void(std::int32_t& converted, std::int32_t folderTotal)> countItem =
      [](std::int32_t& converted, std::int32_t) { ++converted; };
  // Logged when the folder failed.
  std::u16string fileStreamFailMessage;
  // Items inside the folder's written items that are not in the files, told back to the run.
  std::uint32_t nestedItemsLost = 0;
  // Opens a file that items of this run share (a merged file, an MBOX file): appended to when
  // this run made it, else made new; the path opened.
  std::function<std::filesystem::path(std::ofstream& stream, const std::filesystem::path& path,
                                      const detail::RunFiles::TakenTest& alsoTaken)>
      openShared = [](std::ofstream& stream, const std::filesystem::path& path, const detail::RunFiles::TakenTest&) {
        stream.open(path, std::ios::binary | std::ios::out | std::ios::app | std::ios::ate);
        return path;
      };
};

}  // namespace Morwick
