// GetDateFormatW and GetTimeFormatW: the picture, or the English (United States) short form,
// written by the Win32 size contract.
#include <algorithm>
#include <string>

#include "platform/win32/civil_calendar.h"
#include "platform/win32/time_picture.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_time.h"

namespace civil = Morwick::platform::civil;
namespace picture = Morwick::platform::picture;

namespace {

constexpr char16_t kShortDate[] = u"M/d/yyyy";
constexpr char16_t kLongDate[] = u"dddd, MMMM d, yyyy";
constexpr char16_t kTime[] = u"h:mm:ss tt";

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

bool BufferArgumentsValid(LPCWSTR out, int cch) { return cch >= 0 && (out != nullptr || cch == 0); }

// The text with its terminator, or only its size when cch is 0.
// The text of the last call of the thread: its room serves the next date of a run.
std::u16string& Formatted() {
  thread_local std::u16string text;
  return text;
}

int Deliver(const std::u16string& text, LPWSTR out, int cch) {
  const int needed = static_cast<int>(text.size()) + 1;
  if (cch == 0) return needed;
  if (cch < needed) return Fail(ERROR_INSUFFICIENT_BUFFER);
  std::copy(text.begin(), text.end(), out);
  out[text.size()] = u'\0';
  return needed;
}

SYSTEMTIME LocalNow() {
  SYSTEMTIME utc{};
  GetSystemTime(&utc);
  SYSTEMTIME local = utc;
  SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local);
  return local;
}

bool IsValidDate(const SYSTEMTIME& st) {
  return st.wYear >= 1601 && st.wYear <= civil::kMaxYear && st.wMonth >= 1 && st.wMonth <= 12 && st.wDay >= 1 &&
         st.wDay <= civil::DaysInMonth(st.wYear, st.wMonth);
}

bool IsValidTime(const SYSTEMTIME& st) {
  return st.wHour <= 23 && st.wMinute <= 59 && st.wSecond <= 59 && st.wMilliseconds <= 999;
}

}  // namespace

int GetDateFormatW(LCID, DWORD dwFlags, const SYSTEMTIME* lpDate, LPCWSTR lpFormat, LPWSTR lpDateStr, int cchDate) {
  if (!BufferArgumentsValid(lpDateStr, cchDate)) return Fail(ERROR_INVALID_PARAMETER);
  const DWORD flags = dwFlags & ~LOCALE_NOUSEROVERRIDE;
  // A picture excludes the form flags, and the two forms exclude each other.
  if ((lpFormat != nullptr && flags != 0) || (flags & ~(DATE_SHORTDATE | DATE_LONGDATE)) != 0 ||
      flags == (DATE_SHORTDATE | DATE_LONGDATE))
    return Fail(ERROR_INVALID_FLAGS);
  SYSTEMTIME when = lpDate != nullptr ? *lpDate : LocalNow();
  if (!IsValidDate(when)) return Fail(ERROR_INVALID_PARAMETER);
  // The day of the week is the date's own, whatever the caller left in the field.
  when.wDayOfWeek = static_cast<WORD>(civil::DayOfWeek(when.wYear, when.wMonth, when.wDay));
  const LPCWSTR pattern = lpFormat != nullptr ? lpFormat : (flags & DATE_LONGDATE) != 0 ? kLongDate : kShortDate;
  picture::Format(pattern, when, picture::Kind::kDate, 0, Formatted());
  return Deliver(Formatted(), lpDateStr, cchDate);
}

int GetTimeFormatW(LCID, DWORD dwFlags, const SYSTEMTIME* lpTime, LPCWSTR lpFormat, LPWSTR lpTimeStr, int cchTime) {
  if (!BufferArgumentsValid(lpTimeStr, cchTime)) return Fail(ERROR_INVALID_PARAMETER);
  const DWORD flags = dwFlags & ~LOCALE_NOUSEROVERRIDE;
  if ((flags & ~(TIME_NOMINUTESORSECONDS | TIME_NOSECONDS | TIME_NOTIMEMARKER | TIME_FORCE24HOURFORMAT)) != 0)
    return Fail(ERROR_INVALID_FLAGS);
  const SYSTEMTIME when = lpTime != nullptr ? *lpTime : LocalNow();
  if (!IsValidTime(when)) return Fail(ERROR_INVALID_PARAMETER);
  const LPCWSTR pattern = lpFormat != nullptr ? lpFormat : kTime;
  picture::Format(pattern, when, picture::Kind::kTime, flags, Formatted());
  return Deliver(Formatted(), lpTimeStr, cchTime);
}
