// SHA-256 message digest (FIPS 180-2): the key derivation hash of the
// AES-256 PDF encryption revision.
#pragma once

#include <cstdint>

constexpr uint32_t kSha256DigestSize = 32;

// A plain record on the caller's side; Start before the first Update.
struct Sha256Context {
  uint32_t byte_count_low;
  uint32_t byte_count_high;
  uint32_t state[8];  // H0 to H7
  uint8_t buffer[64];

  void Start();
  void Update(const uint8_t* data, uint32_t length);
  void Finish(uint8_t digest[kSha256DigestSize]);
};
