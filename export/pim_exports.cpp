/*
 * Exports one task, journal or note folder by lending the agent's settings, report, progress count
 * and shared files to the exporter chosen by the folder's default item type.
 */
#include <filesystem>

#include "export/ical_item_export.h"
#include "export/note_export.h"
#include "export/outlook_assets_export_agent.h"
#include "mapi/mapi_folder.h"

namespace Morwick {

namespace fs = std::filesystem;

ExportResult OutlookAssetsExportAgent::ExportPimFolder(MAPIFolder& sourceFolder, IProgressPresenter& progressPresenter,
                                                       ILogger& logger) {
  // Values follow the field order of PimExportRun. Several callbacks hold references to this
  // call's arguments, so no copy may outlive it. The last replaces a default that would append to
  // an earlier run's Tasks.ics; _runFiles makes "Tasks (1).ics" instead.
  PimExportRun run{_exportSettings,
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
  switch (sourceFolder.DefaultItemType()) {
    case ContainerClass::Task: return ExportTaskFolder(run, sourceFolder, progressPresenter, logger);
    case ContainerClass::Journal: return ExportJournalFolder(run, sourceFolder, progressPresenter, logger);
    // Every type but Task and Journal lands here, so a new kind needs its own case.
    default: return ExportNoteFolder(run, sourceFolder, progressPresenter, logger);
  }
}

}  // namespace Morwick
