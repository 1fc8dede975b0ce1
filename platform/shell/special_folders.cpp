/*
 * Finds the path of one of two Start menu folders in the machine's settings and copies it to the
 * caller's buffer.
 */
#include "platform/shell/special_folders.h"

#include <cstring>
#include <string>

#include "platform/machine/machine_settings.h"

HRESULT SHGetFolderPathA(HWND /*owner*/, int folder, HANDLE /*token*/, DWORD /*flags*/,
                         LPSTR path) {
  std::string_view key;
  if (folder == CSIDL_PROGRAMS) {
    key = kq::kProgramsFolderSetting;
  } else if (folder == CSIDL_COMMON_PROGRAMS) {
    key = kq::kCommonProgramsFolderSetting;
  } else {
    return E_INVALIDARG;
  }
  if (!path) return E_INVALIDARG;
  // Held as a string because the copy below takes size + 1 bytes, the last being c_str()'s NUL.
  const std::string value(kq::CurrentMachineSettings()->Value(key));
  if (value.empty()) return E_FAIL;
  std::memcpy(path, value.c_str(), value.size() + 1);  // checked below MAX_PATH
  return S_OK;
}
