// The base types of the Win32 API that the platform is built on, laid out as published; MAPI's
// own types build on these as the real MAPI headers build on windows.h.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using LPBYTE = BYTE*;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using LPULONG = ULONG*;
using BOOL = int;
using HRESULT = std::int32_t;
using SCODE = std::int32_t;
using ULONG_PTR = std::uint64_t;
using LPVOID = void*;
using WCHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPSTR = char*;
using LPCSTR = const char*;
// The library is built as a narrow-character program and passes UTF-16 text cast to LPTSTR
// together with MAPI_UNICODE, as Windows callers do.
using TCHAR = char;
using LPTSTR = TCHAR*;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using LPGUID = GUID*;
using LPCIID = const IID*;
using REFIID = const IID&;

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  std::int64_t QuadPart;
};
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  std::uint64_t QuadPart;
};
