// FileRead over a file named by a wide-character path: the image route's
// reader of TIFF files.
#pragma once

#include <cstdio>

#include "base/file_stream.h"
#include "platform/core/windows_types.h"

class StdioFileRead final : public FileRead {
 public:
  // Seeks to the end each time; 0 when the file did not open.
  uint32_t GetSize() override;
  // One block or nothing: a block that crosses the end of the file fails.
  bool ReadBlock(void* buffer, int64_t offset, uint32_t size) override;
  void Release() override;

 private:
  friend StdioFileRead* OpenFileRead(const WCHAR* path);
  StdioFileRead() = default;
  ~StdioFileRead();

  FILE* file_ = nullptr;  // null when the open failed
};

// Opens the file for reading. A failed open still gives the object, which
// then reads nothing; null only when the object cannot be allocated. A file
// of 4 GiB or more, whose size GetSize cannot give, is a failed open.
StdioFileRead* OpenFileRead(const WCHAR* path);
