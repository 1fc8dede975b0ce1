/*
 * Computes MD5 over a message fed in pieces. Start sets the initial state, Update folds full
 * 64-byte blocks into it and keeps the remainder in the buffer, and Finish pads, folds the last
 * one or two blocks and writes the state out. The bit count serves twice: as the length field and,
 * through its low bits, as the number of bytes waiting in the buffer. Finish leaves the state
 * changed, so another message needs Start again.
 */
#include "base/crypto/md5.h"

#include "base/crypto/digest_blocks.h"
#include "platform/core/byte_order.h"

namespace {

// floor(|sin(i + 1)| * 2^32), the additive constant of step i.
constexpr uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};

// A bitwise choice: where x has a 1 the result takes the bit of y, since z ^ y ^ z = y, and
// elsewhere that of z.
struct MixF {
  uint32_t operator()(uint32_t x, uint32_t y, uint32_t z) const { return z ^ (x & (y ^ z)); }
};
// The same choice with z as the selector: x where z has a 1, y elsewhere.
struct MixG {
  uint32_t operator()(uint32_t x, uint32_t y, uint32_t z) const { return y ^ (z & (x ^ y)); }
};
struct MixH {
  uint32_t operator()(uint32_t x, uint32_t y, uint32_t z) const { return x ^ y ^ z; }
};
struct MixI {
  uint32_t operator()(uint32_t x, uint32_t y, uint32_t z) const { return y ^ (x | ~z); }
};

// One round of 16 steps, written four at a time so that the roles of the
// four registers rotate without moving values. Step i of the round reads
// message word (first + stride * i) mod 16. Unrolled so that the word
// indices are constants (about a sixth faster).
template <typename Mix>
inline void Round(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t* words,
                  const uint32_t* sines, int first, int stride, const int (&shifts)[4]) {
  const Mix mix;
  auto step = [&](uint32_t& w, uint32_t x, uint32_t y, uint32_t z, int i, int shift) {
    // The strides in use are odd, so the 16 steps of a round read every word once: first 1 and
    // stride 5 give words 1, 6, 11, 0 and so on. The sum wraps modulo 2^32, as the algorithm
    // requires.
    w = x + RotateLeft32(w + mix(x, y, z) + words[(first + stride * i) & 15] + sines[i], shift);
  };
#pragma GCC unroll 4
  // Four steps bring each register back to its own role, so every turn starts from the same order.
  for (int i = 0; i < 16; i += 4) {
    step(a, b, c, d, i, shifts[0]);
    step(d, a, b, c, i + 1, shifts[1]);
    step(c, d, a, b, i + 2, shifts[2]);
    step(b, c, d, a, i + 3, shifts[3]);
  }
}

void Compress(uint32_t (&state)[4], const uint8_t* block) {
  uint32_t words[16];
  for (int i = 0; i < 16; ++i) words[i] = LoadLittleEndian32(block + 4 * i);

  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  Round<MixF>(a, b, c, d, words, kSines, 0, 1, {7, 12, 17, 22});
  Round<MixG>(a, b, c, d, words, kSines + 16, 1, 5, {5, 9, 14, 20});
  Round<MixH>(a, b, c, d, words, kSines + 32, 5, 3, {4, 11, 16, 23});
  Round<MixI>(a, b, c, d, words, kSines + 48, 0, 7, {6, 10, 15, 21});
  // Adding the incoming state keeps the block function from being undone by running the steps
  // backwards.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

}  // namespace

void Md5Context::Start() {
  bit_count_low = 0;
  bit_count_high = 0;
  state[0] = 0x67452301;
  state[1] = 0xEFCDAB89;
  state[2] = 0x98BADCFE;
  state[3] = 0x10325476;
}

void Md5Context::Update(const uint8_t* data, uint32_t length) {
  // Must be read before the count moves on, since it says where the new data joins the buffer.
  const uint32_t buffered = (bit_count_low >> 3) % kDigestBlockSize;
  const uint32_t added_bits = length << 3;
  bit_count_low += added_bits;
  // An unsigned sum smaller than its addend has wrapped, which is the carry into the high word.
  if (bit_count_low < added_bits) ++bit_count_high;
  // Adds the three bits that the shift by 3 pushed out: a length of 0x20000000 gives 0 low bits
  // and 1 here.
  bit_count_high += length >> 29;
  AppendToDigestBlocks(buffer, buffered, data, length,
                       [this](const uint8_t* block) { Compress(state, block); });
}

void Md5Context::Finish(uint8_t digest[kMd5DigestSize]) {
  uint8_t length_field[8];
  // Low word first, so that the two words form one little-endian 64-bit count.
  StoreLittleEndian32(length_field, bit_count_low);
  StoreLittleEndian32(length_field + 4, bit_count_high);
  PadLastDigestBlocks(buffer, (bit_count_low >> 3) % kDigestBlockSize, length_field,
                      [this](const uint8_t* block) { Compress(state, block); });
  for (int i = 0; i < 4; ++i) StoreLittleEndian32(digest + 4 * i, state[i]);
}

void Md5Digest(const uint8_t* data, uint32_t length, uint8_t digest[kMd5DigestSize]) {
  Md5Context context;
  context.Start();
  context.Update(data, length);
  context.Finish(digest);
}
