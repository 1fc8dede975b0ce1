/*
 * Reads, writes and deletes registry data through keys that are opened for one call and closed
 * before it returns, so no handle outlives its call. Both readers hand their open key to
 * QueryString, which closes it whatever it finds; they differ in whether opening creates a missing
 * key. A failed read ends in CopyCut, which replaces whatever a partial query left in the buffer.
 */
#include "install/common/registry_routines.h"

#include <cstring>

#include "install/common/bounded_path.h"

namespace kq_install {

namespace {

// Reads the text value `name` of the open `key`, then closes it; 1, or 0
// with nothing promised in `buffer`.
int QueryString(HKEY key, const char* name, char* buffer, DWORD size) {
  DWORD type = REG_NONE;
  DWORD bytes = size;
  const LSTATUS status =
      RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return 0;
  // The stored text may lack its terminator; it must still fit with one.
  if (bytes > 0 && buffer[bytes - 1] == '\0') return 1;
  // No room for a terminator: with a size of 260, 259 unterminated bytes still fit and 260 do not.
  // An empty value of 0 bytes passes and becomes "".
  if (bytes >= size) return 0;
  buffer[bytes] = '\0';
  return 1;
}

}  // namespace

int ReadRegistryString(HKEY root, const char* subkey, const char* name, char* buffer, DWORD size,
                       const char* default_text) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_QUERY_VALUE, nullptr,
                      &key, nullptr) == ERROR_SUCCESS &&
      QueryString(key, name, buffer, size)) {
    return 1;
  }
  CopyCut(buffer, size, default_text ? default_text : "");
  return 0;
}

int ReadStoredString(HKEY root, const char* subkey, const char* name, char* buffer, DWORD size) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, subkey, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS &&
      QueryString(key, name, buffer, size)) {
    return 1;
  }
  CopyCut(buffer, size, "");
  return 0;
}

int WriteRegistryValue(HKEY root, const char* subkey, const char* name, const void* data,
                       DWORD type) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(root, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS) {
    return 0;
  }
  const bool is_dword = type == REG_DWORD || type == REG_DWORD_BIG_ENDIAN;
  // A string's length comes from its terminator, so `data` must have one: "abc" is stored as 4
  // bytes.
  const DWORD size =
      is_dword ? 4 : static_cast<DWORD>(std::strlen(static_cast<const char*>(data)) + 1);
  RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
  return 1;
}

LSTATUS DeleteRegistryTree(HKEY root, const char* subkey) {
  HKEY key = nullptr;
  const LSTATUS opened = RegOpenKeyExA(root, subkey, 0, KEY_ALL_ACCESS, &key);
  if (opened != ERROR_SUCCESS) return opened;
  // Index 0 is asked for on every turn because deleting a child moves the next one into its place.
  // RegDeleteKeyA refuses a key that still has subkeys, so the key itself goes last.
  for (;;) {
    char child[257];
    DWORD child_size = sizeof child;
    if (RegEnumKeyExA(key, 0, child, &child_size, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      RegCloseKey(key);
      return RegDeleteKeyA(root, subkey);
    }
    const LSTATUS deleted = DeleteRegistryTree(key, child);
    // Going on would find the same undeleted child at index 0 forever.
    if (deleted != ERROR_SUCCESS) {
      RegCloseKey(key);
      return deleted;
    }
  }
}

}  // namespace kq_install
