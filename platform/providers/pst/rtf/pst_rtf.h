// Compressed RTF (PR_RTF_COMPRESSED) and what a message body is when only that was stored:
// the HTML the RTF encapsulates, or the RTF's plain text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/providers/pst/ndb/pst_bytes.h"

namespace Morwick::platform::pst {

// The RTF of a PR_RTF_COMPRESSED value, compressed ("LZFu") or stored ("MELA"); nullopt when
// the value is damaged (a bad header, checksum or reference).
// `limit` stops the expansion early, for a look at the RTF's header.
std::optional<std::string> DecompressRtf(ByteSpan value, std::size_t limit = SIZE_MAX);

// True when the RTF carries HTML (\fromhtml1).
bool RtfEncapsulatesHtml(const std::string& rtf);

// The encapsulated HTML, as 8-bit text in the RTF's code page (\ansicpg, else 1252).
std::string HtmlFromRtf(const std::string& rtf);

// The RTF's text: hidden destinations left out, paragraphs as CR LF.
std::u16string TextFromRtf(const std::string& rtf);

// The code page of the RTF's 8-bit text (\ansicpg), 1252 when not given.
unsigned RtfCodePage(const std::string& rtf);

}  // namespace Morwick::platform::pst
