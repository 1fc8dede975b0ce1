#include "platform/shell/special_folders.h"

#include <cstring>
#include <string>

#include "platform/files/file_system.h"
#include "platform/machine/machine_settings.h"

namespace kq {

// Checked by its form alone: the drives are settings too.
bool IsValidSpecialFolder(std::string_view value) {
  if (value.empty()) return true;
  const bool drive = value.size() >= 3 &&
                     ((value[0] >= 'A' && value[0] <= 'Z') || (value[0] >= 'a' && value[0] <= 'z'));
  return drive && value.size() < MAX_PATH && value[1] == ':' && value[2] == '\\' &&
         value.find_first_of("/:*?\"<>|", 2) == std::string_view::npos &&
         value.find("\\\\") == std::string_view::npos;
}

}  // namespace kq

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
  const std::string value(kq::CurrentMachineSettings()->Value(key));
  if (value.empty()) return E_FAIL;
  std::memcpy(path, value.c_str(), value.size() + 1);  // checked below MAX_PATH
  return S_OK;
}
