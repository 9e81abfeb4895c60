// The Win32 picture language of GetDateFormatW and GetTimeFormatW ("ddd',' d MMM yyyy",
// "HH':'mm':'ss"), with English names.
#pragma once

#include <string>

#include "platform/win32/win32_types.h"

namespace Morwick::platform::picture {

enum class Kind { kDate, kTime };

// Letters of the other kind are copied as they stand, as Windows does. For time pictures the
// TIME_* flags drop elements together with the separator text before them.
std::u16string Format(std::u16string_view picture, const SYSTEMTIME& when, Kind kind, DWORD timeFlags);
// The same text in `out`, which is emptied first and keeps its room.
void Format(std::u16string_view picture, const SYSTEMTIME& when, Kind kind, DWORD timeFlags, std::u16string& out);

}  // namespace Morwick::platform::picture
