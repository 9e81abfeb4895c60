// Whether a store file is Outlook's offline copy of a server mailbox (an OST) rather than a
// personal store (a PST). The two share one layout, but an OST is protected by the Windows
// profile, never by a store password, and keeps its mail below "Root - Mailbox".
#pragma once

#include <filesystem>

namespace Morwick::platform::pst {

// True when the header's client magic is the OST one; false for a PST and for a file that
// cannot be read that far.
bool IsOfflineStoreFile(const std::filesystem::path& path);

}  // namespace Morwick::platform::pst
