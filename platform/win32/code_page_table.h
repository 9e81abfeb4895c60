// The Windows code pages the platform converts, and the ICU converter behind each.
#pragma once

#include <span>

#include "platform/win32/win32_types.h"

namespace Morwick::platform::text {

struct CodePageEntry {
  UINT codePage;
  // ICU's converter name, or null where ICU has no converter for the code page.
  const char* icuName;
};

// The whole table, in ascending code-page order.
std::span<const CodePageEntry> AllCodePages();
// The entry of a code page, or null for a code page that is not in the table.
const CodePageEntry* FindCodePage(UINT codePage);
// CP_ACP and its kin mapped to the code page they stand for on this platform.
UINT ResolveCodePage(UINT codePage);
// The Unicode encodings: no default character can ever be needed there.
bool IsUnicodeCodePage(UINT codePage);
// Code pages whose converter takes no flags at all, as on Windows.
bool TakesNoFlags(UINT codePage);

}  // namespace Morwick::platform::text
