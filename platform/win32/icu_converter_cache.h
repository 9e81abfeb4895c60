// ICU converters are costly to open and not thread-safe, and callers convert line by line:
// each thread keeps its own converters, opened once per code page.
#pragma once

#include <unicode/ucnv.h>

namespace Morwick::platform::text {

// The calling thread's converter for an ICU name, reset to its initial state; null when ICU
// cannot open it. It stays owned by the cache.
UConverter* ThreadConverter(const char* icuName);

}  // namespace Morwick::platform::text
