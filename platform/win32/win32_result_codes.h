// The COM result codes and their tests, with the published values; MAPI's codes extend them.
#pragma once

#include "platform/win32/win32_base_types.h"

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)
#define HR_CODE(v) static_cast<HRESULT>(v##u)

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_NOTIMPL HR_CODE(0x80004001)
#define E_NOINTERFACE HR_CODE(0x80004002)
#define E_POINTER HR_CODE(0x80004003)
#define E_FAIL HR_CODE(0x80004005)
#define E_UNEXPECTED HR_CODE(0x8000FFFF)
#define E_ACCESSDENIED HR_CODE(0x80070005)
#define E_OUTOFMEMORY HR_CODE(0x8007000E)
#define E_INVALIDARG HR_CODE(0x80070057)
