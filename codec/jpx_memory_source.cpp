/*
 * Serves reads from the caller's bytes through one position that read advances and seek sets;
 * close drops the pointer, after which reads return 0.
 */
#include "codec/jpx_memory_source.h"

#include <algorithm>
#include <cstring>

bool JpxMemorySource::close() {
  data_ = nullptr;
  return true;
}

int JpxMemorySource::read(uint8_t* buffer, int count) {
  if (!data_ || count <= 0 || position_ >= int64_t(size_)) return 0;
  // With 10 bytes, position 8 and count 5, 2 bytes are copied.
  const int64_t copied = std::min<int64_t>(count, int64_t(size_) - position_);
  std::memcpy(buffer, data_ + position_, size_t(copied));
  position_ += copied;
  return int(copied);
}

bool JpxMemorySource::seek(int offset) {
  if (offset < 0) return false;
  position_ = offset;
  return true;
}
