/*
 * Answers two questions about the system: the current user's privilege level and the Windows
 * generation. Each function returns whether it could decide and gives the answer through its
 * pointer, so a caller that ignores the result must set the flag beforehand.
 */
#include "install/uninstall/system_rights.h"

#include "platform/accounts/user_accounts.h"
#include "platform/core/windows_version.h"
#include "platform/modules/module_table.h"

namespace kq_install {
namespace {

using NetUserGetInfoFunction = NET_API_STATUS (*)(LPCWSTR, LPCWSTR, DWORD, LPBYTE*);
using NetApiBufferFreeFunction = NET_API_STATUS (*)(LPVOID);

}  // namespace

// Only ever writes 1: an ordinary user also returns 1 with the flag unchanged, so it must start at
// 0.
int IsAdministrator(BOOL* administrator) {
  WCHAR name[257];
  // GetUserNameW counts in characters, not bytes.
  DWORD size = sizeof name / sizeof name[0];
  if (!GetUserNameW(name, &size)) return 0;
  HMODULE netapi = LoadLibraryA("NetApi32.dll");
  if (!netapi) return 0;
  const auto get_info =
      kq::ExportAs<NetUserGetInfoFunction>(GetProcAddress(netapi, "NetUserGetInfo"));
  const auto free_buffer =
      kq::ExportAs<NetApiBufferFreeFunction>(GetProcAddress(netapi, "NetApiBufferFree"));
  LPBYTE buffer = nullptr;
  if (!get_info || !free_buffer || get_info(nullptr, name, 1, &buffer) != NERR_Success ||
      !buffer) {
    FreeLibrary(netapi);
    return 0;
  }
  if (reinterpret_cast<USER_INFO_1*>(buffer)->usri1_priv == USER_PRIV_ADMIN) *administrator = 1;
  // The buffer was allocated by the library, so it is freed by the library's own function and
  // before the library is unloaded.
  free_buffer(buffer);
  FreeLibrary(netapi);
  return 1;
}

int IsWindows2000OrLater(BOOL* later) {
  OSVERSIONINFOEXA info = {};
  info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
  if (!GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info))) {
    // A system that refuses the extended structure is asked again with the smaller size, whose
    // fields are the extended one's beginning. Version 4.0 then gives false, 5.0 true.
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    if (!GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info))) return 0;
  }
  *later = info.dwMajorVersion > 4;
  return 1;
}

}  // namespace kq_install
