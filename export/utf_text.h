// UTF-16 names and texts at the file-system and report edges, where everything is UTF-8.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace Morwick::ExportText {

// A lone surrogate becomes U+FFFD: a file name must stay valid UTF-8 on every file system.
std::filesystem::path ToPath(std::u16string_view text);
// Bytes of a name that are no UTF-8 become U+FFFD.
std::u16string PathText(const std::filesystem::path& path);

inline constexpr char16_t kPathSeparator = static_cast<char16_t>(std::filesystem::path::preferred_separator);

// `name` is appended after a separator even when it starts with one, where operator/ would
// take such a name for an absolute path and drop `directory`.
std::filesystem::path JoinName(const std::filesystem::path& directory, std::u16string_view name);

std::u16string Decimal(std::int64_t value);

}  // namespace Morwick::ExportText
