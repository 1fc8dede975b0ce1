/*
 * Reads blocks of a stdio file whose size is measured once, at opening. Reads are bounded by that
 * stored size, and a block reaching past it is filled up with zeros.
 */
#include "base/pdf_stdio_file_read.h"

#include <algorithm>
#include <cstring>

#include "base/stdio_file_size.h"
#include "platform/files/mapped_fopen.h"

PdfStdioFileRead::PdfStdioFileRead(const char* path) {
  file_ = kq::OpenMappedFile(path, "rb");
  if (!file_) return;
  const int64_t size = MeasureFileSize(file_);
  if (size < 0 || size > INT32_MAX) {
    std::fclose(file_);
    file_ = nullptr;
    return;
  }
  size_ = static_cast<int32_t>(size);
  // error_ starts out true, so each early return above leaves the reader failed.
  error_ = false;
}

PdfStdioFileRead::~PdfStdioFileRead() {
  if (file_) std::fclose(file_);
}

bool PdfStdioFileRead::ReadBlock(void* buffer, int64_t offset, uint32_t size) {
  if (error_ || !buffer || offset < 0 || offset >= size_) return false;
  // With size_ 100, offset 90 and size 20, count is 10 and the last 10 bytes of the buffer are
  // cleared below.
  const uint32_t count = std::min(size, static_cast<uint32_t>(size_ - offset));
  if (fseeko(file_, offset, SEEK_SET) != 0) return false;
  if (std::fread(buffer, 1, count, file_) != count) return false;
  // Stale bytes past the end would travel on as data.
  std::memset(static_cast<uint8_t*>(buffer) + count, 0, size - count);
  return true;
}

void PdfStdioFileRead::Release() { delete this; }
