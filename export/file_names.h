// Safe directory and file names from MAPI folder, store and item names, and the fixed-width
// item names of an Entourage package.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Morwick::Utilities {

// A text longer than maxLength keeps its first maxLength characters (one less when the cut
// would split a surrogate pair) followed by "..."; each character that Windows forbids in file
// names becomes "_".
std::u16string SanitizeFileName(std::u16string_view fileName, std::int32_t maxLength);
// The same into `out`, whose room a caller may keep from name to name.
void AssignSanitizedFileName(std::u16string& out, std::u16string_view fileName, std::int32_t maxLength);
// The same in place on a terminated buffer of at least maxLength + 4 characters.
void SanitizeFileName(char16_t* targetNameP, std::int32_t maxLength);

// Digits "0" to "9" become the letters "A" to "J", up to the terminator.
void SanitizeEntourageItemSuffix(char16_t* suffixP);

inline constexpr char16_t kContactItemTemplate[] = u"OUTLOOKEXPORTEDADR00000000";
inline constexpr char16_t kCalendarItemTemplate[] = u"OUTLOOKEXPORTEDCAL00000000";
inline constexpr std::size_t kItemTemplateLength = 26;
static_assert(std::size(kContactItemTemplate) == kItemTemplateLength + 1);
static_assert(std::size(kCalendarItemTemplate) == kItemTemplateLength + 1);

// The template with the letters of `number` over its last characters; number < 10,000,000.
std::u16string EntourageItemName(std::u16string_view itemTemplate, std::uint32_t number);

// Longest UTF-8 name a file system takes for one path component.
inline constexpr std::size_t kMaxComponentBytes = 255;

// A name that is to be one directory of the output: a name of dots only (".", "..") would
// climb out of the output folder and becomes underscores of its length; the name is cut on a
// character boundary so that with `reservedBytes` more (a suffix, an extension) it stays a
// valid component. An empty name becomes "_".
std::u16string DirectoryComponent(std::u16string_view name, std::size_t reservedBytes);
// The cut alone, for names that end in an extension.
std::u16string FitComponent(std::u16string_view name, std::size_t reservedBytes);
// The characters of `name` that FitComponent keeps.
std::size_t FittingLength(std::u16string_view name, std::size_t reservedBytes);

}  // namespace Morwick::Utilities
