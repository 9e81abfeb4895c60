// A file attached by reference: the store keeps only the path or address of the file, so the
// part says where it was, as a message/external-body part that a reader shows as a file kept
// elsewhere. The file itself is never read: the path comes from the store, which must not
// choose the files this program opens or fetches.
#pragma once

#include <ostream>
#include <string>

#include "platform/mapi/mapi_interfaces.h"

namespace Morwick::mime_detail {

// Writes the part's header and its inner header; false, with nothing written, when the
// attachment's properties cannot be read or hold no path. `web`: the path is the address of a
// file a web service keeps.
bool WriteReferencePart(std::ostream& out, IAttach* pAttach, bool web, const std::string& lineEnd);

}  // namespace Morwick::mime_detail
