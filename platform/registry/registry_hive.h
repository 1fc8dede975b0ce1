// One registry hive in memory and its file: the keys by path, each with its
// typed values. A key path is the names from the hive's root down, joined
// by "\"; the root key's path is empty. Keys and values are filed by their
// upper-cased names and keep the case they were created with.
//
// The file, UTF-8, one key a section:
//
//   [Software\Maker\Product]
//   "Batch" = REG_DWORD 1
//   "DestName" = REG_SZ "x.pdf"
//   "Blob" = REG_BINARY hex:01,ff
//
// A string value is written as text only when it ends in its terminator (the
// terminator is not shown); a DWORD as a number only when it has 4 bytes;
// every other value as hex, so that each value keeps its exact bytes. An
// unknown type is written as its number.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"

namespace kq {

enum class Hive { kCurrentUser, kLocalMachine };

// "HKCU" or "HKEY_CURRENT_USER", "HKLM" or "HKEY_LOCAL_MACHINE", in any case.
std::optional<Hive> ParseHiveName(std::string_view name);
std::string_view HiveLongName(Hive hive);

// HKEY_CLASSES_ROOT's key in HKEY_LOCAL_MACHINE.
inline constexpr std::u16string_view kClassesRootPath = u"Software\\Classes";

// A root key as a user names it: a hive, or "HKCR" or "HKEY_CLASSES_ROOT"
// (in any case) for kClassesRootPath of HKEY_LOCAL_MACHINE.
struct RootKey {
  Hive hive;
  std::u16string_view path;
};
std::optional<RootKey> ParseRootKeyName(std::string_view name);
// The hive's file in the machine root.
std::string_view HiveStoreName(Hive hive);

// A key's name: 1 to 255 units, no "\", no control character, no lone
// surrogate (so that the file can show it as it is).
bool IsValidKeyName(std::u16string_view name);

// A path of valid names joined by single "\"; empty for the root key.
bool IsValidKeyPath(std::u16string_view path);

struct RegistryValue {
  std::u16string name;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

class RegistryHive {
 public:
  RegistryHive();

  // Reads a hive file; false with a message naming the line for anything
  // that is not a hive as Text() writes it. The hive is then left as it was.
  bool Parse(std::string_view text, std::string* error);
  std::string Text(Hive hive) const;

  // The key's path in the case the hive keeps; nullopt when there is no such
  // key. `path` must be valid.
  std::optional<std::u16string> FindKey(std::u16string_view path) const;

  // Creates the key and every missing key above it; true when the key
  // itself is new. `path` must be valid.
  bool CreateKey(std::u16string_view path);

  // Null when the key or the value does not exist. The empty name is the
  // key's default value.
  const RegistryValue* FindValue(std::u16string_view key_path, std::u16string_view name) const;

  // Adds or replaces a value of an existing key; a replaced value keeps its
  // name's case. False when the key does not exist.
  bool SetValue(std::u16string_view key_path, RegistryValue value);

  // The names of the key's direct subkeys, in the case they keep, ordered
  // without regard to case; empty when the key does not exist.
  std::vector<std::u16string> SubkeyNames(std::u16string_view key_path) const;

  // Removes a key that has no subkeys, with its values; false when it does
  // not exist, has subkeys or is the root.
  bool RemoveKey(std::u16string_view key_path);

 private:
  struct Key {
    std::u16string path;
    std::map<std::u16string, RegistryValue> values;  // by upper-cased name
  };

  std::map<std::u16string, Key> keys_;  // by upper-cased path

  // Files a key read from a hive whose parent is already filed;
  // `parent_end` is the position of the last "\" in `upper`, npos for a
  // top-level key. The root key (empty path) is always there.
  Key& AddListedKey(std::u16string_view path, std::u16string upper, size_t parent_end);
};

}  // namespace kq
