/*
 * Undoes one analysis step by subtracting the rounded, weighted sum of two neighbours from each
 * target sample, in place. Integer samples go through a chooser that picks a loop by factor; the
 * fixed-point and floating-point forms have one loop each. Targets must not overlap the
 * neighbours, as the loops are declared free of aliasing.
 */
#include "jpeg2000/transform/lifting_steps.h"

#include <type_traits>

namespace {

// Sums in 64 bits, so that no damaged sample overflows; valid ones come out
// as 32-bit sums would give them.
template <typename T>
void lift_by_factor(int32_t factor, int shift, T* __restrict x, const T* __restrict a,
                    const T* __restrict b, int n) {
  // Half the divisor, for rounding; a shift of 0 has none, and shifting by -1 would be undefined.
  const int64_t offset = shift > 0 ? int64_t(1) << (shift - 1) : 0;
  for (int i = 0; i < n; ++i) {
    x[i] = T(x[i] - ((int64_t(factor) * (int64_t(a[i]) + b[i]) + offset) >> shift));
  }
}

// A type that holds the sum of two samples and a rounding offset exactly:
// 32 bits for 16-bit samples, so that those loops vectorise twice as wide.
template <typename T>
using wide_sum = std::conditional_t<sizeof(T) == 2, int32_t, int64_t>;

template <typename T>
void lift_by_plus_one(int shift, T* __restrict x, const T* __restrict a, const T* __restrict b,
                      int n) {
  // With shift 2, x = 10, a = 3 and b = 4 give 10 - ((7 + 2) >> 2) = 8.
  const wide_sum<T> offset = shift > 0 ? wide_sum<T>(1) << (shift - 1) : 0;
  for (int i = 0; i < n; ++i) x[i] = T(x[i] - ((wide_sum<T>(a[i]) + b[i] + offset) >> shift));
}

template <typename T>
void lift_by_minus_one(int shift, T* __restrict x, const T* __restrict a, const T* __restrict b,
                       int n) {
  // The offset is added after the negation, as in the general loop. With shift 1, x = 10, a = 3
  // and b = 5 give (1 - 8) >> 1 = -4 and so 14.
  const wide_sum<T> offset = shift > 0 ? wide_sum<T>(1) << (shift - 1) : 0;
  for (int i = 0; i < n; ++i) x[i] = T(x[i] - ((offset - a[i] - b[i]) >> shift));
}

template <typename T>
void lift_integers(const lifting_step& step, T* x, const T* a, const T* b, int n) {
  if (step.factor == 1) {
    lift_by_plus_one(step.downshift, x, a, b, n);
  } else if (step.factor == -1) {
    lift_by_minus_one(step.downshift, x, a, b, n);
  } else {
    lift_by_factor(step.factor, step.downshift, x, a, b, n);
  }
}

}  // namespace

void lift_reversible(const lifting_step& step, int16_t* x, const int16_t* a, const int16_t* b,
                     int n) {
  lift_integers(step, x, a, b, n);
}

void lift_reversible(const lifting_step& step, int32_t* x, const int32_t* a, const int32_t* b,
                     int n) {
  lift_integers(step, x, a, b, n);
}

void lift_fixed(const lifting_step& step, int16_t* __restrict x, const int16_t* __restrict a,
                const int16_t* __restrict b, int n) {
  // For a factor of 29066, x = 50 and a = b = 100 the sum scales to 89, which leaves -39.
  const int64_t lambda = step.lambda16;
  for (int i = 0; i < n; ++i) {
    x[i] = int16_t(x[i] - (((int32_t(a[i]) + b[i]) * lambda + 32768) >> 16));
  }
}

void lift_float(const lifting_step& step, float* __restrict x, const float* __restrict a,
                const float* __restrict b, int n) {
  const float lambda = step.lambda;
  for (int i = 0; i < n; ++i) x[i] -= lambda * (a[i] + b[i]);
}
