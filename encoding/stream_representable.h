// Whether a whole UTF-16 property stream has a form in a code page, asked before a writer names
// the charset of the text it is about to copy.
#pragma once

#include "platform/mapi/mapi_interfaces.h"
#include "platform/win32/win32_types.h"

namespace Morwick::encoding_detail {

// Reads the stream from its start; a null stream or one that cannot be positioned has nothing
// that would not fit.
bool StreamRepresentableIn(IStream* text, UINT codePage);

}  // namespace Morwick::encoding_detail
