/*
 * Turns decimal digits into integers, either strictly, rejecting a word at its first bad byte, or
 * leniently, taking a field's leading number and reporting separately whether it was all digits.
 */
#include "pdf/core/parser_numbers.h"

namespace {

bool IsDigit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

}  // namespace

bool ParseUnsignedWord(ByteStringView word, uint64_t max, uint64_t& value) {
  if (word.GetLength() == 0) return false;
  value = 0;
  for (int32_t i = 0; i < word.GetLength(); ++i) {
    const uint8_t byte = word[i];
    if (!IsDigit(byte)) return false;
    value = value * 10 + (byte - '0');
    // Tested after each digit, so a long run stops early: with max 255, "2560" fails at 256.
    if (value > max) return false;
  }
  return true;
}

uint64_t ParseEntryField(const uint8_t* field, size_t width, bool& all_digits) {
  all_digits = true;
  // Needs its own pass, as the loops below may stop early: "12 x" gives 12 and false.
  for (size_t i = 0; i < width; ++i) all_digits = all_digits && IsDigit(field[i]);
  size_t i = 0;
  while (i < width && field[i] == ' ') ++i;
  // Ten digits stay far below 2^64.
  uint64_t value = 0;
  for (; i < width && IsDigit(field[i]); ++i) value = value * 10 + (field[i] - '0');
  return value;
}
