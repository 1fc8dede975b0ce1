// One lifting step over a run of samples: each x[i] is updated from its two
// neighbours a[i] and b[i] of the other parity. The same loops serve the
// horizontal steps (a and b one sample apart in the other half) and the
// vertical ones (a and b the rows above and below). Each sample form has its
// own loop, and the reversible ±1 factors theirs.
#pragma once

#include <cstdint>

// How one step lifts, in each arithmetic.
struct lifting_step {
  int parity = 0;         // 0 updates the low-pass samples, 1 the high-pass
  float lambda = 0;       // floating-point factor
  int32_t lambda16 = 0;   // factor × 65536, for 16-bit fixed point
  int32_t factor = 0;     // reversible integer factor
  int downshift = 0;      // reversible downshift
};

// x - ((factor × (a + b) + 2^(d-1)) >> d).
void lift_reversible(const lifting_step& step, int16_t* x, const int16_t* a, const int16_t* b, int n);
void lift_reversible(const lifting_step& step, int32_t* x, const int32_t* a, const int32_t* b, int n);
// x - (((a + b) × λ16 + 32768) >> 16), with a 64-bit product: the first
// 9/7 factor times a sum of strong edges passes 32 bits.
void lift_fixed(const lifting_step& step, int16_t* x, const int16_t* a, const int16_t* b, int n);
// x - λ × (a + b).
void lift_float(const lifting_step& step, float* x, const float* a, const float* b, int n);
