#include "base/crypto/sha1.h"

#include "base/crypto/digest_blocks.h"
#include "platform/core/byte_order.h"

namespace {

struct Choose {
  uint32_t operator()(uint32_t x, uint32_t y, uint32_t z) const { return z ^ (x & (y ^ z)); }
};
struct Parity {
  uint32_t operator()(uint32_t x, uint32_t y, uint32_t z) const { return x ^ y ^ z; }
};
struct Majority {
  uint32_t operator()(uint32_t x, uint32_t y, uint32_t z) const {
    return (x & y) | (z & (x | y));
  }
};

// One step; the caller rotates the roles of the five registers instead of
// moving their values.
template <typename Mix>
inline void Step(uint32_t a, uint32_t& b, uint32_t c, uint32_t d, uint32_t& e,
                 uint32_t constant_plus_word) {
  e += RotateLeft32(a, 5) + Mix()(b, c, d) + constant_plus_word;
  b = RotateLeft32(b, 30);
}

// Word t of the message schedule, for t of 16 and more, over a ring that
// holds the last 16 words. Expanding the schedule ahead into 80 words lets
// the compiler pair its stores in ways that stall the loads that follow.
inline uint32_t ExpandWord(uint32_t (&ring)[16], int t) {
  uint32_t& word = ring[t & 15];
  word = RotateLeft32(ring[(t - 3) & 15] ^ ring[(t - 8) & 15] ^ ring[(t - 14) & 15] ^ word, 1);
  return word;
}

// Twenty steps with one mixing function and constant, starting at step
// `first`. Always inlined, and unrolled so that the schedule indices are
// constants: as a call, or as a loop, it runs a third slower.
template <typename Mix>
[[gnu::always_inline]] inline void Round(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d,
                                         uint32_t& e, uint32_t (&ring)[16], int first,
                                         uint32_t constant) {
  auto word = [&ring](int t) { return t < 16 ? ring[t] : ExpandWord(ring, t); };
#pragma GCC unroll 4
  for (int t = first; t < first + 20; t += 5) {
    Step<Mix>(a, b, c, d, e, constant + word(t));
    Step<Mix>(e, a, b, c, d, constant + word(t + 1));
    Step<Mix>(d, e, a, b, c, constant + word(t + 2));
    Step<Mix>(c, d, e, a, b, constant + word(t + 3));
    Step<Mix>(b, c, d, e, a, constant + word(t + 4));
  }
}

void Compress(uint32_t (&state)[5], const uint8_t* block) {
  uint32_t ring[16];
  for (int t = 0; t < 16; ++t) ring[t] = LoadBigEndian32(block + 4 * t);

  uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
  Round<Choose>(a, b, c, d, e, ring, 0, 0x5A827999);
  Round<Parity>(a, b, c, d, e, ring, 20, 0x6ED9EBA1);
  Round<Majority>(a, b, c, d, e, ring, 40, 0x8F1BBCDC);
  Round<Parity>(a, b, c, d, e, ring, 60, 0xCA62C1D6);
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
}

}  // namespace

void Sha1Context::Start() {
  state[0] = 0x67452301;
  state[1] = 0xEFCDAB89;
  state[2] = 0x98BADCFE;
  state[3] = 0x10325476;
  state[4] = 0xC3D2E1F0;
  buffered = 0;
  byte_count_high = 0;
  byte_count_low = 0;
}

void Sha1Context::Update(const uint8_t* data, uint32_t length) {
  AppendToDigestBlocks(buffer, buffered, data, length,
                       [this](const uint8_t* block) { Compress(state, block); });
  buffered = (buffered + length) % kDigestBlockSize;
  byte_count_low += length;
  if (byte_count_low < length) ++byte_count_high;
}

void Sha1Context::Finish(uint8_t digest[kSha1DigestSize]) {
  uint8_t length_field[8];
  StoreBigEndian32(length_field, byte_count_high << 3 | byte_count_low >> 29);
  StoreBigEndian32(length_field + 4, byte_count_low << 3);
  PadLastDigestBlocks(buffer, buffered, length_field,
                      [this](const uint8_t* block) { Compress(state, block); });
  for (int i = 0; i < 5; ++i) StoreBigEndian32(digest + 4 * i, state[i]);
}
