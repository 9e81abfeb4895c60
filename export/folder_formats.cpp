/*
 * Turns a format value into an exporter and runs it. The value is the index into a constant table
 * of factory functions, the chosen one builds the exporter for this run and folder, and the shared
 * item loop then drives it. Compile-time checks keep table and enum in step.
 */
#include "export/folder_formats.h"

#include <array>
#include <memory>

#include "export/eml_export.h"
#include "export/folder_export_run.h"
#include "export/folder_item_loop.h"
#include "export/ical_item_export.h"
#include "export/ics_export.h"
#include "export/mbox_export.h"
#include "export/note_export.h"
#include "export/vcf_export.h"

namespace Morwick {

namespace {

using MakeFolderExport = std::unique_ptr<FolderItemExport> (*)(FolderExportRun& run, MAPIFolder& folder,
                                                                IProgressPresenter& presenter);

template <class Format>
std::unique_ptr<FolderItemExport> Make(FolderExportRun& run, MAPIFolder& folder, IProgressPresenter& presenter) {
  return std::make_unique<Format>(run, folder, presenter);
}

struct FolderFormatEntry {
  FolderFormat format;
  MakeFolderExport make;
};

constexpr std::array<FolderFormatEntry, static_cast<std::size_t>(FolderFormat::kCount)> kFolderFormats = {{
    {FolderFormat::kMbox, &Make<MboxFolderExport>},
    {FolderFormat::kEml, &Make<EmlFolderExport>},
    {FolderFormat::kContacts, &Make<ContactFolderExport>},
    {FolderFormat::kCalendar, &Make<CalendarFolderExport>},
    {FolderFormat::kTasks, &Make<TaskFolderExport>},
    {FolderFormat::kJournal, &Make<JournalFolderExport>},
    {FolderFormat::kNotes, &Make<NoteFolderExport>},
}};
static_assert(kFolderFormats.size() == static_cast<std::size_t>(FolderFormat::kCount));

// Entry i must hold format i, or a folder would be exported in the wrong format. With the last row
// left out, entry 6 would be zero-filled and read as kMbox, which is 0 and not 6, so the build
// stops.
constexpr bool InFormatOrder() {
  for (std::size_t i = 0; i < kFolderFormats.size(); ++i)
    if (kFolderFormats[i].format != static_cast<FolderFormat>(i)) return false;
  return true;
}
static_assert(InFormatOrder(), "kFolderFormats is indexed by FolderFormat");

}  // namespace

ExportResult ExportFolderAs(FolderFormat format, FolderExportRun& run, MAPIFolder& folder,
                            IProgressPresenter& presenter, ILogger& logger) {
  // A value outside the table, such as kCount, makes at() throw std::out_of_range. The exporter is
  // destroyed before this function returns, so the caller reads the run's counts after it is gone.
  const std::unique_ptr<FolderItemExport> exporter =
      kFolderFormats.at(static_cast<std::size_t>(format)).make(run, folder, presenter);
  return ExportFolderItems(*exporter, run, folder, presenter, logger);
}

}  // namespace Morwick
