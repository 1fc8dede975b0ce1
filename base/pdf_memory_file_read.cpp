/*
 * Serves bounds-checked block reads by copying out of a memory block that the caller owns.
 */
#include "base/pdf_memory_file_read.h"

#include <cstring>

bool PdfMemoryFileRead::ReadBlock(void* buffer, int64_t offset, uint32_t size) {
  // Compared piece by piece: offset + size could wrap.
  if (!buffer || offset < 0 || offset > int64_t{size_}) return false;
  // The offset is at most size_ here, so the subtraction cannot wrap; 0 bytes at the very end
  // succeed.
  if (size > size_ - static_cast<uint32_t>(offset)) return false;
  if (size > 0) std::memcpy(buffer, data_ + offset, size);
  return true;
}

void PdfMemoryFileRead::Release() { delete this; }
