// Reading back what the converter wrote to the registry.
#pragma once

#include <optional>
#include <string>

#include "platform/registry/registry.h"

namespace apptest {

struct RegistryValue {
  DWORD type = REG_NONE;
  std::string bytes;
};

// Null when the key or the value is missing.
std::optional<RegistryValue> ReadRegistryValue(HKEY root, LPCWSTR key, LPCWSTR name);

// A value under the product's key: a REG_DWORD's number, a REG_SZ's text
// without its NUL. Null when missing or of another type.
std::optional<DWORD> ReadProductDword(HKEY root, LPCWSTR name);
std::optional<std::u16string> ReadProductString(HKEY root, LPCWSTR name);

}  // namespace apptest
