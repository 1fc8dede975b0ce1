// FileRead over a block of memory that it does not own: the PDF parser's
// reader of decoded object streams.
#pragma once

#include "base/file_stream.h"

class PdfMemoryFileRead final : public FileRead {
 public:
  // The block must outlive the reader.
  PdfMemoryFileRead(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}

  uint32_t GetSize() override { return size_; }
  // Only whole blocks inside the data are read; anything else fails and
  // leaves the buffer untouched.
  bool ReadBlock(void* buffer, int64_t offset, uint32_t size) override;
  void Release() override;

 private:
  ~PdfMemoryFileRead() = default;

  const uint8_t* data_;
  uint32_t size_;
};
