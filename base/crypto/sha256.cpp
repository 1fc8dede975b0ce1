/*
 * Computes SHA-256 over a message given in pieces, with the rounds taken from Sha2Compress and the
 * buffering from the shared block helpers. Start comes first, Update compresses full blocks and
 * keeps the remainder, and Finish pads and writes the eight state words big-endian. The fill level
 * of the buffer is not stored but taken from the byte count modulo 64, which stays right when the
 * low word wraps because 2^32 is a multiple of 64.
 */
#include "base/crypto/sha256.h"

#include "base/crypto/digest_blocks.h"
#include "base/crypto/sha2_rounds.h"
#include "platform/core/byte_order.h"

namespace {

// Passed as a template argument, so the round count and rotations are compile-time constants in
// the shared rounds.
struct Sha256Family {
  using Word = uint32_t;
  static constexpr int kRounds = 64;
  // The first 32 bits of the fractional parts of the cube roots of the
  // first 64 primes.
  static constexpr Word kRoundConstants[kRounds] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
      0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
      0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
      0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
      0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
      0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
      0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
      0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
      0xc67178f2};
  static constexpr Sha2Rotations kRotations = {{7, 18, 3}, {17, 19, 10}, {2, 13, 22}, {6, 11, 25}};
  static Word Load(const uint8_t* bytes) { return LoadBigEndian32(bytes); }
};

}  // namespace

void Sha256Context::Start() {
  byte_count_low = 0;
  byte_count_high = 0;
  // The first 32 bits of the fractional parts of the square roots of the
  // first eight primes.
  state[0] = 0x6a09e667;
  state[1] = 0xbb67ae85;
  state[2] = 0x3c6ef372;
  state[3] = 0xa54ff53a;
  state[4] = 0x510e527f;
  state[5] = 0x9b05688c;
  state[6] = 0x1f83d9ab;
  state[7] = 0x5be0cd19;
}

void Sha256Context::Update(const uint8_t* data, uint32_t length) {
  // Uses the count from before this call, so the additions below have to come after it.
  AppendToDigestBlocks(buffer, byte_count_low % kDigestBlockSize, data, length,
                       [this](const uint8_t* block) { Sha2Compress<Sha256Family>(state, block); });
  byte_count_low += length;
  if (byte_count_low < length) ++byte_count_high;
}

void Sha256Context::Finish(uint8_t digest[kSha256DigestSize]) {
  uint8_t length_field[8];
  // Turns bytes into bits across both words: the top three bits of the low word move up, so
  // 0x20000000 bytes store as high 1, low 0.
  StoreBigEndian32(length_field, byte_count_high << 3 | byte_count_low >> 29);
  StoreBigEndian32(length_field + 4, byte_count_low << 3);
  PadLastDigestBlocks(buffer, byte_count_low % kDigestBlockSize, length_field,
                      [this](const uint8_t* block) { Sha2Compress<Sha256Family>(state, block); });
  for (int i = 0; i < 8; ++i) StoreBigEndian32(digest + 4 * i, state[i]);
}
