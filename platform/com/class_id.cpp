// Class identifiers from their text and from ProgIDs.
#include <string>
#include <string_view>

#include "platform/com/com.h"
#include "platform/core/hex_digit.h"
#include "platform/registry/registry.h"

namespace {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" without its terminator.
constexpr size_t kClassIdTextLength = 38;

// Reads `digits` hex digits at `*text` and moves past them. Stops at the
// first character that is not one, the terminator included.
bool ReadHex(LPCOLESTR* text, int digits, uint32_t* value) {
  *value = 0;
  for (int i = 0; i < digits; ++i) {
    const int digit = kq::HexDigitValue((*text)[0]);
    if (digit < 0) return false;
    *value = *value << 4 | static_cast<uint32_t>(digit);
    ++*text;
  }
  return true;
}

bool ReadCharacter(LPCOLESTR* text, WCHAR expected) {
  if ((*text)[0] != expected) return false;
  ++*text;
  return true;
}

bool ParseClassId(LPCOLESTR text, CLSID* clsid) {
  uint32_t data1, data2, data3, pair;
  if (!ReadCharacter(&text, u'{') || !ReadHex(&text, 8, &data1) || !ReadCharacter(&text, u'-') ||
      !ReadHex(&text, 4, &data2) || !ReadCharacter(&text, u'-') || !ReadHex(&text, 4, &data3) ||
      !ReadCharacter(&text, u'-')) {
    return false;
  }
  CLSID parsed = {data1, static_cast<WORD>(data2), static_cast<WORD>(data3), {}};
  for (int i = 0; i < 8; ++i) {
    if (i == 2 && !ReadCharacter(&text, u'-')) return false;
    if (!ReadHex(&text, 2, &pair)) return false;
    parsed.Data4[i] = static_cast<BYTE>(pair);
  }
  if (!ReadCharacter(&text, u'}') || text[0] != u'\0') return false;
  *clsid = parsed;
  return true;
}

// The default value of the ProgID's CLSID key, up to one class id's text.
HRESULT ReadProgIdClassText(std::u16string_view prog_id, WCHAR (&text)[kClassIdTextLength + 1]) {
  const std::u16string key_path = std::u16string(prog_id) + u"\\CLSID";
  HKEY key;
  LSTATUS status = RegOpenKeyExW(HKEY_CLASSES_ROOT, key_path.c_str(), 0, KEY_QUERY_VALUE, &key);
  if (status == ERROR_SUCCESS) {
    DWORD type = REG_NONE;
    // Room for the text and the terminator that values are usually stored with.
    DWORD size = sizeof(text);
    status = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
    RegCloseKey(key);
    if (status == ERROR_SUCCESS && type != REG_SZ) status = ERROR_INVALID_DATA;
    const size_t count = size / sizeof(WCHAR);
    if (status == ERROR_SUCCESS && count > kClassIdTextLength && text[kClassIdTextLength] != u'\0')
      status = ERROR_MORE_DATA;
    // Too long (ERROR_MORE_DATA) or not text: not a class id either way.
    if (status == ERROR_SUCCESS && count <= kClassIdTextLength) text[count] = u'\0';
  }
  switch (status) {
    case ERROR_SUCCESS:
      return S_OK;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_PARAMETER:
    case ERROR_MORE_DATA:
    case ERROR_INVALID_DATA:
      return CO_E_CLASSSTRING;
    default:
      return REGDB_E_READREGDB;
  }
}

}  // namespace

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
  if (!text || !clsid) return E_INVALIDARG;
  return ParseClassId(text, clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT CLSIDFromProgID(LPCOLESTR prog_id, LPCLSID clsid) {
  if (!prog_id || !clsid) return E_INVALIDARG;
  const std::u16string_view name(prog_id);
  // A "\" would address some other key.
  if (name.empty() || name.find(u'\\') != std::u16string_view::npos) return CO_E_CLASSSTRING;
  WCHAR text[kClassIdTextLength + 1] = {};
  const HRESULT read = ReadProgIdClassText(name, text);
  if (FAILED(read)) return read;
  return ParseClassId(text, clsid) ? S_OK : CO_E_CLASSSTRING;
}
