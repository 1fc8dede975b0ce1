#include "base/crypto/sha256.h"

#include "base/byte_order.h"
#include "base/crypto/digest_blocks.h"

namespace {

// The first 32 bits of the fractional parts of the cube roots of the first
// 64 primes.
constexpr uint32_t kRoundConstants[64] = {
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

inline uint32_t SmallSigma0(uint32_t x) {
  return RotateRight32(x, 7) ^ RotateRight32(x, 18) ^ x >> 3;
}
inline uint32_t SmallSigma1(uint32_t x) {
  return RotateRight32(x, 17) ^ RotateRight32(x, 19) ^ x >> 10;
}
inline uint32_t BigSigma0(uint32_t x) {
  return RotateRight32(x, 2) ^ RotateRight32(x, 13) ^ RotateRight32(x, 22);
}
inline uint32_t BigSigma1(uint32_t x) {
  return RotateRight32(x, 6) ^ RotateRight32(x, 11) ^ RotateRight32(x, 25);
}

// One round; the caller rotates the roles of the eight registers instead of
// moving their values.
inline void Step(uint32_t a, uint32_t b, uint32_t c, uint32_t& d, uint32_t e, uint32_t f,
                 uint32_t g, uint32_t& h, uint32_t constant_plus_word) {
  const uint32_t choose = g ^ (e & (f ^ g));
  const uint32_t majority = (a & b) | (c & (a | b));
  const uint32_t t1 = h + BigSigma1(e) + choose + constant_plus_word;
  d += t1;
  h = t1 + BigSigma0(a) + majority;
}

// Word t of the message schedule over a ring that holds the last 16 words.
// Expanding the schedule ahead into 64 words lets the compiler pair its
// stores in ways that stall the loads that follow.
inline uint32_t ScheduleWord(uint32_t (&ring)[16], int t) {
  if (t < 16) return ring[t];
  uint32_t& word = ring[t & 15];
  word += SmallSigma1(ring[(t - 2) & 15]) + ring[(t - 7) & 15] + SmallSigma0(ring[(t - 15) & 15]);
  return word;
}

void Compress(uint32_t (&state)[8], const uint8_t* block) {
  uint32_t ring[16];
  for (int t = 0; t < 16; ++t) ring[t] = LoadBigEndian32(block + 4 * t);

  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
  const uint32_t* k = kRoundConstants;
  // Eight rounds a turn, fully unrolled: with the schedule indices constant
  // the rounds run a third faster than as a loop.
#pragma GCC unroll 8
  for (int t = 0; t < 64; t += 8) {
    Step(a, b, c, d, e, f, g, h, k[t] + ScheduleWord(ring, t));
    Step(h, a, b, c, d, e, f, g, k[t + 1] + ScheduleWord(ring, t + 1));
    Step(g, h, a, b, c, d, e, f, k[t + 2] + ScheduleWord(ring, t + 2));
    Step(f, g, h, a, b, c, d, e, k[t + 3] + ScheduleWord(ring, t + 3));
    Step(e, f, g, h, a, b, c, d, k[t + 4] + ScheduleWord(ring, t + 4));
    Step(d, e, f, g, h, a, b, c, k[t + 5] + ScheduleWord(ring, t + 5));
    Step(c, d, e, f, g, h, a, b, k[t + 6] + ScheduleWord(ring, t + 6));
    Step(b, c, d, e, f, g, h, a, k[t + 7] + ScheduleWord(ring, t + 7));
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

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
  AppendToDigestBlocks(buffer, byte_count_low % kDigestBlockSize, data, length,
                       [this](const uint8_t* block) { Compress(state, block); });
  byte_count_low += length;
  if (byte_count_low < length) ++byte_count_high;
}

void Sha256Context::Finish(uint8_t digest[kSha256DigestSize]) {
  uint8_t length_field[8];
  StoreBigEndian32(length_field, byte_count_high << 3 | byte_count_low >> 29);
  StoreBigEndian32(length_field + 4, byte_count_low << 3);
  PadLastDigestBlocks(buffer, byte_count_low % kDigestBlockSize, length_field,
                      [this](const uint8_t* block) { Compress(state, block); });
  for (int i = 0; i < 8; ++i) StoreBigEndian32(digest + 4 * i, state[i]);
}
