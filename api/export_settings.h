// The options of one export, filled by the host. The agent keeps a reference to the host's
// object, and in an Entourage package turns MergeContacts and MergeCalendarEvents off in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/export_enums.h"

namespace Morwick {

class IExportItem;

class ExportSettings {
 public:
  // Root of the output, without a trailing separator; empty means not set.
  std::u16string OutputFolderPath;
  std::optional<MailFormatType> MailFormat;
  std::optional<ExportPackingType> ExportPacking;
  // The selection in export order; the host owns the items. A null entry ends the selection.
  std::optional<std::vector<IExportItem*>> ExportItems;
  bool ReadUnreadSeparated = false;
  bool PreserveFolderHierarchy = false;
  bool MergeContacts = false;
  bool MergeCalendarEvents = false;
  bool WriteBEContacts = false;
  // Size limit of one MBOX file in MiB; 0 is no limit, negative values are refused.
  std::int32_t MaxMBOXSizeInMB = 0;
  bool ForceUnicodeInVCF = false;
  // Base name for an item whose subject does not make a file that can be opened.
  std::u16string CompromisedFileName;
  // Threads that read and write folders of one store side by side; 1 exports one folder after
  // another. The files, log, report and progress are those of a run on one thread either way.
  std::uint32_t FolderThreads = 1;
};

}  // namespace Morwick
