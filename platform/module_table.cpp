/*
 * Answers the Windows module calls from a constant table instead of from files. A module's handle
 * is the address of its table entry, so repeated loads give the same handle, and a count per entry
 * tells how many loads are still open. GetProcAddress and FreeLibrary accept a handle only while
 * its entry has a count, so a load must come first. Hidden modules are filtered out when loading
 * and hidden exports when looking them up, with the same error as for absent ones.
 */
#include "platform/module_table.h"

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/crypt32.h"
#include "platform/gdiplus_exports.h"
#include "platform/last_error.h"
#include "platform/machine_settings.h"
#include "platform/module_export.h"
#include "platform/setting_list.h"
#include "platform/spooler.h"
#include "platform/wide_case.h"
#include "platform/wide_text.h"

namespace {

using kq::AsExport;
using Export = kq::ModuleExport;

struct BuiltInModule {
  // Must be spelled as UpcaseName returns it, because LoadLibraryW compares the two exactly.
  std::u16string_view upper_name;  // how LoadLibraryW's names are matched
  std::string_view name;           // how the `hidden-modules` setting names it
  const Export* exports;
  size_t export_count;
};

const Export kWinspoolExports[] = {
    {"GetDefaultPrinterW", AsExport(&GetDefaultPrinterW)},
    {"SetDefaultPrinterW", AsExport(&SetDefaultPrinterW)},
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

const BuiltInModule kModules[] = {
    {u"WINSPOOL.DRV", "winspool.drv", kWinspoolExports, std::size(kWinspoolExports)},
    {u"CRYPT32.DLL", "crypt32.dll", kCrypt32Exports, std::size(kCrypt32Exports)},
    {u"GDIPLUS.DLL", "gdiplus.dll", kq::kGdiplusExports, kq::kGdiplusExportCount},
};

// How often each loaded module was loaded and not yet freed.
std::mutex load_counts_mutex;
// Guarded by load_counts_mutex. A module has an entry only while its count is at least 1.
std::map<const BuiltInModule*, size_t> load_counts;

HMODULE ToHandle(const BuiltInModule* module) {
  return reinterpret_cast<HMODULE>(const_cast<BuiltInModule*>(module));
}

// The module behind a handle that is loaded now; null otherwise.
const BuiltInModule* LoadedModule(HMODULE handle) {
  // The handle is compared and never dereferenced, so an arbitrary value is simply not found. The
  // result stays valid after the lock is released, because the table entries live as long as the
  // program.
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
  // For example, "C:\x\winspool.drv" becomes "WINSPOOL.DRV" and "crypt32" becomes "CRYPT32.DLL",
  // but "crypt32." becomes "CRYPT32", which matches no table entry.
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

namespace kq {

bool IsValidHiddenModules(std::string_view value) {
  for (std::string_view item : SplitSettingList(value)) {
    const size_t bang = item.find('!');
    // Refuses "!export", "module!" and "a!b!c". Without a "!", bang is npos and bang + 1 wraps to
    // 0, so the second test then holds only for an empty item.
    if (bang == 0 || bang + 1 == item.size() || !WideFromUtf8(item) ||
        (bang != std::string_view::npos && item.find('!', bang + 1) != std::string_view::npos)) {
      return false;
    }
  }
  return true;
}

}  // namespace kq

HMODULE LoadLibraryW(LPCWSTR file_name) {
  if (!file_name || file_name[0] == u'\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::u16string wanted = ModuleFileName(file_name);
  for (const BuiltInModule& module : kModules) {
    // The setting is read at this moment only: hiding a module later does not take away a handle
    // already given out.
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
  // An empty name gets this far and is refused by LoadLibraryW.
  return LoadLibraryW(wide->c_str());
}

FARPROC GetProcAddress(HMODULE handle, LPCSTR proc_name) {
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
    // Leaving the loop reports a hidden export as ERROR_PROC_NOT_FOUND. Export names match by
    // exact case, while the setting's entries do not.
    if (IsHidden(std::string(module->name) + "!" + entry.name)) break;
    return entry.entry;
  }
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL FreeLibrary(HMODULE handle) {
  std::lock_guard<std::mutex> lock(load_counts_mutex);
  for (auto loaded = load_counts.begin(); loaded != load_counts.end(); ++loaded) {
    if (ToHandle(loaded->first) != handle) continue;
    // After two loads the first call leaves 1 and the second erases the entry, which makes the
    // handle unknown. Erasing invalidates the iterator, so the loop must not go on.
    if (--loaded->second == 0) load_counts.erase(loaded);
    return TRUE;
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return FALSE;
}
