// Automation's data: BSTR strings, VARIANT values and the argument block of
// IDispatch::Invoke.
//
// A BSTR points at UTF-16 text that is preceded by its length in bytes (32
// bits) and followed by a NUL; the length, not the NUL, ends it, so a BSTR
// may hold NULs. A null BSTR is the empty string.
#pragma once

#include "platform/com/com_base.h"

struct IUnknown;
struct IDispatch;

using OLECHAR = WCHAR;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using BSTR = OLECHAR*;

using VARTYPE = USHORT;
using VARIANT_BOOL = SHORT;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

// The value types kept here.
constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_I2 = 2;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_DISPATCH = 9;
constexpr VARTYPE VT_ERROR = 10;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_UNKNOWN = 13;

// A VARIANT owns its BSTR and holds one reference on its interface.
struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;             // VT_I4
    SHORT iVal;            // VT_I2
    VARIANT_BOOL boolVal;  // VT_BOOL
    SCODE scode;           // VT_ERROR
    BSTR bstrVal;          // VT_BSTR
    IUnknown* punkVal;     // VT_UNKNOWN
    IDispatch* pdispVal;   // VT_DISPATCH
  };
};
using VARIANTARG = VARIANT;
using LPVARIANT = VARIANT*;

// Arguments of IDispatch::Invoke, the last argument first in `rgvarg`.
using DISPID = LONG;
constexpr DISPID DISPID_PROPERTYPUT = -3;

struct DISPPARAMS {
  VARIANTARG* rgvarg;
  DISPID* rgdispidNamedArgs;
  UINT cArgs;
  UINT cNamedArgs;
};

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;

// A copy of `text` up to its NUL; null for null text or when memory runs out.
BSTR SysAllocString(const OLECHAR* text);

// A string of `length` characters, copied from `text` (NULs included) or,
// for null `text`, all NUL. Null when memory runs out.
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);

// Characters in the string, NULs included; 0 for null.
UINT SysStringLen(BSTR text);

// Null is accepted.
void SysFreeString(BSTR text);

// Makes the variant VT_EMPTY without looking at what it held.
void VariantInit(VARIANTARG* variant);

// Frees what the variant owns and makes it VT_EMPTY. DISP_E_BADVARTYPE,
// with the variant left alone, for a type not kept here.
HRESULT VariantClear(VARIANTARG* variant);

// Clears `destination`, then copies `source` into it: a BSTR is duplicated,
// an interface gains a reference. E_OUTOFMEMORY leaves it VT_EMPTY.
HRESULT VariantCopy(VARIANTARG* destination, const VARIANTARG* source);
