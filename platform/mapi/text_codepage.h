// 8-bit text of a Windows code page and UTF-16, through the platform's Win32 conversion. Used
// wherever MAPI itself converts: GetProps of a PT_UNICODE tag for a PT_STRING8 value, profile
// names, restriction values.
#pragma once

#include <string>

#include "platform/mapi/mapi_types.h"

namespace Morwick::platform {

// Bytes that do not decode become U+FFFD, as MultiByteToWideChar does; a code page the platform
// does not know is read as 1252, so that no text is lost entirely.
std::u16string DecodeCodePage(const std::string& bytes, ULONG codePage);
// False when the bytes are not valid text of the code page: nothing is then replaced.
bool DecodeCodePageStrict(const std::string& bytes, ULONG codePage, std::u16string& text);
// Characters the code page cannot hold become its default character ("?").
std::string EncodeCodePage(const std::u16string& text, ULONG codePage);

// The system code page (GetACP) in which profile names are kept.
ULONG SystemCodePage();

// Full case folding (German sharp s becomes "ss"), the form in which text is compared and
// matched without regard to case.
std::u16string FoldCase(const std::u16string& text);

// Case-insensitive equality of UTF-16 text by full case folding, as Windows compares names.
bool EqualsIgnoringCase(const std::u16string& a, const std::u16string& b);

}  // namespace Morwick::platform
