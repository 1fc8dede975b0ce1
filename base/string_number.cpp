#include "base/string_number.h"

#include <cmath>
#include <cstdio>

#include "base/byte_string.h"
#include "base/geometry.h"

int32_t IntegerToDigits(char* buffer, int32_t value, uint32_t flags) {
  if (value == 0) {
    buffer[0] = '0';
    return 1;
  }
  int32_t count = 0;
  uint32_t magnitude = static_cast<uint32_t>(value);
  if ((flags & kIntegerSigned) && value < 0) {
    buffer[count++] = '-';
    magnitude = 0u - magnitude;  // INT32_MIN too: its magnitude fits in 32 unsigned bits
  }
  const uint32_t base = (flags & kIntegerHex) ? 16 : 10;
  const char* digits = (flags & kIntegerUpperCase) ? "0123456789ABCDEF" : "0123456789abcdef";
  char reversed[kIntegerDigitsBufferSize];
  int32_t digit_count = 0;
  for (; magnitude != 0; magnitude /= base) reversed[digit_count++] = digits[magnitude % base];
  while (digit_count > 0) buffer[count++] = reversed[--digit_count];
  return count;
}

ByteString ByteString::FromInteger(int32_t value, uint32_t flags) {
  char buffer[kIntegerDigitsBufferSize];
  return ByteString(buffer, IntegerToDigits(buffer, value, flags));
}

namespace {

// Below this magnitude the value scales into a 32-bit integer.
constexpr float kTwoPow31 = 2147483648.0f;

// Floats this large are whole numbers already; printed in full, no exponent.
ByteString WholeNumberText(float value) {
  char buffer[48];  // 39 digits of the largest float, a sign and the NUL
  const int length = std::snprintf(buffer, sizeof(buffer), "%.0f", static_cast<double>(value));
  return ByteString(buffer, length);
}

}  // namespace

ByteString ByteString::FromFloat(float value) {
  if (!std::isfinite(value) || value == 0) return ByteString('0');
  const float magnitude = std::fabs(value);
  if (magnitude >= kTwoPow31) return WholeNumberText(value);

  // Scale by powers of ten until six significant digits or six decimals.
  int32_t multiplier = 1;
  int32_t scaled = RoundToInt(magnitude);
  while (scaled < 100000 && multiplier != 1000000) {
    multiplier *= 10;
    scaled = RoundToInt(static_cast<float>(multiplier) * magnitude);
  }
  if (scaled == 0) return ByteString('0');  // no sign on a value that rounds to 0

  char buffer[kIntegerDigitsBufferSize];
  int32_t length = 0;
  if (value < 0) buffer[length++] = '-';
  length += IntegerToDigits(buffer + length, scaled / multiplier, 0);
  int32_t remainder = scaled % multiplier;
  if (remainder != 0) {
    buffer[length++] = '.';
    for (int32_t divisor = multiplier / 10; remainder != 0; divisor /= 10) {
      buffer[length++] = static_cast<char>('0' + remainder / divisor);
      remainder %= divisor;
    }
  }
  return ByteString(buffer, length);
}
