// The shell's link object (CLSID_ShellLink), which a built-in factory
// creates unless a registration hides it: IShellLinkA and IPersistFile in
// Windows' slot order. SetPath (at most 259 characters, else E_INVALIDARG),
// SetDescription and Save work; every other slot answers E_NOTIMPL.
//
// Save writes the link in one step as our own text, UTF-8, to the file the
// wide path names (HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND) when its folder
// is missing):
//
//   [Shell link]
//   Target=C:\Program Files\Maker\uninstall.exe
//   Description=Maker Uninstall
#pragma once

#include "platform/com/com_base.h"
#include "platform/com/com_interfaces.h"
#include "platform/com/ole_automation.h"

struct WIN32_FIND_DATAA;
struct HWND__;
using HWND = HWND__*;
struct ITEMIDLIST;

inline constexpr CLSID CLSID_ShellLink = {
    0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IShellLinkA;
struct IShellLinkAVtbl : kq::UnknownMethods<IShellLinkA> {
  HRESULT (*GetPath)(IShellLinkA* self, LPSTR file, int size, WIN32_FIND_DATAA* data, DWORD flags);
  HRESULT (*GetIDList)(IShellLinkA* self, ITEMIDLIST** list);
  HRESULT (*SetIDList)(IShellLinkA* self, const ITEMIDLIST* list);
  HRESULT (*GetDescription)(IShellLinkA* self, LPSTR name, int size);
  HRESULT (*SetDescription)(IShellLinkA* self, LPCSTR name);
  HRESULT (*GetWorkingDirectory)(IShellLinkA* self, LPSTR directory, int size);
  HRESULT (*SetWorkingDirectory)(IShellLinkA* self, LPCSTR directory);
  HRESULT (*GetArguments)(IShellLinkA* self, LPSTR arguments, int size);
  HRESULT (*SetArguments)(IShellLinkA* self, LPCSTR arguments);
  HRESULT (*GetHotkey)(IShellLinkA* self, WORD* hotkey);
  HRESULT (*SetHotkey)(IShellLinkA* self, WORD hotkey);
  HRESULT (*GetShowCmd)(IShellLinkA* self, int* show);
  HRESULT (*SetShowCmd)(IShellLinkA* self, int show);
  HRESULT (*GetIconLocation)(IShellLinkA* self, LPSTR path, int size, int* icon);
  HRESULT (*SetIconLocation)(IShellLinkA* self, LPCSTR path, int icon);
  HRESULT (*SetRelativePath)(IShellLinkA* self, LPCSTR path, DWORD reserved);
  HRESULT (*Resolve)(IShellLinkA* self, HWND window, DWORD flags);
  HRESULT (*SetPath)(IShellLinkA* self, LPCSTR file);
};
struct IShellLinkA {
  const IShellLinkAVtbl* lpVtbl;
};
inline constexpr IID IID_IShellLinkA = {
    0x000214EE, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IPersistFile;
struct IPersistFileVtbl : kq::UnknownMethods<IPersistFile> {
  HRESULT (*GetClassID)(IPersistFile* self, CLSID* clsid);
  HRESULT (*IsDirty)(IPersistFile* self);
  HRESULT (*Load)(IPersistFile* self, LPCOLESTR file, DWORD mode);
  HRESULT (*Save)(IPersistFile* self, LPCOLESTR file, BOOL remember);
  HRESULT (*SaveCompleted)(IPersistFile* self, LPCOLESTR file);
  HRESULT (*GetCurFile)(IPersistFile* self, LPOLESTR* file);
};
struct IPersistFile {
  const IPersistFileVtbl* lpVtbl;
};
inline constexpr IID IID_IPersistFile = {
    0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace kq {

// The built-in factory of a class, when there is one; no reference is
// needed, it lives as long as the process.
IClassFactory* BuiltInClassFactory(REFCLSID clsid);

}  // namespace kq
