/*
 * Turns each value into bytes and passes them to AppendBlock; the stream operators return the
 * buffer itself, so calls can be chained.
 */
#include "base/text_buf.h"

#include <cfloat>
#include <charconv>
#include <cmath>

#include "base/byte_string.h"
#include "base/container_size.h"
#include "base/wide_string.h"

namespace {

// A double beyond float's range becomes an infinity (which FromFloat writes
// as "0") instead of going through an out-of-range conversion.
float NarrowToFloat(double value) {
  // NaN fails both comparisons and goes through the cast as NaN; FromFloat writes it as "0" too.
  if (value > FLT_MAX) return INFINITY;
  if (value < -FLT_MAX) return -INFINITY;
  return static_cast<float>(value);
}

}  // namespace

TextBuf& TextBuf::operator<<(ByteStringView text) {
  AppendBlock(text.GetPtr(), text.GetLength());
  return *this;
}

TextBuf& TextBuf::operator<<(int32_t value) {
  // The longest value, -2147483648, takes 11 characters, so to_chars cannot run out of room.
  char digits[12];
  const char* end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
  AppendBlock(digits, static_cast<int32_t>(end - digits));
  return *this;
}

TextBuf& TextBuf::operator<<(double value) {
  return *this << ByteString::FromFloat(NarrowToFloat(value)).AsView();
}

TextBuf& TextBuf::operator<<(const BinaryBuf& other) {
  AppendBlock(other.GetBuffer(), other.GetSize());
  return *this;
}

int32_t WideTextBuf::AppendChar(char16_t unit) {
  AppendBlock(&unit, sizeof(unit));
  return GetSize();
}

WideTextBuf& WideTextBuf::operator<<(const WideString& text) {
  // Widened before doubling: 1073741824 units make 2147483648 bytes, one more than int32_t holds.
  const int64_t bytes = int64_t{text.GetLength()} * sizeof(char16_t);
  AppendBlock(text.GetCStr(), CheckedSize(bytes));
  return *this;
}
