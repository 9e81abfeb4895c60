/*
 * Turns the packing chosen in the settings into a new export agent owned by the caller.
 */
#include "api/mail_export_agent_factory.h"

#include "export/ms_entourage_archive_export_agent.h"
#include "export/outlook_assets_export_agent.h"

namespace Morwick {

std::unique_ptr<IExportAgent> MailExportAgentFactory::GetMailExportAgent(ExportSettings& expSettingsRef) {
  if (!expSettingsRef.ExportPacking) return nullptr;
  switch (*expSettingsRef.ExportPacking) {
    case ExportPackingType::kSeparateAssets:
      return std::make_unique<OutlookAssetsExportAgent>(expSettingsRef);
    case ExportPackingType::kMSEntourageArchive:
      return std::make_unique<MSEntourageArchiveExportAgent>(expSettingsRef);
    // Combined assets have no agent here and end in null, as an unset packing does.
    case ExportPackingType::kCombinedAssets:
      break;
  }
  return nullptr;
}

}  // namespace Morwick
