/*
 * Reads registry values back as raw bytes and turns them into numbers or text for the tests to
 * compare. ReadRegistryValue fetches type and bytes; the two product readers call it with the
 * product's key and accept a value only if its type and size fit. A failure at either stage gives
 * null.
 */
#include "tests/app/registry_reading.h"

#include <cstring>

#include "app/registry_values.h"

namespace apptest {

std::optional<RegistryValue> ReadRegistryValue(HKEY root, LPCWSTR key, LPCWSTR name) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(root, key, 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS) return std::nullopt;
  RegistryValue value;
  DWORD size = 0;
  // Without a buffer, this query yields just the type and the size, by which `bytes` is sized for
  // the second one.
  LSTATUS status = RegQueryValueExW(opened, name, nullptr, &value.type, nullptr, &size);
  if (status == ERROR_SUCCESS) {
    value.bytes.resize(size);
    status = RegQueryValueExW(opened, name, nullptr, &value.type,
                              reinterpret_cast<BYTE*>(value.bytes.data()), &size);
  }
  RegCloseKey(opened);
  if (status != ERROR_SUCCESS) return std::nullopt;
  return value;
}

std::optional<DWORD> ReadProductDword(HKEY root, LPCWSTR name) {
  const std::optional<RegistryValue> value = ReadRegistryValue(root, kProductKey, name);
  if (!value || value->type != REG_DWORD || value->bytes.size() != sizeof(DWORD)) {
    return std::nullopt;
  }
  DWORD number = 0;
  std::memcpy(&number, value->bytes.data(), sizeof number);
  return number;
}

std::optional<std::u16string> ReadProductString(HKEY root, LPCWSTR name) {
  const std::optional<RegistryValue> value = ReadRegistryValue(root, kProductKey, name);
  if (!value || value->type != REG_SZ || value->bytes.size() % 2 != 0) return std::nullopt;
  std::u16string text(value->bytes.size() / 2, u'\0');
  std::memcpy(text.data(), value->bytes.data(), value->bytes.size());
  // Drops one closing NUL at most: 8 stored bytes of u"abc" make 4 units, then 3.
  if (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

}  // namespace apptest
