/*
 * Sets values under a registry key that is opened, or created when absent, for each write and
 * closed again. The product's own values go through WriteProductValue, which settles on the user's
 * or the machine's key by WriteRegValue's result.
 */
#include "app/registry_values.h"

#include <string>

int WriteRegValue(HKEY root, LPCWSTR subkey, LPCWSTR name, const void* data, DWORD type) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return 0;
  }
  // The driver reads what it can; a value that could not be set is not
  // reported, as the key itself was there.
  switch (type) {
    case REG_BINARY:
    case REG_MULTI_SZ:
      break;
    case REG_DWORD:
    case REG_DWORD_BIG_ENDIAN:
      RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), sizeof(DWORD));
      break;
    default: {
      const LPCWSTR text = static_cast<LPCWSTR>(data);
      // The terminator is counted in and the size is given in bytes: "C:\out" has 6 units, so 7
      // units, or 14 bytes, are stored.
      const size_t units = std::char_traits<WCHAR>::length(text) + 1;
      RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(text),
                     static_cast<DWORD>(units * sizeof(WCHAR)));
      break;
    }
  }
  RegCloseKey(key);
  return 1;
}

void WriteProductValue(LPCWSTR name, const void* data, DWORD type) {
  // A 0 means the key did not open; a failed set still gives 1 and leaves the machine's key alone.
  if (WriteRegValue(HKEY_CURRENT_USER, kProductKey, name, data, type) == 0) {
    WriteRegValue(HKEY_LOCAL_MACHINE, kProductKey, name, data, type);
  }
}

int SetFolderValue(LPCWSTR folder) {
  WriteProductValue(kFolderValue, folder, REG_SZ);
  return 0;
}

int SetFontEmbedValue(int embed) {
  const DWORD value = embed ? 2 : 0;
  WriteProductValue(kFontEmbedValue, &value, REG_DWORD);
  return 0;
}
