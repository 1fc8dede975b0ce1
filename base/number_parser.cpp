/*
 * Converts number words in a single forward pass, without allocating. ParseNumber looks for a '.'
 * first and leaves such words, sign included, to StringToFloat.
 */
#include "base/number_parser.h"

#include <cstring>

namespace {

// Single-precision weights of the fraction digits; further digits are
// ignored.
constexpr float kFractionWeights[] = {1e-1f, 1e-2f, 1e-3f, 1e-4f, 1e-5f, 1e-6f,
                                      1e-7f, 1e-8f, 1e-9f, 1e-10f, 1e-11f};

bool IsDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

}  // namespace

void ParseNumber(ByteStringView text, bool* is_integer, NumberValue* value) {
  const uint8_t* bytes = text.GetPtr();
  const int32_t length = text.GetLength();
  if (length > 0 && std::memchr(bytes, '.', length)) {
    *is_integer = false;
    value->real = StringToFloat(text);
    return;
  }

  *is_integer = true;
  int32_t index = 0;
  bool negative = false;
  if (length > 0 && (bytes[0] == '+' || bytes[0] == '-')) {
    negative = bytes[0] == '-';
    index = 1;
  }
  // Unsigned arithmetic: out-of-range digit runs wrap instead of overflowing.
  uint32_t magnitude = 0;
  for (; index < length && IsDigit(bytes[index]); ++index) {
    magnitude = magnitude * 10 + (bytes[index] - '0');
    // "2147483648" stops here and reads as INT32_MIN, which is also the exact result with a '-' in
    // front. A product can wrap past this test: "4294967297" gives 1.
    if (magnitude > uint32_t{INT32_MAX}) break;
  }
  value->integer = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

float StringToFloat(ByteStringView text) {
  const uint8_t* bytes = text.GetPtr();
  const int32_t length = text.GetLength();
  int32_t index = 0;
  bool negative = false;
  if (length > 0 && (bytes[0] == '+' || bytes[0] == '-')) {
    negative = bytes[0] == '-';
    index = 1;
  }
  float value = 0;
  for (; index < length && bytes[index] != '.'; ++index) {
    // The difference is signed, so a stray byte can subtract: '-' counts as -3, and "12-3" gives
    // 1173.
    value = value * 10 + static_cast<float>(bytes[index] - '0');
  }
  if (index < length) ++index;  // the '.'
  // A second '.' is taken as the digit -2: "1.2.5" gives about 1 + 0.2 - 0.02 + 0.005 = 1.185.
  for (const float weight : kFractionWeights) {
    if (index == length) break;
    value += static_cast<float>(bytes[index++] - '0') * weight;
  }
  return negative ? -value : value;
}
