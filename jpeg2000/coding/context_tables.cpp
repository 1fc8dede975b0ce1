/*
 * Precomputes, for every possible neighbourhood, the context a sample is decoded in, so that the
 * coding passes need only a lookup. The neighbour flags in the index are counted by direction, and
 * small rule functions turn the counts into a context. Everything is built once inside a
 * function-local static, and callers get a view of pointers into that same object.
 */
#include "jpeg2000/coding/context_tables.h"

#include <algorithm>
#include <cstdlib>

namespace {

int bit(int value, int index) { return (value >> index) & 1; }

// The LL/LH rule over horizontal and vertical neighbour counts; the HL table
// is the same rule with the two exchanged.
uint8_t low_high_context(int h, int v, int d) {
  if (h == 2) return 8;
  if (h == 1) return v >= 1 ? 7 : d >= 1 ? 6 : 5;
  if (v >= 1) return uint8_t(2 + v);
  return uint8_t(std::min(d, 2));
}

// Diagonals dominate here: each count of them opens a new range, and the direct neighbours only
// refine it. With d = 1 and three direct neighbours the result is 3 + 2 = 5.
uint8_t diagonal_context(int h, int v, int d) {
  const int hv = h + v;
  if (d >= 3) return 8;
  if (d == 2) return hv >= 1 ? 7 : 6;
  if (d == 1) return uint8_t(3 + std::min(hv, 2));
  return uint8_t(std::min(hv, 2));
}

// +1 for a significant positive neighbour, -1 for a significant negative.
int signed_contribution(int neighbour) {
  if (!(neighbour & 1)) return 0;
  return (neighbour & 2) ? -1 : 1;
}

// Opposite neighbourhoods share a sign context and differ in the flip bit. Left positive with
// above negative gives h = 1, v = -1 and entry 4 (context 2, no flip); the reverse gives 5
// (context 2, flip).
uint8_t sign_entry(int index) {
  const int above = index & 3, left = (index >> 2) & 3, right = (index >> 4) & 3,
            below = (index >> 6) & 3;
  const int h = std::clamp(signed_contribution(left) + signed_contribution(right), -1, 1);
  const int v = std::clamp(signed_contribution(above) + signed_contribution(below), -1, 1);
  if (h == 1) return uint8_t(2 * (3 + v));
  if (h == -1) return uint8_t(2 * (3 - v) + 1);
  return uint8_t(2 * std::abs(v) + (v < 0 ? 1 : 0));
}

struct built_tables {
  uint8_t low_high[512];
  uint8_t high_low[512];
  uint8_t diagonal[512];
  uint8_t sign[256];
  block_context_tables view;

  built_tables() {
    for (int n = 0; n < 512; ++n) {
      const int h = bit(n, 3) + bit(n, 5);
      const int v = bit(n, 1) + bit(n, 7);
      const int d = bit(n, 0) + bit(n, 2) + bit(n, 6) + bit(n, 8);
      low_high[n] = low_high_context(h, v, d);
      high_low[n] = low_high_context(v, h, d);
      diagonal[n] = diagonal_context(h, v, d);
    }
    for (int i = 0; i < 256; ++i) sign[i] = sign_entry(i);
    view = {{low_high, high_low, low_high, diagonal}, sign};
  }
};

}  // namespace

const block_context_tables& context_tables() {
  static const built_tables tables;
  return tables.view;
}
