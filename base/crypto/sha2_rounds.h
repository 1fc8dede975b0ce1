// The compression function shared by SHA-256 and SHA-512: the same rounds
// over words of 32 or 64 bits. Each digest gives its family:
//   Word            uint32_t or uint64_t
//   kRounds         64 or 80, a multiple of 8
//   kRoundConstants one a round
//   kRotations      the counts of its four sigma functions
//   Load            a big-endian word of the block
#pragma once

#include <cstdint>

#include "platform/core/byte_order.h"

// {rotate, rotate, shift} for the small sigma functions, {rotate, rotate,
// rotate} for the big ones.
struct Sha2Rotations {
  int small0[3];
  int small1[3];
  int big0[3];
  int big1[3];
};

namespace sha2_rounds {

inline uint32_t RotateRight(uint32_t word, int count) { return RotateRight32(word, count); }
inline uint64_t RotateRight(uint64_t word, int count) { return RotateRight64(word, count); }

template <typename Word>
inline Word SmallSigma(Word x, const int (&counts)[3]) {
  return RotateRight(x, counts[0]) ^ RotateRight(x, counts[1]) ^ x >> counts[2];
}

template <typename Word>
inline Word BigSigma(Word x, const int (&counts)[3]) {
  return RotateRight(x, counts[0]) ^ RotateRight(x, counts[1]) ^ RotateRight(x, counts[2]);
}

// One round; the caller rotates the roles of the eight registers instead of
// moving their values.
template <typename Family, typename Word = typename Family::Word>
inline void Step(Word a, Word b, Word c, Word& d, Word e, Word f, Word g, Word& h,
                 Word constant_plus_word) {
  const Word choose = g ^ (e & (f ^ g));
  const Word majority = (a & b) | (c & (a | b));
  const Word t1 = h + BigSigma(e, Family::kRotations.big1) + choose + constant_plus_word;
  d += t1;
  h = t1 + BigSigma(a, Family::kRotations.big0) + majority;
}

// Word t of the message schedule over a ring that holds the last 16 words.
// Expanding the schedule ahead into all its words lets the compiler pair
// its stores in ways that stall the loads that follow.
template <typename Family, typename Word = typename Family::Word>
inline Word ScheduleWord(Word (&ring)[16], int t) {
  if (t < 16) return ring[t];
  Word& word = ring[t & 15];
  word += SmallSigma(ring[(t - 2) & 15], Family::kRotations.small1) + ring[(t - 7) & 15] +
          SmallSigma(ring[(t - 15) & 15], Family::kRotations.small0);
  return word;
}

}  // namespace sha2_rounds

// Compresses one block of 16 words into `state`.
template <typename Family, typename Word = typename Family::Word>
void Sha2Compress(Word (&state)[8], const uint8_t* block) {
  using sha2_rounds::ScheduleWord;
  using sha2_rounds::Step;
  Word ring[16];
  for (int t = 0; t < 16; ++t) ring[t] = Family::Load(block + sizeof(Word) * t);

  Word a = state[0], b = state[1], c = state[2], d = state[3];
  Word e = state[4], f = state[5], g = state[6], h = state[7];
  const Word* k = Family::kRoundConstants;
  // Eight rounds a turn, fully unrolled: with the schedule indices constant
  // the rounds run a third faster than as a loop.
#pragma GCC unroll 10
  for (int t = 0; t < Family::kRounds; t += 8) {
    Step<Family>(a, b, c, d, e, f, g, h, k[t] + ScheduleWord<Family>(ring, t));
    Step<Family>(h, a, b, c, d, e, f, g, k[t + 1] + ScheduleWord<Family>(ring, t + 1));
    Step<Family>(g, h, a, b, c, d, e, f, k[t + 2] + ScheduleWord<Family>(ring, t + 2));
    Step<Family>(f, g, h, a, b, c, d, e, k[t + 3] + ScheduleWord<Family>(ring, t + 3));
    Step<Family>(e, f, g, h, a, b, c, d, k[t + 4] + ScheduleWord<Family>(ring, t + 4));
    Step<Family>(d, e, f, g, h, a, b, c, k[t + 5] + ScheduleWord<Family>(ring, t + 5));
    Step<Family>(c, d, e, f, g, h, a, b, k[t + 6] + ScheduleWord<Family>(ring, t + 6));
    Step<Family>(b, c, d, e, f, g, h, a, k[t + 7] + ScheduleWord<Family>(ring, t + 7));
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
