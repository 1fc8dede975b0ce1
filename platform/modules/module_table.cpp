#include "platform/modules/module_table.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/accounts/user_accounts.h"
#include "platform/core/last_error.h"
#include "platform/crypt/crypt32.h"
#include "platform/files/windows_path.h"
#include "platform/gdi/drawing.h"
#include "platform/gdiplus/gdiplus_exports.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/setting_list.h"
#include "platform/modules/module_export.h"
#include "platform/processes/wow64.h"
#include "platform/spooler/spooler_admin.h"
#include "platform/text/wide_case.h"
#include "platform/text/wide_text.h"
#include "platform/user/window.h"

namespace {

using kq::AsExport;
using Export = kq::ModuleExport;

struct BuiltInModule {
  std::u16string_view upper_name;  // how LoadLibraryW's names are matched
  std::string_view name;           // how the `hidden-modules` setting names it
  const Export* exports;
  size_t export_count;
};

const Export kWinspoolExports[] = {
    {"GetDefaultPrinterA", AsExport(&GetDefaultPrinterA)},
    {"GetDefaultPrinterW", AsExport(&GetDefaultPrinterW)},
    {"SetDefaultPrinterA", AsExport(&SetDefaultPrinterA)},
    {"SetDefaultPrinterW", AsExport(&SetDefaultPrinterW)},
    {"XcvDataW", AsExport(&XcvDataW)},
};

const Export kCrypt32Exports[] = {
    {"CertCloseStore", AsExport(&CertCloseStore)},
    {"CertGetSubjectCertificateFromStore", AsExport(&CertGetSubjectCertificateFromStore)},
    {"CertOpenSystemStoreA", AsExport(&CertOpenSystemStoreA)},
    {"CryptAcquireCertificatePrivateKey", AsExport(&CryptAcquireCertificatePrivateKey)},
    {"CryptMsgClose", AsExport(&CryptMsgClose)},
    {"CryptMsgControl", AsExport(&CryptMsgControl)},
    {"CryptMsgGetParam", AsExport(&CryptMsgGetParam)},
    {"CryptMsgOpenToDecode", AsExport(&CryptMsgOpenToDecode)},
    {"CryptMsgUpdate", AsExport(&CryptMsgUpdate)},
};

const Export kKernel32Exports[] = {
    {"IsWow64Process", AsExport(&IsWow64Process)},
};

const Export kNetApi32Exports[] = {
    {"NetApiBufferFree", AsExport(&NetApiBufferFree)},
    {"NetUserGetInfo", AsExport(&NetUserGetInfo)},
};

const Export kComctl32Exports[] = {
    {"_TrackMouseEvent", AsExport(&_TrackMouseEvent)},
};

const Export kMsimg32Exports[] = {
    {"AlphaBlend", AsExport(&AlphaBlend)},
};

const BuiltInModule kModules[] = {
    {u"WINSPOOL.DRV", "winspool.drv", kWinspoolExports, std::size(kWinspoolExports)},
    {u"CRYPT32.DLL", "crypt32.dll", kCrypt32Exports, std::size(kCrypt32Exports)},
    {u"KERNEL32.DLL", "kernel32.dll", kKernel32Exports, std::size(kKernel32Exports)},
    {u"NETAPI32.DLL", "NetApi32.dll", kNetApi32Exports, std::size(kNetApi32Exports)},
    {u"GDIPLUS.DLL", "gdiplus.dll", kq::kGdiplusExports, kq::kGdiplusExportCount},
    {u"COMCTL32.DLL", "comctl32.dll", kComctl32Exports, std::size(kComctl32Exports)},
    {u"MSIMG32.DLL", "Msimg32.dll", kMsimg32Exports, std::size(kMsimg32Exports)},
};

// Shared objects loaded from files on the drives, by their dlopen handle,
// with how often each was loaded and not yet freed.
std::mutex shared_objects_mutex;
std::map<void*, size_t> shared_objects;

// A module named by the path of a file on a drive is that file, opened as a
// host shared object: ERROR_BAD_EXE_FORMAT when it is none. Null without
// an error set when the path names no file, so that the built-in modules
// are looked for by name.
HMODULE LoadSharedObject(std::u16string_view file_name, bool* tried) {
  *tried = false;
  if (file_name.find_first_of(u"\\/:") == std::u16string_view::npos) return nullptr;
  kq::MappedPath mapped;
  struct stat status;
  if (!kq::MapWindowsPath(kq::Utf8FromWide(file_name), &mapped) || !mapped.exists ||
      ::stat(mapped.host.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return nullptr;
  }
  *tried = true;
  void* handle = ::dlopen(mapped.host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(shared_objects_mutex);
  ++shared_objects[handle];
  return reinterpret_cast<HMODULE>(handle);
}

// The dlopen handle behind a module handle, when it is a loaded shared object.
void* LoadedSharedObject(HMODULE module) {
  std::lock_guard<std::mutex> lock(shared_objects_mutex);
  const auto found = shared_objects.find(reinterpret_cast<void*>(module));
  return found == shared_objects.end() ? nullptr : found->first;
}

bool FreeSharedObject(HMODULE module) {
  std::lock_guard<std::mutex> lock(shared_objects_mutex);
  const auto found = shared_objects.find(reinterpret_cast<void*>(module));
  if (found == shared_objects.end()) return false;
  ::dlclose(found->first);
  if (--found->second == 0) shared_objects.erase(found);
  return true;
}

// How often each loaded module was loaded and not yet freed.
std::mutex load_counts_mutex;
std::map<const BuiltInModule*, size_t> load_counts;

HMODULE ToHandle(const BuiltInModule* module) {
  return reinterpret_cast<HMODULE>(const_cast<BuiltInModule*>(module));
}

// The module behind a handle that is loaded now; null otherwise.
const BuiltInModule* LoadedModule(HMODULE handle) {
  std::lock_guard<std::mutex> lock(load_counts_mutex);
  for (const auto& [module, count] : load_counts) {
    if (ToHandle(module) == handle) return module;
  }
  return nullptr;
}

// Whether the settings hide `entry`, a module name or "module!export".
bool IsHidden(std::string_view entry) {
  const std::shared_ptr<const kq::SettingsFile> settings = kq::CurrentMachineSettings();
  const std::u16string wide_entry = kq::WideFromUtf8(entry).value_or(u"");
  for (std::string_view item : kq::SplitSettingList(settings->Value(kq::kHiddenModulesSetting))) {
    if (kq::EqualIgnoringCase(kq::WideFromUtf8(item).value_or(u""), wide_entry)) return true;
  }
  return false;
}

// The file name LoadLibraryW looks for: the last part of a path, with
// ".dll" added when it has no extension (a trailing "." means none).
std::u16string ModuleFileName(std::u16string_view path) {
  const size_t separator = path.find_last_of(u"\\/");
  if (separator != std::u16string_view::npos) path.remove_prefix(separator + 1);
  std::u16string name(path);
  if (!name.empty() && name.back() == u'.') {
    name.pop_back();
  } else if (name.find(u'.') == std::u16string::npos) {
    name += u".dll";
  }
  return kq::UpcaseName(name);
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR file_name) {
  if (!file_name || file_name[0] == u'\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool tried_file = false;
  if (HMODULE shared_object = LoadSharedObject(file_name, &tried_file)) return shared_object;
  if (tried_file) return nullptr;
  const std::u16string wanted = ModuleFileName(file_name);
  for (const BuiltInModule& module : kModules) {
    if (module.upper_name != wanted || IsHidden(module.name)) continue;
    std::lock_guard<std::mutex> lock(load_counts_mutex);
    ++load_counts[&module];
    return ToHandle(&module);
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

HMODULE LoadLibraryA(LPCSTR file_name) {
  if (!file_name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::optional<std::u16string> wide = kq::WideFromUtf8(file_name);
  if (!wide) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return LoadLibraryW(wide->c_str());
}

FARPROC GetProcAddress(HMODULE handle, LPCSTR proc_name) {
  if (void* shared_object = LoadedSharedObject(handle)) {
    void* entry = reinterpret_cast<uintptr_t>(proc_name) > 0xFFFF ? ::dlsym(shared_object, proc_name)
                                                                  : nullptr;
    if (!entry) SetLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(entry);
  }
  const BuiltInModule* module = LoadedModule(handle);
  if (!module) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // A "name" below 0x10000 is an export's number; these modules have none.
  if (reinterpret_cast<uintptr_t>(proc_name) <= 0xFFFF) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  for (size_t i = 0; i < module->export_count; ++i) {
    const Export& entry = module->exports[i];
    if (std::strcmp(entry.name, proc_name) != 0) continue;
    if (IsHidden(std::string(module->name) + "!" + entry.name)) break;
    return entry.entry;
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL FreeLibrary(HMODULE handle) {
  if (FreeSharedObject(handle)) return TRUE;
  std::lock_guard<std::mutex> lock(load_counts_mutex);
  for (auto loaded = load_counts.begin(); loaded != load_counts.end(); ++loaded) {
    if (ToHandle(loaded->first) != handle) continue;
    if (--loaded->second == 0) load_counts.erase(loaded);
    return TRUE;
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return FALSE;
}
