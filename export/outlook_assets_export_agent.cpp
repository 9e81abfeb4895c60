#include "export/outlook_assets_export_agent.h"

#include <stdexcept>

#include "export/export_texts.h"
#include "export/folder_hierarchy.h"
#include "export/utf_text.h"
#include "mapi/mapi_folder.h"

namespace Morwick {

namespace fs = std::filesystem;

OutlookAssetsExportAgent::OutlookAssetsExportAgent(ExportSettings& exportSettings)
    : _exportSettings(exportSettings), _fileStreamFailMessage(ExportTexts::kFileStreamFailMessage) {}

void OutlookAssetsExportAgent::Cancel() { _canceled.store(true); }

void OutlookAssetsExportAgent::Dispose() {}

void OutlookAssetsExportAgent::UpdateProgressPresenter(IProgressPresenter& progressPresenter,
                                                       std::int32_t currentFolderCount,
                                                       std::int32_t sourceContentCount) {
  if (progressPresenter.WantsItemText()) progressPresenter.SetOverAllItemsLabel(_itemsLabel.For(_numberOfItemsExported, _totalItemsToExport));
  progressPresenter.SetCurrentProgressValue(static_cast<double>(currentFolderCount) /
                                            static_cast<double>(sourceContentCount) * 100.0);
  progressPresenter.SetOverAllProgressValue(static_cast<double>(_numberOfItemsExported) /
                                            static_cast<double>(_totalItemsToExport) * 100.0);
}

bool OutlookAssetsExportAgent::IsEntourage() const {
  return _exportSettings.ExportPacking == ExportPackingType::kMSEntourageArchive;
}

fs::path OutlookAssetsExportAgent::FolderDirectory(const MAPIFolder& sourceFolder, const fs::path& baseDirectory) {
  if (_exportSettings.PreserveFolderHierarchy) return FolderTree(sourceFolder, baseDirectory);
  if (fs::is_directory(baseDirectory)) return baseDirectory;
  throw std::runtime_error("The output folder does not exist: " + baseDirectory.string());
}

fs::path OutlookAssetsExportAgent::FolderTree(const MAPIFolder& sourceFolder, const fs::path& baseDirectory) {
  auto created = Utilities::CreateFolderHierarchy(sourceFolder, baseDirectory, _storeTreePending, _lastStoreSuffix,
                                                  _pstTreePending, _lastPSTSuffix, &_shortenedDirectories);
  if (!created) throw std::runtime_error("The output folder does not exist: " + baseDirectory.string());
  _storeTreePending = false;
  _pstTreePending = false;
  return *created;
}

void OutlookAssetsExportAgent::WriteReport(std::u16string_view text) {
  if (_extendedLogWriter) _extendedLogWriter->Write(text);
}

void OutlookAssetsExportAgent::FlushReport() {
  if (_extendedLogWriter) _extendedLogWriter->Flush();
}

void OutlookAssetsExportAgent::CountItem(IProgressPresenter& progressPresenter, std::int32_t& converted,
                                         std::int32_t folderTotal) {
  ++_numberOfItemsExported;
  ++converted;
  UpdateProgressPresenter(progressPresenter, converted, folderTotal);
}

}  // namespace Morwick
