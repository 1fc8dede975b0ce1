/*
 * Builds shell link objects that are called through tables of function pointers.
 * BuiltInClassFactory hands out a static factory, whose CreateShellLink makes a ShellLink; the
 * slots of both tables go from the interface pointer back to that object and forward to its
 * methods. SetPath and SetDescription only keep their text in memory, so a caller sets them first
 * and then calls Save through IPersistFile to write them out. Both interfaces share one reference
 * count, and the object deletes itself when that reaches zero.
 */
#include "platform/com/shell_link.h"

#include <atomic>
#include <cstring>
#include <string>

#include "platform/core/windows_errors.h"
#include "platform/files/windows_path.h"
#include "platform/machine/file_io.h"
#include "platform/text/ansi_text.h"
#include "platform/text/wide_text.h"

namespace {

// Counted by strlen in ANSI bytes, without the NUL: a path of 259 bytes passes, one of 260 is
// refused.
constexpr size_t kMaxLinkPath = 259;

// A slot of any signature that answers E_NOTIMPL.
template <typename Slot>
struct NotImplemented;
// Taking the slot's pointer type apart gives Call the same parameters, so it fits the table
// without a cast.
template <typename... Arguments>
struct NotImplemented<HRESULT (*)(Arguments...)> {
  static HRESULT Call(Arguments...) { return E_NOTIMPL; }
};
// The argument only lets the compiler deduce the slot's type; its value is not used.
template <typename Slot>
constexpr Slot NotImplementedSlot(Slot) {
  return &NotImplemented<Slot>::Call;
}

class ShellLink;

// Each interface of the object, with the way back to it.
struct LinkInterface {
  // Must stay the first member, since Of casts the interface's address to that of this record.
  IShellLinkA interface;
  ShellLink* owner;
};
struct PersistInterface {
  IPersistFile interface;
  ShellLink* owner;
};

class ShellLink {
 public:
  ShellLink();

  static ShellLink* Of(IShellLinkA* self) { return reinterpret_cast<LinkInterface*>(self)->owner; }
  static ShellLink* Of(IPersistFile* self) {
    return reinterpret_cast<PersistInterface*>(self)->owner;
  }

