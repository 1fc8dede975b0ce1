// COM's base interfaces in their C shape: an object begins with a pointer to
// its table of functions, each of which takes the object first. An
// interface's methods follow the slots of the interfaces it extends, so any
// interface pointer may be called as IUnknown.
#pragma once

#include "platform/com_base.h"
#include "platform/ole_automation.h"

struct IUnknown;
// A call finds its function by the slot's position, so moving or inserting a slot would send
// callers to the wrong function.
struct IUnknownVtbl {
  // On success the caller owns one reference to the returned interface and must Release it.
  HRESULT (*QueryInterface)(IUnknown* self, REFIID iid, void** object);
  ULONG (*AddRef)(IUnknown* self);
  // Returns the count left; after giving up its reference a caller must not use the pointer again,
  // as the object may be gone.
  ULONG (*Release)(IUnknown* self);
};
struct IUnknown {
  // Points to const, so many objects can share one table.
  const IUnknownVtbl* lpVtbl;
};
// The IIDs here differ only in their first 32 bits: 0 for this one, 1 for IClassFactory, 0x126 for
// IRunnableObject and 0x20400 for IDispatch.
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000,
                                     {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IClassFactory;
struct IClassFactoryVtbl {
  HRESULT (*QueryInterface)(IClassFactory* self, REFIID iid, void** object);
  ULONG (*AddRef)(IClassFactory* self);
  ULONG (*Release)(IClassFactory* self);
  // A non-null outer asks for aggregation, where the new object becomes part of outer; a class
  // that cannot do this answers CLASS_E_NOAGGREGATION, as the shell link does.
  HRESULT (*CreateInstance)(IClassFactory* self, IUnknown* outer, REFIID iid, void** object);
  HRESULT (*LockServer)(IClassFactory* self, BOOL lock);
};
struct IClassFactory {
  const IClassFactoryVtbl* lpVtbl;
};
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000,
                                          {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IBindCtx;
struct IRunnableObject;
struct IRunnableObjectVtbl {
  HRESULT (*QueryInterface)(IRunnableObject* self, REFIID iid, void** object);
  ULONG (*AddRef)(IRunnableObject* self);
  ULONG (*Release)(IRunnableObject* self);
  HRESULT (*GetRunningClass)(IRunnableObject* self, LPCLSID clsid);
  HRESULT (*Run)(IRunnableObject* self, IBindCtx* bind_context);
  // A BOOL, not an HRESULT: nonzero means yes, whereas S_OK is 0, so SUCCEEDED is the wrong test
  // for it.
  BOOL (*IsRunning)(IRunnableObject* self);
  HRESULT (*LockRunning)(IRunnableObject* self, BOOL lock, BOOL last_unlock_closes);
  HRESULT (*SetContainedObject)(IRunnableObject* self, BOOL contained);
};
struct IRunnableObject {
  const IRunnableObjectVtbl* lpVtbl;
};
inline constexpr IID IID_IRunnableObject = {0x00000126, 0x0000, 0x0000,
                                            {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct ITypeInfo;
struct EXCEPINFO;
struct IDispatch;
struct IDispatchVtbl {
  HRESULT (*QueryInterface)(IDispatch* self, REFIID iid, void** object);
  ULONG (*AddRef)(IDispatch* self);
  ULONG (*Release)(IDispatch* self);
  HRESULT (*GetTypeInfoCount)(IDispatch* self, UINT* count);
  HRESULT (*GetTypeInfo)(IDispatch* self, UINT index, LCID locale, ITypeInfo** info);
  HRESULT (*GetIDsOfNames)(IDispatch* self, REFIID reserved, LPOLESTR* names, UINT name_count,
                           LCID locale, DISPID* ids);
  // A call with the arguments (1, 2) arrives with cArgs 2, rgvarg[0] holding 2 and rgvarg[1]
  // holding 1.
  HRESULT (*Invoke)(IDispatch* self, DISPID member, REFIID reserved, LCID locale, WORD flags,
                    DISPPARAMS* arguments, VARIANT* result, EXCEPINFO* exception,
                    UINT* argument_error);
};
struct IDispatch {
  const IDispatchVtbl* lpVtbl;
};
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000,
                                      {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
