// The COM runtime of this platform: per-thread initialisation, class
// identifiers from ProgIDs (HKEY_CLASSES_ROOT) and from their text, and
// object creation from an in-process table of class factories. No server is
// ever started: a class is available only while a factory for it is
// registered in the table (kq::RegisterClassFactory), or through a built-in
// factory (the shell's link object, shell_link.h) that no registration
// hides.
#pragma once

#include "platform/com/com_base.h"
#include "platform/com/com_interfaces.h"
#include "platform/com/ole_automation.h"
#include "platform/core/windows_types.h"

// Class contexts.
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_ALL = 0x17;

// S_OK on the thread's first call, S_FALSE on later ones; each successful
// call (S_FALSE included) is balanced by one CoUninitialize. A failed call
// counts nothing and leaves the last error alone.
HRESULT CoInitialize(void* reserved);

// A call on a thread that is not initialised does nothing.
void CoUninitialize();

// OLE's initialisation counts with COM's, and fails with it.
HRESULT OleInitialize(void* reserved);
void OleUninitialize();

// The class named by the default value of HKEY_CLASSES_ROOT\<prog_id>\CLSID.
// CO_E_CLASSSTRING when the ProgID is not registered or its CLSID text is
// malformed (E_INVALIDARG for null arguments), REGDB_E_READREGDB when the
// registry cannot be read.
HRESULT CLSIDFromProgID(LPCOLESTR prog_id, LPCLSID clsid);

// Reads "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hexadecimal digits of
// either case, nothing before or after); CO_E_CLASSSTRING, with `*clsid` left
// alone, for anything else.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);

// Creates an object of the class through its registered factory, which
// serves every context of CLSCTX_ALL, and asks it for `iid`. E_INVALIDARG for
// a context without any of those, CO_E_NOTINITIALIZED when the calling thread
// has not called CoInitialize, REGDB_E_CLASSNOTREG ("class not registered")
// when no factory is registered or built in for the class; otherwise the factory's
// answer. `*object` is null after every failure.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid,
                         LPVOID* object);

// Puts the object into its running state: IRunnableObject::Run when the
// object offers that interface, otherwise nothing (S_OK).
HRESULT OleRun(IUnknown* object);

namespace kq {

// For tests: every CoInitialize in the process fails with `failure` until
// this is called again with S_OK.
void FailCoInitialize(HRESULT failure);

// Makes CoCreateInstance create the class through `factory`, for every
// thread of the process, until the returned cookie is revoked; the table
// holds a reference on the factory. A later registration of the same class
// hides an earlier one while it lasts. 0 (nothing registered) for a null
// factory.
DWORD RegisterClassFactory(REFCLSID clsid, IClassFactory* factory);

// Removes the registration and releases its factory; an unknown cookie is
// ignored.
void RevokeClassFactory(DWORD cookie);

}  // namespace kq
