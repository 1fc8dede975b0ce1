// The registry's A forms, over the W forms.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/byte_order.h"
#include "platform/registry/registry.h"
#include "platform/text/ansi_text.h"

namespace {

// REG_MULTI_SZ counts as text here, so its strings are converted too, although IsStringType leaves
// it out.
bool IsTextType(DWORD type) {
  return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// A null name stays null: to the W forms that differs from an empty one
// only for sub-keys, where both mean the key itself.
std::optional<std::u16string> WideName(LPCSTR name) {
  if (!name) return std::nullopt;
  return kq::WideFromAnsi(name);
}

// The pointer leads into the optional's own string, so callers keep the optional in a named local
// until the W call returns.
LPCWSTR Pointer(const std::optional<std::u16string>& name) {
  return name ? name->c_str() : nullptr;
}

// UTF-16 string data as bytes, little-endian as Windows stores it.
std::vector<BYTE> WideBytes(const std::u16string& text) {
  std::vector<BYTE> bytes;
  bytes.reserve(text.size() * 2);
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    // The low byte goes first: U+20AC becomes AC 20.
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  return bytes;
}

std::u16string WideFromBytes(const std::vector<BYTE>& bytes) {
  // An odd last byte is dropped: 5 bytes give 2 units.
  std::u16string text(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    text[i] = static_cast<char16_t>(LoadLittleEndian16(&bytes[2 * i]));
  }
  return text;
}

}  // namespace

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR /*key_class*/,
                        DWORD options, REGSAM desired, LPSECURITY_ATTRIBUTES security, PHKEY result,
                        LPDWORD disposition) {
  const std::optional<std::u16string> wide = WideName(sub_key);
  // The class name is not passed on; the W form gets null in its place.
  return RegCreateKeyExW(key, Pointer(wide), reserved, nullptr, options, desired, security, result,
                         disposition);
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM desired, PHKEY result) {
  const std::optional<std::u16string> wide = WideName(sub_key);
  return RegOpenKeyExW(key, Pointer(wide), options, desired, result);
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD size) {
  // Refused before the conversion below could read size bytes through a null pointer.
  if (!data && size != 0) return ERROR_NOACCESS;
  const std::optional<std::u16string> wide_name = WideName(name);
  // Binary and numeric data pass byte for byte, since converting them would corrupt them.
  if (!IsTextType(type) || size == 0) {
    return RegSetValueExW(key, Pointer(wide_name), reserved, type, data, size);
  }
  // The view takes its length from size, so a terminator is converted if the caller counted it:
  // "ab" and its NUL, 3 bytes, become 6.
  const std::vector<BYTE> wide_data =
      WideBytes(kq::WideFromAnsi(std::string_view(reinterpret_cast<const char*>(data), size)));
  return RegSetValueExW(key, Pointer(wide_name), reserved, type, wide_data.data(),
                        static_cast<DWORD>(wide_data.size()));
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD size) {
  if (reserved || (data && !size)) return ERROR_INVALID_PARAMETER;
  const std::optional<std::u16string> wide_name = WideName(name);
  DWORD value_type = REG_NONE;
  DWORD wide_size = 0;
  // With null data this asks just for the type and size; a failure here skips the loop and is
  // returned below.
  LSTATUS status =
      RegQueryValueExW(key, Pointer(wide_name), nullptr, &value_type, nullptr, &wide_size);
  std::vector<BYTE> stored(wide_size);
  // Another process may change the value between the two reads; the second
  // then reports the new size, and one more round reads it.
  while (status == ERROR_SUCCESS) {
    // wide_size goes in as the room in stored and comes back as the value's size.
    status =
        RegQueryValueExW(key, Pointer(wide_name), nullptr, &value_type, stored.data(), &wide_size);
    if (status != ERROR_MORE_DATA) break;
    stored.resize(wide_size);
    status = ERROR_SUCCESS;
  }
  if (status != ERROR_SUCCESS) return status;
  // The value may have shrunk since it was sized, so the surplus bytes are cut.
  stored.resize(wide_size);
  // Even a query for the size alone converts the whole value, because the ANSI length cannot be
  // derived from the wide size in a multi-byte code page.
  const std::string ansi = IsTextType(value_type) ? kq::AnsiFromWide(WideFromBytes(stored))
                                                  : std::string(stored.begin(), stored.end());
  // Set before the room is checked, so a caller given ERROR_MORE_DATA still learns the type.
  if (type) *type = value_type;
  const DWORD needed = static_cast<DWORD>(ansi.size());
  if (data) {
    if (*size < needed) {
      *size = needed;
      return ERROR_MORE_DATA;
    }
    std::copy(ansi.begin(), ansi.end(), data);
  }
  if (size) *size = needed;
  return ERROR_SUCCESS;
}
