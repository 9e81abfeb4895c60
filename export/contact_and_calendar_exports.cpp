#include <filesystem>

#include "export/ics_export.h"
#include "export/outlook_assets_export_agent.h"
#include "export/vcf_export.h"

namespace Morwick {

namespace fs = std::filesystem;

ExportResult OutlookAssetsExportAgent::ExportFolderToVCF(MAPIFolder& sourceFolder, IProgressPresenter& progressPresenter,
                                                         ILogger& logger, [[maybe_unused]] bool newStore,
                                                         [[maybe_unused]] bool newPST) {
  ContactExportRun run{_exportSettings,
                       _contactSuffix,
                       IsEntourage(),
                       [this] { return Canceled(); },
                       [&](const fs::path& base) { return FolderDirectory(sourceFolder, base); },
                       [this](std::u16string_view text) {
                         WriteReport(text);
                         FlushReport();
                       },
                       [&](std::int32_t& converted, std::int32_t folderTotal) {
                         CountItem(progressPresenter, converted, folderTotal);
                       },
                       _fileStreamFailMessage,
                       [this](std::ofstream& stream, const fs::path& path) { return _runFiles.OpenShared(stream, path); }};
  return ExportContactFolder(run, sourceFolder, progressPresenter, logger);
}

ExportResult OutlookAssetsExportAgent::ExportFolderToICS(MAPIFolder& sourceFolder, IProgressPresenter& progressPresenter,
                                                         ILogger& logger, [[maybe_unused]] bool newStore,
                                                         [[maybe_unused]] bool newPST) {
  // The package's calendar references keep the folder tree under "Mail" whatever the host
  // chose for the tree, so that Entourage files them under their calendar's path.
  const auto folderDirectory = [&](const fs::path& base) {
    return IsEntourage() ? FolderTree(sourceFolder, base) : FolderDirectory(sourceFolder, base);
  };
  CalendarExportRun run{_exportSettings,
                        _calendarSuffix,
                        _refUID,
                        IsEntourage(),
                        [this] { return Canceled(); },
                        folderDirectory,
                        [this](std::u16string_view text) {
                          WriteReport(text);
                          FlushReport();
                        },
                        [&](std::int32_t& converted, std::int32_t folderTotal) {
                          CountItem(progressPresenter, converted, folderTotal);
                        },
                        _fileStreamFailMessage,
                        [this](std::ofstream& stream, const fs::path& path) { return _runFiles.OpenShared(stream, path); }};
  return ExportCalendarFolder(run, sourceFolder, progressPresenter, logger);
}

}  // namespace Morwick
