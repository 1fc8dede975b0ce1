// The compressed data of the JPEG 2000 module: the caller's bytes, read in
// order or from any position.
#pragma once

#include <cstdint>

#include "jpeg2000/jp2/j2k_compressed_source.h"

class JpxMemorySource : public j2k_compressed_source {
 public:
  JpxMemorySource(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}

  bool close() override;
  int query_capabilities() override { return kJ2kSourceSequential | kJ2kSourceSeekable; }
  // Copies what is left up to `count`; 0 at or past the end.
  int read(uint8_t* buffer, int count) override;
  // False for a negative offset; a position past the end reads nothing.
  bool seek(int offset) override;
  // -1 after close.
  int tell() override { return data_ ? int(position_) : -1; }

 private:
  const uint8_t* data_;
  uint32_t size_;
  int64_t position_ = 0;
};
