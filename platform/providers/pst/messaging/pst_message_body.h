// The bodies of a message stored with only its compressed RTF.
#pragma once

#include "platform/providers/pst/ltp/pst_prop_loader.h"

namespace Morwick::platform::pst {

// Adds PR_BODY_W (the RTF's text) and, for RTF that encapsulates HTML, PR_HTML, where the
// message has no body of that kind of its own. A damaged RTF adds nothing.
void DeriveBodies(const PropertyContext& pc, LoadedProps& props);
// The same from the PR_RTF_COMPRESSED value itself.
void DeriveBodiesFromRtf(ByteSpan compressedRtf, LoadedProps& props);

}  // namespace Morwick::platform::pst
