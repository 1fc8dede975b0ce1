// Floating-point to int32 without undefined conversions: one rule for every
// caller that turns a float or double from a file into an integer.
#pragma once

#include <cmath>
#include <cstdint>

// Truncates toward zero, saturated to the int32 range; NaN gives 0.
inline int32_t SaturateToInt32(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}
