// The decoder's abstract byte source. Everything the decoder reads, a raw
// code-stream or a JP2 file, comes through one of these.
#pragma once

#include <cstdint>

#include "base/memory_manager.h"

// Capability bits of a source.
constexpr int kJ2kSourceSequential = 1;  // `read` delivers the bytes in order
constexpr int kJ2kSourceSeekable = 2;    // `seek` and `tell` are meaningful
constexpr int kJ2kSourceCache = 4;       // a cache of data-bins (none in this system)

// No bound: the largest length or offset a source expresses (its offsets
// are signed 32-bit).
constexpr int kJ2kUnbounded = 0x7FFFFFFF;

class j2k_compressed_source : public ManagedObject {
 public:
  j2k_compressed_source() = default;
  j2k_compressed_source(const j2k_compressed_source&) = delete;
  j2k_compressed_source& operator=(const j2k_compressed_source&) = delete;
  virtual ~j2k_compressed_source() = default;

  virtual bool close() { return true; }
  virtual int query_capabilities() { return kJ2kSourceSequential; }
  // Delivers up to `count` bytes; fewer means the source is exhausted.
  virtual int read(uint8_t* buffer, int count) = 0;
  virtual bool seek(int offset) { return false; }
  virtual int tell() { return -1; }
  // Only a cache of data-bins answers true.
  virtual bool select_tile_header_bin(int tile_number, int tile_count) { return false; }
  virtual bool select_precinct_bin(int precinct_id) { return false; }
};
