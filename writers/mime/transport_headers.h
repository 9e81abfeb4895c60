// The header text a received message was stored with, copied without the headers that
// describe the original body: the writer puts its own MIME structure after it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Morwick::mime_detail {

inline constexpr std::string_view kMimeVersionNote = " (Converted by Brackwater Pro MIME Engine V 1.5)";

// The stored header block with every kept line ending in `lineEnd`: "Content-" headers go with
// their continuation lines, the "MIME-Version" line gets the converter's note (and is added
// when missing), message ids are made valid, and mbox envelope lines ("From " and no field
// name) are left out. The block ends at its first empty line or at a boundary line (no field
// name, first byte '-').
//
// None when the text is no header block a reader could take: any other line without a field
// name, control bytes, 8-bit bytes of an unknown charset, or no From or Date field. The
// message's properties then give the headers.
std::optional<std::string> FilterTransportHeaders(std::string_view text, std::string_view lineEnd);

}  // namespace Morwick::mime_detail
