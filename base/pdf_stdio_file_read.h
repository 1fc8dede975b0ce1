// FileRead over a file named in the ANSI code page: the PDF parser's reader.
#pragma once

#include <cstdio>

#include "base/file_stream.h"

class PdfStdioFileRead final : public FileRead {
 public:
  // Opens the file and measures its size once. A file that cannot be opened,
  // or of 2 GiB or more, sets the error flag.
  explicit PdfStdioFileRead(const char* path);

  bool HasError() const { return error_; }

  uint32_t GetSize() override { return static_cast<uint32_t>(size_); }
  // A block that crosses the end of the file is read up to the end and
  // succeeds; the rest of the caller's block is set to 0. A block that
  // starts at or past the end fails.
  bool ReadBlock(void* buffer, int64_t offset, uint32_t size) override;
  void Release() override;

 private:
  ~PdfStdioFileRead();

  bool error_ = true;
  FILE* file_ = nullptr;
  int32_t size_ = 0;
};
