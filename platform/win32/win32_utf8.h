// UTF-16 text as UTF-8 for the platform's own edges (file paths, the host's console): the
// converter behind WideCharToMultiByte with CP_UTF8, so a lone surrogate becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace Morwick::platform {

std::string Utf8FromUtf16(std::u16string_view text);

}  // namespace Morwick::platform
