// What the task, journal and note folder exporters take from the run they are part of.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "api/export_settings.h"

namespace Morwick {

struct PimExportRun {
  const ExportSettings& settings;
  bool entourage;
  std::function<bool()> canceled;
  // The folder's directory below a base directory (its recreated tree, or the base itself).
  std::function<std::filesystem::path(const std::filesystem::path& baseDirectory)> folderDirectory;
  // A report entry, written and flushed when there is a report.
  std::function<void(std::u16string_view text)> writeReport;
  // Counts one written item for the run and the folder and updates the progress.
  std::function<void(std::int32_t& converted, std::int32_t folderTotal)> countItem;
  std::u16string fileStreamFailMessage;
  // Opens a file that items of this run share: appended to when this run made it, else made
  // new; the path opened.
  std::function<std::filesystem::path(std::ofstream& stream, const std::filesystem::path& path)> openShared =
      [](std::ofstream& stream, const std::filesystem::path& path) {
        stream.open(path, std::ios::binary | std::ios::out | std::ios::app | std::ios::ate);
        return path;
      };
};

}  // namespace Morwick
