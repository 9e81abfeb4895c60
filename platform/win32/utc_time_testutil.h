// The times tests give their items and their clock: UTC calendar fields as a SYSTEMTIME or a
// FILETIME.
#pragma once

#include "platform/win32/win32_time.h"

namespace Morwick::platform::testing {

inline SYSTEMTIME SystemTimeOf(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  return st;
}

inline FILETIME FileTimeOf(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  const SYSTEMTIME st = SystemTimeOf(year, month, day, hour, minute, second);
  FILETIME ft{};
  SystemTimeToFileTime(&st, &ft);
  return ft;
}

}  // namespace Morwick::platform::testing
