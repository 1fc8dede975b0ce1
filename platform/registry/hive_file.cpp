/*
 * Moves a hive between its text file and memory, within one size limit both ways. No lock is taken
 * here, so a caller that changes a hive must hold the file's lock from the read to the write.
 */
#include "platform/registry/hive_file.h"

#include "platform/machine/file_io.h"
#include "platform/machine/store_file.h"

namespace kq {

bool HiveFilePath(Hive hive, std::string* path, std::string* error) {
  return MachineStorePath(HiveStoreName(hive), path, error);
}

bool ReadHiveFile(const std::string& path, RegistryHive* hive, std::string* error) {
  std::string text;
  if (!ReadStore(path, kMaxHiveFileSize, &text, error)) return false;
  if (!hive->Parse(text, error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

HiveWrite WriteHiveFile(Hive which, const std::string& path, const RegistryHive& hive,
                        std::string* error) {
  // Measured before the file is touched, so a hive that is too large leaves the old file as it
  // was.
  const std::string text = hive.Text(which);
  if (text.size() > kMaxHiveFileSize) {
    *error = path + " would grow past " + std::to_string(kMaxHiveFileSize) + " bytes";
    return HiveWrite::kTooLarge;
  }
  return ReplaceFile(path, text, error) ? HiveWrite::kWritten : HiveWrite::kFailed;
}

}  // namespace kq
