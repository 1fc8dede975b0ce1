// Small helpers shared by the codec tests.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/memory_manager.h"
#include "tests/support/memory_guard.h"

namespace kqtest {

using Bytes = std::vector<uint8_t>;

inline Bytes RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& byte : bytes) byte = uint8_t(random());
  return bytes;
}

inline Bytes BytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Takes over a buffer that a codec entry handed back through out-parameters.
struct OutBuffer {
  uint8_t* data = nullptr;
  uint32_t size = 0;

  OutBuffer() = default;
  OutBuffer(const OutBuffer&) = delete;
  OutBuffer& operator=(const OutBuffer&) = delete;
  ~OutBuffer() { MemFree(data); }

  Bytes ToBytes() const { return data ? Bytes(data, data + size) : Bytes(); }
};

// The predictor parameters of FlateOrLzwDecode.
struct PredictorParams {
  int predictor;
  int colors;
  int bits;
  int columns;
};

// What one FlateOrLzwDecode call gave: its result, the bytes, and whether
// it handed out a buffer at all.
struct Decoded {
  int32_t consumed;
  Bytes data;
  bool has_buffer;
};

// A test allocator under the memory manager for the object's life.
struct InstalledTestAllocator : TestAllocator {
  MemoryManagerGuard guard{table()};

  // Fails only the k-th request from now on (1 is the next one).
  void FailRequestNumber(long k) { fail_only = requests + k - 1; }
};

}  // namespace kqtest
