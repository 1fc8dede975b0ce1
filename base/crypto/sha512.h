// SHA-512 and SHA-384 message digests (FIPS 180-4): with SHA-256 the hashes
// that the passwords of AES-256 PDF encryption revision 6 go through.
#pragma once

#include <cstdint>

constexpr uint32_t kSha384DigestSize = 48;
constexpr uint32_t kSha512DigestSize = 64;

// A plain record on the caller's side; Start before the first Update.
struct Sha512Context {
  uint64_t byte_count;
  uint64_t state[8];  // H0 to H7
  uint8_t buffer[128];

  void Start();
  void Update(const uint8_t* data, uint32_t length);
  void Finish(uint8_t digest[kSha512DigestSize]);
};

// SHA-384 runs the rounds of SHA-512 from its own initial values and gives
// the first six words of the final state.
struct Sha384Context : Sha512Context {
  void Start();
  void Finish(uint8_t digest[kSha384DigestSize]);
};
