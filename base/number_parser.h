// The library's parsing of number words: integers unless the text holds a
// '.', reals otherwise. Neither reports errors: any text gives some value.
#pragma once

#include <cstdint>

#include "base/byte_string_view.h"

// The value of a number word: `integer` when the word is an integer, else
// `real`.
union NumberValue {
  int32_t integer;
  float real;
};

// A text with a '.' gives StringToFloat's value with *is_integer false.
// Otherwise an optional sign and the decimal digits up to the first other
// byte; the value wraps in 32 bits, and reading stops after the digit that
// makes it negative. A lone sign and the empty text give 0.
void ParseNumber(ByteStringView text, bool* is_integer, NumberValue* value);

// An optional sign, then every byte before the first '.' counts as a digit
// (byte - '0', so "1e5" is 635), then at most 11 fraction digits; no
// exponent. The empty text gives 0.
float StringToFloat(ByteStringView text);
