// OLE start-up, counted per thread as COM counts it: the first call on a thread starts OLE
// there, later ones only add to the count and answer S_FALSE.
#include "platform/win32/win32_ole.h"

#include <cstdlib>

#include "platform/win32/win32_result_codes.h"

namespace {
thread_local unsigned tOleStarts = 0;
}

HRESULT OleInitialize(LPVOID pvReserved) {
  if (pvReserved != nullptr) return E_INVALIDARG;
  return tOleStarts++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize() {
  if (tOleStarts > 0) --tOleStarts;
}

// The platform's task allocator is the C heap: what it hands out (item lists) comes from malloc.
void CoTaskMemFree(LPVOID pv) { std::free(pv); }
