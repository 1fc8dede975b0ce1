/*
 * Answers account queries from the machine settings, which are read afresh on each call. Both
 * lookups get the name from MachineUserName; GetUserNameW copies it into the caller's buffer,
 * while NetUserGetInfo returns a heap block that NetApiBufferFree later gives back to the C
 * allocator.
 */
#include "platform/accounts/user_accounts.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/core/last_error.h"
#include "platform/core/windows_errors.h"
#include "platform/machine/machine_settings.h"
#include "platform/machine/settings_table.h"
#include "platform/text/wide_case.h"
#include "platform/text/wide_text.h"

namespace {

std::u16string MachineUserName() {
  return kq::WideFromUtf8(kq::CurrentMachineSettings()->Value(kq::kUserNameSetting)).value_or(u"");
}

}  // namespace

BOOL GetUserNameW(LPWSTR buffer, LPDWORD size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::u16string name = MachineUserName();
  // Counts the terminator: a three-letter name needs 4. A null buffer takes the same path as a
  // short one, so a caller can ask for the size first.
  const DWORD needed = static_cast<DWORD>(name.size()) + 1;
  if (!buffer || *size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), needed * sizeof(char16_t));
  *size = needed;
  return TRUE;
}

NET_API_STATUS NetUserGetInfo(LPCWSTR server, LPCWSTR user_name, DWORD level, LPBYTE* buffer) {
  if (!buffer || !user_name || (server && *server)) return ERROR_INVALID_PARAMETER;
  if (level != 1) return ERROR_INVALID_LEVEL;
  const std::u16string name = MachineUserName();
  if (!kq::EqualIgnoringCase(name, user_name)) return NERR_UserNotFound;

  // The record and its name in one block, as the caller frees one buffer.
  const size_t name_bytes = (name.size() + 1) * sizeof(char16_t);
  // Zeroed memory leaves the password, directories, comment and flags null or 0, since only the
  // name and privilege are set below. The name's characters start right after the record, so
  // usri1_name is valid only until the block is freed.
  void* block = std::calloc(1, sizeof(USER_INFO_1) + name_bytes);
  if (!block) return ERROR_NOT_ENOUGH_MEMORY;
  auto* info = static_cast<USER_INFO_1*>(block);
  auto* name_copy = reinterpret_cast<char16_t*>(static_cast<BYTE*>(block) + sizeof(USER_INFO_1));
  std::memcpy(name_copy, name.c_str(), name_bytes);
  info->usri1_name = name_copy;
  const bool administrator = kq::CurrentMachineSettings()->Value(kq::kAdministratorSetting) == "1";
  info->usri1_priv = administrator ? USER_PRIV_ADMIN : USER_PRIV_USER;
  *buffer = static_cast<LPBYTE>(block);
  return NERR_Success;
}

NET_API_STATUS NetApiBufferFree(LPVOID buffer) {
  std::free(buffer);
  return NERR_Success;
}
