// Reading and writing a hive's file in this process's machine root. The
// registry calls and kq-machine share these; a change reads and writes the
// file while holding its StoreLock (store_file.h).
#pragma once

#include <string>

#include "platform/registry/registry_hive.h"

namespace kq {

// Far above what the product stores; keeps a damaged or hostile file from
// being read without bound, and a write from making one.
inline constexpr size_t kMaxHiveFileSize = 16 << 20;

// False with a message when there is no usable machine root.
bool HiveFilePath(Hive hive, std::string* path, std::string* error);

// A hive not yet written reads as an empty one. False with a message that
// names the file (and the line) when it cannot be read or is damaged.
bool ReadHiveFile(const std::string& path, RegistryHive* hive, std::string* error);

enum class HiveWrite { kWritten, kTooLarge, kFailed };

// Replaces the file in one step, unless the hive has grown past
// kMaxHiveFileSize or the file cannot be written (then with a message).
HiveWrite WriteHiveFile(Hive which, const std::string& path, const RegistryHive& hive,
                        std::string* error);

}  // namespace kq
