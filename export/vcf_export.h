// The contact folder exporter: vCard files, merged per folder or one per contact, in 8-bit or
// UTF-16BE text; in an Entourage package one file per contact in the shared "Contacts"
// directory, with its companion and a stamped UID.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "api/export_interfaces.h"
#include "api/export_settings.h"

namespace Morwick {

class MAPIFolder;
class MIMEContactWriter;

// What the exporter takes from the run it is part of.
struct ContactExportRun {
  // The shared settings: an Entourage package turns MergeContacts off in them.
  ExportSettings& settings;
  // The run-wide contact number of the package's item names, grown by one for every contact.
  std::uint32_t& contactSuffix;
  bool entourage;
  std::function<bool()> canceled;
  // The folder's directory below a base directory (its recreated tree, or the base itself).
  std::function<std::filesystem::path(const std::filesystem::path& baseDirectory)> folderDirectory;
  // A report entry, written and flushed when there is a report.
  std::function<void(std::u16string_view text)> writeReport;
  // Counts one written contact for the run and the folder and updates the progress.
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

// The writer the settings ask for: UTF-16BE cards, or 8-bit ones (UTF-8 when forced).
std::unique_ptr<MIMEContactWriter> MakeContactWriter(const ExportSettings& settings, bool entourage);

ExportResult ExportContactFolder(ContactExportRun& run, MAPIFolder& sourceFolder, IProgressPresenter& progressPresenter,
                                 ILogger& logger);

}  // namespace Morwick
