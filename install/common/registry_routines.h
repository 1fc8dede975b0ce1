// The registry as both installation programs use it.
#pragma once

#include "platform/registry/registry.h"

namespace kq_install {

// Reads a REG_SZ or REG_EXPAND_SZ value into `buffer` of `size` characters:
// 1. Otherwise (no key, no value, another type, or a text that does not
// fit with its terminator) 0 with `default_text` (empty when null) there.
// The key is opened through RegCreateKeyExA and so made when missing.
int ReadRegistryString(HKEY root, const char* subkey, const char* name, char* buffer, DWORD size,
                       const char* default_text);

// As ReadRegistryString, but a missing key is left missing: for reading
// what an earlier installation may have left without leaving keys behind.
int ReadStoredString(HKEY root, const char* subkey, const char* name, char* buffer, DWORD size);

// Writes a string (with its terminator) or, for REG_DWORD and
// REG_DWORD_BIG_ENDIAN, the 4 bytes at `data`. 0 when the key cannot be
// created or opened.
int WriteRegistryValue(HKEY root, const char* subkey, const char* name, const void* data,
                       DWORD type);

// Deletes `subkey` with every key below it, depth first: 0, or the first
// Windows error met (that of opening a missing key, say).
LSTATUS DeleteRegistryTree(HKEY root, const char* subkey);

}  // namespace kq_install
