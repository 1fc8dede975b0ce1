/*
 * Writes string values under HKEY_CLASSES_ROOT, opening and closing the key for each one.
 */
#include "tests/support/classes_root.h"

#include "platform/registry/registry.h"

namespace kqtest {

bool SetClassesRootText(const std::u16string& key, const std::u16string& text) {
  HKEY opened;
  if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, &opened, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // A null name means the key's default value. The size is in bytes and includes the closing NUL:
  // "abc" gives (3 + 1) * 2 = 8.
  const LSTATUS status =
      RegSetValueExW(opened, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
  RegCloseKey(opened);
  return status == ERROR_SUCCESS;
}

bool RegisterShellCommand(const std::u16string& extension, const std::u16string& file_class,
                          const std::u16string& verb, const std::u16string& command) {
  // If the extension cannot be written, the command is not tried.
  return SetClassesRootText(u"." + extension, file_class) &&
         SetClassesRootText(file_class + u"\\shell\\" + verb + u"\\command", command);
}

}  // namespace kqtest
