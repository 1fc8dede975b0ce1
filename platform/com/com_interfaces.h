// COM's base interfaces in their C shape: an object begins with a pointer to
// its table of functions, each of which takes the object first. An
// interface's methods follow the slots of the interfaces it extends, so any
// interface pointer may be called as IUnknown. A table takes those first
// slots as its base (UnknownMethods, DispatchMethods) and adds its own.
#pragma once

#include "platform/com/com_base.h"
#include "platform/com/ole_automation.h"

struct ITypeInfo;
struct EXCEPINFO;

namespace kq {

// IUnknown's slots 0 to 2, with which every table begins; `Self` is the
// interface the table belongs to.
template <typename Self>
struct UnknownMethods {
  HRESULT (*QueryInterface)(Self* self, REFIID iid, void** object);
  ULONG (*AddRef)(Self* self);
  ULONG (*Release)(Self* self);
};

// IDispatch's slots 0 to 6, with which every automation interface's table
// begins. Written out rather than built on UnknownMethods so that it stays
// standard-layout: tables that hold it pin their slots with offsetof.
template <typename Self>
struct DispatchMethods {
  HRESULT (*QueryInterface)(Self* self, REFIID iid, void** object);
  ULONG (*AddRef)(Self* self);
  ULONG (*Release)(Self* self);
  HRESULT (*GetTypeInfoCount)(Self* self, UINT* count);
  HRESULT (*GetTypeInfo)(Self* self, UINT index, LCID locale, ITypeInfo** info);
  HRESULT (*GetIDsOfNames)(Self* self, REFIID reserved, LPOLESTR* names, UINT name_count,
                           LCID locale, DISPID* ids);
  HRESULT (*Invoke)(Self* self, DISPID member, REFIID reserved, LCID locale, WORD flags,
                    DISPPARAMS* arguments, VARIANT* result, EXCEPINFO* exception,
                    UINT* argument_error);
};

}  // namespace kq

struct IUnknown;
struct IUnknownVtbl : kq::UnknownMethods<IUnknown> {};
struct IUnknown {
  const IUnknownVtbl* lpVtbl;
};
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000,
                                     {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IClassFactory;
struct IClassFactoryVtbl : kq::UnknownMethods<IClassFactory> {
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
struct IRunnableObjectVtbl : kq::UnknownMethods<IRunnableObject> {
  HRESULT (*GetRunningClass)(IRunnableObject* self, LPCLSID clsid);
  HRESULT (*Run)(IRunnableObject* self, IBindCtx* bind_context);
  BOOL (*IsRunning)(IRunnableObject* self);
  HRESULT (*LockRunning)(IRunnableObject* self, BOOL lock, BOOL last_unlock_closes);
  HRESULT (*SetContainedObject)(IRunnableObject* self, BOOL contained);
};
struct IRunnableObject {
  const IRunnableObjectVtbl* lpVtbl;
};
inline constexpr IID IID_IRunnableObject = {0x00000126, 0x0000, 0x0000,
                                            {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IDispatch;
struct IDispatchVtbl : kq::DispatchMethods<IDispatch> {};
struct IDispatch {
  const IDispatchVtbl* lpVtbl;
};
inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000,
                                      {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
