// MD5 message digest (RFC 1321): the key derivation hash of PDF encryption.
#pragma once

#include <cstdint>

constexpr uint32_t kMd5DigestSize = 16;

// A plain record on the caller's side; Start before the first Update.
struct Md5Context {
  uint32_t bit_count_low;
  uint32_t bit_count_high;
  uint32_t state[4];  // A, B, C, D
  uint8_t buffer[64];

  void Start();
  void Update(const uint8_t* data, uint32_t length);
  void Finish(uint8_t digest[kMd5DigestSize]);
};

void Md5Digest(const uint8_t* data, uint32_t length, uint8_t digest[kMd5DigestSize]);
