// Text arguments of MAPI calls: LPTSTR is 8-bit text in the system code page, or UTF-16 cast
// to LPTSTR when the call carries MAPI_UNICODE.
#pragma once

#include <string>

#include "platform/mapi/mapi_types.h"

namespace Morwick::platform {

std::string NarrowArgument(LPTSTR text, bool unicode);
std::u16string WideArgument(LPTSTR text, bool unicode);

}  // namespace Morwick::platform
