// The registry: keys and typed values under HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE, each hive kept in one readable UTF-8 file of the
// machine root ("registry-hkcu", "registry-hklm"). HKEY_CLASSES_ROOT is the
// key HKEY_LOCAL_MACHINE\Software\Classes under another name.
//
// As on Windows, key and value names compare without regard to case and keep
// the case they were created with; a value keeps its type and its exact
// bytes. Every change rewrites the hive file in one step under a lock that
// other processes honour, so concurrent writers lose nothing. A hive file
// that cannot be read back fails the call with ERROR_BADDB.
//
// The machine's settings stand in for access control: with `administrator =
// 0` no key of HKEY_LOCAL_MACHINE may be opened for writing or created, and
// every key listed in `registry-denied-keys` (and each key below it) refuses
// any access; both give ERROR_ACCESS_DENIED.
//
// Key names are 1 to 255 characters without control characters. Results
// are Windows error codes (ERROR_SUCCESS is 0).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/windows_errors.h"
#include "platform/core/windows_types.h"

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = ACCESS_MASK;
using LSTATUS = LONG;

inline HKEY const HKEY_CLASSES_ROOT =
    reinterpret_cast<HKEY>(static_cast<intptr_t>(static_cast<int32_t>(0x80000000)));
inline HKEY const HKEY_CURRENT_USER =
    reinterpret_cast<HKEY>(static_cast<intptr_t>(static_cast<int32_t>(0x80000001)));
inline HKEY const HKEY_LOCAL_MACHINE =
    reinterpret_cast<HKEY>(static_cast<intptr_t>(static_cast<int32_t>(0x80000002)));

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;

// Key options and dispositions.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0x0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Access rights.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Opens `sub_key` of `key`, creating it and the keys above it where missing.
// `disposition`, when given, tells whether the key was new.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR key_class, DWORD options,
                        REGSAM desired, LPSECURITY_ATTRIBUTES security, PHKEY result,
                        LPDWORD disposition);

// Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist.
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM desired, PHKEY result);

// Stores `size` bytes of `data` as the value `name` (null or empty: the
// key's default value); the key must be open with KEY_SET_VALUE.
LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD size);

// Reads a value; the key must be open with KEY_QUERY_VALUE. With `data` null
// only the type and the size are reported; a buffer too small gives
// ERROR_MORE_DATA and the size needed in `*size`.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD size);

LSTATUS RegCloseKey(HKEY key);

// The A forms: names and string data (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ)
// pass through the ANSI code page both ways, so that what one program writes
// in A another reads in W; sizes count the A bytes. Access rules and results
// are those of the W forms.
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR sub_key, DWORD reserved, LPSTR key_class, DWORD options,
                        REGSAM desired, LPSECURITY_ATTRIBUTES security, PHKEY result,
                        LPDWORD disposition);
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR sub_key, DWORD options, REGSAM desired, PHKEY result);
LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD size);
LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD size);

struct FILETIME;

// The name of the key's subkey number `index`, subkeys ordered without
// regard to case; the key must be open with KEY_ENUMERATE_SUB_KEYS.
// `*name_size` is the buffer's size in bytes and becomes the name's length
// without its terminator. ERROR_NO_MORE_ITEMS past the last subkey,
// ERROR_MORE_DATA when the name and its terminator do not fit. No class is
// kept, so `key_class` comes back empty; no write time either.
LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size, LPDWORD reserved,
                      LPSTR key_class, LPDWORD class_size, FILETIME* last_write_time);

// Deletes a key without subkeys, with its values: ERROR_ACCESS_DENIED for a
// key that has subkeys (as on Windows) or that the access rules keep from
// being written, ERROR_FILE_NOT_FOUND for a missing one. Handles still open
// on it then fail with ERROR_KEY_DELETED.
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR sub_key);

namespace kq {

inline constexpr std::string_view kRegistryDeniedKeysSetting = "registry-denied-keys";

// Keys separated by ";", each a hive (HKCU, HKLM, or their long names)
// alone or followed by "\" and a key path.
bool IsValidRegistryDeniedKeys(std::string_view value);

}  // namespace kq