  HRESULT QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    // IUnknown gets the same pointer whichever interface is asked, because COM callers compare
    // those pointers to tell whether two interfaces belong to one object.
    if (iid == IID_IUnknown || iid == IID_IShellLinkA) {
      *object = &link_.interface;
    } else if (iid == IID_IPersistFile) {
      *object = &persist_.interface;
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() { return ++references_; }
  ULONG Release() {
    // Kept in a local because the members are gone after the delete.
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT SetPath(LPCSTR file) {
    if (!file || std::strlen(file) > kMaxLinkPath) return E_INVALIDARG;
    target_ = file;
    return S_OK;
  }
  HRESULT SetDescription(LPCSTR name) {
    if (!name) return E_INVALIDARG;
    description_ = name;
    return S_OK;
  }
  HRESULT Save(LPCOLESTR file) const;

 private:
  LinkInterface link_;
  PersistInterface persist_;
  // Starts at 1 for the creator; CreateShellLink gives that reference up.
  std::atomic<ULONG> references_{1};
  std::string target_;  // in the ANSI code page, as given
  std::string description_;
};

template <typename Self>
HRESULT QueryInterfaceSlot(Self* self, REFIID iid, void** object) {
  return ShellLink::Of(self)->QueryInterface(iid, object);
}
// Self selects the overload of Of that knows the record around the interface, so one template
// serves both tables.
template <typename Self>
ULONG AddRefSlot(Self* self) {
  return ShellLink::Of(self)->AddRef();
}
template <typename Self>
ULONG ReleaseSlot(Self* self) {
  return ShellLink::Of(self)->Release();
}

IShellLinkAVtbl MakeLinkTable() {
  IShellLinkAVtbl table{};
  table.QueryInterface = QueryInterfaceSlot<IShellLinkA>;
  table.AddRef = AddRefSlot<IShellLinkA>;
  table.Release = ReleaseSlot<IShellLinkA>;
  table.GetPath = NotImplementedSlot(table.GetPath);
  table.GetIDList = NotImplementedSlot(table.GetIDList);
  table.SetIDList = NotImplementedSlot(table.SetIDList);
  table.GetDescription = NotImplementedSlot(table.GetDescription);
  table.SetDescription = [](IShellLinkA* self, LPCSTR name) {
    return ShellLink::Of(self)->SetDescription(name);
  };
  table.GetWorkingDirectory = NotImplementedSlot(table.GetWorkingDirectory);
  table.SetWorkingDirectory = NotImplementedSlot(table.SetWorkingDirectory);
  table.GetArguments = NotImplementedSlot(table.GetArguments);
  table.SetArguments = NotImplementedSlot(table.SetArguments);
  table.GetHotkey = NotImplementedSlot(table.GetHotkey);
  table.SetHotkey = NotImplementedSlot(table.SetHotkey);
  table.GetShowCmd = NotImplementedSlot(table.GetShowCmd);
  table.SetShowCmd = NotImplementedSlot(table.SetShowCmd);
  table.GetIconLocation = NotImplementedSlot(table.GetIconLocation);
  table.SetIconLocation = NotImplementedSlot(table.SetIconLocation);
  table.SetRelativePath = NotImplementedSlot(table.SetRelativePath);
  table.Resolve = NotImplementedSlot(table.Resolve);
  table.SetPath = [](IShellLinkA* self, LPCSTR file) { return ShellLink::Of(self)->SetPath(file); };
  return table;
}

IPersistFileVtbl MakePersistTable() {
  IPersistFileVtbl table{};
  table.QueryInterface = QueryInterfaceSlot<IPersistFile>;
  table.AddRef = AddRefSlot<IPersistFile>;
  table.Release = ReleaseSlot<IPersistFile>;
  table.GetClassID = NotImplementedSlot(table.GetClassID);
  table.IsDirty = NotImplementedSlot(table.IsDirty);
  table.Load = NotImplementedSlot(table.Load);
  // The BOOL is ignored, as the object keeps no current file name.
  table.Save = [](IPersistFile* self, LPCOLESTR file, BOOL) {
    return ShellLink::Of(self)->Save(file);
  };
  table.SaveCompleted = NotImplementedSlot(table.SaveCompleted);
  table.GetCurFile = NotImplementedSlot(table.GetCurFile);
  return table;
}

// Each object stores the address of these tables, so they must outlive every link.
const IShellLinkAVtbl kLinkTable = MakeLinkTable();
const IPersistFileVtbl kPersistTable = MakePersistTable();

ShellLink::ShellLink() : link_{{&kLinkTable}, this}, persist_{{&kPersistTable}, this} {}

HRESULT ShellLink::Save(LPCOLESTR file) const {
  if (!file) return E_INVALIDARG;
  const std::optional<std::string> path = kq::StrictUtf8FromWide(file);
  kq::MappedPath mapped;
  // The test of path comes first, since *path may be read only when the conversion gave a value.
  if (!path || !kq::MapWindowsPath(*path, &mapped)) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
  // The ANSI text goes through UTF-16 to become UTF-8. With target C:\a.exe and no description
  // set, the last two lines are "Target=C:\a.exe" and "Description=".
  const std::string text = "[Shell link]\r\nTarget=" + kq::Utf8FromWide(kq::WideFromAnsi(target_)) +
                           "\r\nDescription=" + kq::Utf8FromWide(kq::WideFromAnsi(description_)) +
                           "\r\n";
  std::string error;
  return kq::ReplaceFile(mapped.host, text, &error) ? S_OK
                                                    : HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

// The factory lives as long as the process, so it counts no references.
HRESULT CreateShellLink(IClassFactory*, IUnknown* outer, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  ShellLink* link = new ShellLink();
  // The new object holds one reference. A known iid makes it 2 and the Release brings it back to
  // 1, which is the caller's; an unknown iid leaves it at 1, so the Release deletes the object.
  const HRESULT found = link->QueryInterface(iid, object);
  link->Release();
  return found;
}

// With nothing counted, QueryInterface may hand out self without an AddRef, and LockServer has
// nothing to do.
const IClassFactoryVtbl kShellLinkFactoryTable = {
    {[](IClassFactory* self, REFIID iid, void** object) -> HRESULT {
       if (!object) return E_POINTER;
       *object = iid == IID_IUnknown || iid == IID_IClassFactory ? self : nullptr;
       return *object ? S_OK : E_NOINTERFACE;
     },
     [](IClassFactory*) -> ULONG { return 1; }, [](IClassFactory*) -> ULONG { return 1; }},
    CreateShellLink,
    [](IClassFactory*, BOOL) -> HRESULT { return S_OK; },
};
IClassFactory shell_link_factory = {&kShellLinkFactoryTable};

}  // namespace

namespace kq {

IClassFactory* BuiltInClassFactory(REFCLSID clsid) {
  return clsid == CLSID_ShellLink ? &shell_link_factory : nullptr;
}

}  // namespace kq
