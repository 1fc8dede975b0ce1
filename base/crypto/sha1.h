// SHA-1 message digest (FIPS 180).
#pragma once

#include <cstdint>

constexpr uint32_t kSha1DigestSize = 20;

// A plain record on the caller's side; Start before the first Update.
struct Sha1Context {
  uint32_t state[5];  // H0 to H4
  uint8_t buffer[64];
  uint32_t buffered;  // bytes waiting in `buffer`
  uint32_t byte_count_high;
  uint32_t byte_count_low;

  void Start();
  void Update(const uint8_t* data, uint32_t length);
  void Finish(uint8_t digest[kSha1DigestSize]);
};
