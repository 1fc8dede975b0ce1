/*
 * Gets round the read-only attribute, which makes Windows refuse to overwrite or delete a file, by
 * clearing it before either is tried.
 */
#include "install/common/writable_files.h"

#include "platform/core/last_error.h"
#include "platform/files/file_system.h"

namespace kq_install {

void ClearReadOnly(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return;
  DWORD kept = attributes & ~FILE_ATTRIBUTE_READONLY;
  // FILE_ATTRIBUTE_NORMAL stands for "no attribute" and only alone.
  if (kept == 0) kept = FILE_ATTRIBUTE_NORMAL;
  SetFileAttributesA(path, kept);
}

bool CopyWritable(const char* source, const char* target) {
  ClearReadOnly(target);
  if (!CopyFileA(source, target, FALSE)) return false;
  // CopyFileA gives the copy its source's attributes, so the target is cleared a second time.
  ClearReadOnly(target);
  return true;
}

bool DeleteWritable(const char* path) {
  ClearReadOnly(path);
  DeleteFileA(path);
  // The lookup decides, not DeleteFileA's result, which is a failure for a file that was missing
  // from the start.
  return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES;
}

}  // namespace kq_install
