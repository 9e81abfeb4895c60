// The formats a folder is exported in, each one FolderItemExport class behind the shared loop.
#pragma once

#include <cstddef>

#include "api/export_interfaces.h"

namespace Morwick {

class MAPIFolder;
struct FolderExportRun;

enum class FolderFormat : std::size_t { kMbox, kEml, kContacts, kCalendar, kTasks, kJournal, kNotes, kCount };

ExportResult ExportFolderAs(FolderFormat format, FolderExportRun& run, MAPIFolder& folder,
                            IProgressPresenter& presenter, ILogger& logger);

}  // namespace Morwick
