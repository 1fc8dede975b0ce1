// The one size limit of the codecs and bitmaps: every buffer whose size
// follows from input data is computed in 64 bits and refused above this many
// bytes.
#pragma once

#include <cstdint>

constexpr uint64_t kMaxCodecBufferSize = 0x7FFFFFFF;

// a × b, or false when the product overflows or passes the limit.
inline bool MultiplyWithinLimit(uint64_t a, uint64_t b, uint64_t* product) {
  return !__builtin_mul_overflow(a, b, product) && *product <= kMaxCodecBufferSize;
}

// Whole bytes taken by `pixels` × `components` samples of `bits` bits each,
// or false when that passes the limit.
inline bool PackedRowBytes(uint64_t pixels, uint64_t components, uint64_t bits, uint64_t* bytes) {
  uint64_t samples = 0;
  uint64_t total_bits = 0;
  if (__builtin_mul_overflow(pixels, components, &samples) ||
      __builtin_mul_overflow(samples, bits, &total_bits)) {
    return false;
  }
  *bytes = total_bits / 8 + (total_bits % 8 != 0);
  return *bytes <= kMaxCodecBufferSize;
}
