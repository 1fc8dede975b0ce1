/*
 * Joins a folder and a file name in the separator style the folder already uses, and cuts the
 * running program's path down to its folder, keeping the last separator so that a name can follow
 * directly.
 */
#include "pdf/core/resource_path.h"

#include <cstring>

#include "platform/modules/module_file_name.h"

namespace {

bool IsSeparator(uint8_t byte) { return byte == '\\' || byte == '/'; }

}  // namespace

ByteString JoinResourcePath(ByteStringView folder, ByteStringView file_name) {
  const int32_t length = folder.GetLength();
  if (length == 0 || IsSeparator(folder[length - 1])) return ByteString(folder, file_name);
  const bool uses_slash = std::memchr(folder.GetPtr(), '/', length) != nullptr;
  return ByteString(ByteString(folder, uses_slash ? "/" : "\\"), file_name);
}

ByteString ProgramFolder() {
  // The length Windows allows a path; longer ones are not looked at.
  constexpr DWORD kMaxPath = 260;
  char path[kMaxPath + 1];
  const DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
  // A result as large as the buffer means the path was cut short, so it is refused like a failure.
  if (length == 0 || length >= sizeof(path)) return ByteString();
  int32_t end = static_cast<int32_t>(length);
  while (end > 0 && !IsSeparator(static_cast<uint8_t>(path[end - 1]))) --end;
  return ByteString(path, end);
}
