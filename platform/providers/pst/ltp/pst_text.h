// Text of the store's objects: 8-bit values in their code page, the subject's prefix marker,
// and the code page an object's 8-bit values are written in.
#pragma once

#include <string>

#include "platform/mapi/mapi_types.h"
#include "platform/providers/pst/ltp/pst_property_context.h"

namespace Morwick::platform::pst {

std::u16string Widen(const std::string& bytes, ULONG codePage);

// A stored subject may begin with 0x01 and a count marking where its prefix ends; the marker
// is not part of the subject. The stored bytes of a PT_STRING8 or PT_UNICODE subject without it.
ByteSpan WithoutSubjectMarker(std::uint16_t type, ByteSpan subject);

// The code page of an object's 8-bit values: its PR_MESSAGE_CODEPAGE, else the store's
// (`storeCodePage`, 0 for none), else the ANSI code page of its locale, else 1252.
ULONG ChooseCodePage(const PropertyContext& pc, ULONG storeCodePage);
ULONG CodePageOfLocale(ULONG lcid);

}  // namespace Morwick::platform::pst
