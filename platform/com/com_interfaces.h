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

// A stream's description, as IStream::Stat fills it.
struct STATSTG {
  LPOLESTR pwcsName;
  DWORD type;
  ULARGE_INTEGER cbSize;
  FILETIME mtime;
  FILETIME ctime;
  FILETIME atime;
  DWORD grfMode;
  DWORD grfLocksSupported;
  CLSID clsid;
  DWORD grfStateBits;
  DWORD reserved;
};

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;
constexpr DWORD STATFLAG_DEFAULT = 0;
constexpr DWORD STATFLAG_NONAME = 1;
constexpr DWORD STGTY_STREAM = 2;
constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001);
constexpr HRESULT STG_E_SEEKERROR = static_cast<HRESULT>(0x80030019);

namespace kq {

// ISequentialStream's slots 3 and 4, which IStream's table begins with too.
template <typename Self>
struct SequentialStreamMethods : UnknownMethods<Self> {
  HRESULT (*Read)(Self* self, void* buffer, ULONG count, ULONG* read);
  HRESULT (*Write)(Self* self, const void* data, ULONG count, ULONG* written);
};

}  // namespace kq

struct ISequentialStream;
struct ISequentialStreamVtbl : kq::SequentialStreamMethods<ISequentialStream> {};
struct ISequentialStream {
  const ISequentialStreamVtbl* lpVtbl;
};
inline constexpr IID IID_ISequentialStream = {0x0C733A30, 0x2A1C, 0x11CE,
                                              {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};

struct IStream;
struct IStreamVtbl : kq::SequentialStreamMethods<IStream> {
  HRESULT (*Seek)(IStream* self, LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position);
  HRESULT (*SetSize)(IStream* self, ULARGE_INTEGER size);
  HRESULT (*CopyTo)(IStream* self, IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                    ULARGE_INTEGER* written);
  HRESULT (*Commit)(IStream* self, DWORD flags);
  HRESULT (*Revert)(IStream* self);
  HRESULT (*LockRegion)(IStream* self, ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type);
  HRESULT (*UnlockRegion)(IStream* self, ULARGE_INTEGER offset, ULARGE_INTEGER count,
                          DWORD type);
  HRESULT (*Stat)(IStream* self, STATSTG* description, DWORD flags);
  HRESULT (*Clone)(IStream* self, IStream** copy);
};
struct IStream {
  const IStreamVtbl* lpVtbl;
};
inline constexpr IID IID_IStream = {0x0000000C, 0x0000, 0x0000,
                                    {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
