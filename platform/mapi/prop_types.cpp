/*
 * Recognises text types by base type, ignoring the MV_FLAG and MV_INSTANCE bits.
 */
#include "platform/mapi/prop_types.h"

namespace Morwick::platform {
bool IsTextType(ULONG type) {
  const ULONG base = type & ~(MV_FLAG | MV_INSTANCE);
  return base == PT_STRING8 || base == PT_UNICODE;
}

}  // namespace Morwick::platform
