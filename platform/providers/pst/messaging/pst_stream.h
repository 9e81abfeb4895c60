// IStream over a value: held bytes, or a subnode read a block at a time.
#pragma once

#include <optional>

#include "platform/mapi/unknown_impl.h"
#include "platform/providers/pst/ndb/pst_node.h"

namespace Morwick::platform::pst {

LPSTREAM NewBytesStream(ByteVector bytes);
// Over bytes that `owner` keeps; the stream holds a reference to it while it lasts.
LPSTREAM NewViewStream(ByteSpan bytes, IUnknown* owner);
LPSTREAM NewNodeStream(Node node);

}  // namespace Morwick::platform::pst
