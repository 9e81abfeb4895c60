// The values the host and the export agent exchange; hosts persist them, so they are fixed.
#pragma once

#include <cstdint>

namespace Morwick {

enum class ExportResult : std::int32_t {
  Completed = 0,
  Canceled = 1,
  Failed = 2,
  // Declared for hosts; no run ends with it.
  CompletedWithError = 3,
};

// Declared for hosts' item handlers; the agent reports no statuses.
enum class ExportStatus : std::int32_t {
  Pending = 0,
  Begin = 1,
  Complete = 2,
  Canceled = 3,
};

enum class MailFormatType : std::int32_t {
  kExportFormatEML = 0,
  kExportFormatMBOX = 1,
};

enum class ExportPackingType : std::int32_t {
  kMSEntourageArchive = 0,
  kSeparateAssets = 1,
  // Declared; no agent exports it.
  kCombinedAssets = 2,
};

// What an item inside a mail folder is written as when it is not written as a mail.
enum class ExportedItemKind : std::int32_t {
  kContact = 0,
  kEvent = 1,
};

}  // namespace Morwick
