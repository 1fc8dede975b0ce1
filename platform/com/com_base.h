// COM's scalar types, result codes and GUIDs.
#pragma once

#include <cstdint>

#include "platform/core/windows_types.h"

using HRESULT = LONG;
using SCODE = LONG;
using LCID = DWORD;

// The sign bit alone decides, so S_FALSE (1) is a success; compare with S_OK where the two must be
// told apart.
constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }
constexpr bool FAILED(HRESULT result) { return result < 0; }

// A Windows error code as an HRESULT (facility 7); 0 stays S_OK.
constexpr HRESULT HRESULT_FROM_WIN32(DWORD error) {
  // Zero and values with the top bit set pass through, so an existing HRESULT is not wrapped
  // twice. Error 5 becomes 0x80070005, and only the low 16 bits of a positive code survive.
  return static_cast<LONG>(error) <= 0 ? static_cast<HRESULT>(error)
                                       : static_cast<HRESULT>((error & 0x0000FFFF) | 0x80070000);
}

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
// The failure literals exceed the largest signed 32-bit number, hence the casts, which make them
// negative as FAILED expects.
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFF);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
constexpr HRESULT DISP_E_PARAMNOTFOUND = static_cast<HRESULT>(0x80020004);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110);
constexpr HRESULT REGDB_E_READREGDB = static_cast<HRESULT>(0x80040150);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3);

// The fields fill 16 bytes without padding, in the layout Windows uses. Data4 holds the last two
// groups of the text form, byte by byte.
struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using LPCLSID = CLSID*;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

// Compares field by field so that it can also run in constant expressions, where memcmp cannot.
constexpr bool IsEqualGUID(REFGUID a, REFGUID b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}
constexpr bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
constexpr bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

// Being inline, each constant is one object shared by every source file that includes it.
inline constexpr GUID GUID_NULL = {};
inline constexpr IID IID_NULL = {};
