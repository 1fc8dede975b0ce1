// Integer digits for ByteString::FromInteger.
#pragma once

#include <cstdint>

// Flags of IntegerToDigits.
constexpr uint32_t kIntegerSigned = 1;     // a negative value gets '-'; else unsigned 32-bit
constexpr uint32_t kIntegerHex = 2;        // base 16, else base 10
constexpr uint32_t kIntegerUpperCase = 4;  // hex digits A-F, else a-f

// Room for every result of IntegerToDigits.
constexpr int kIntegerDigitsBufferSize = 32;

// Writes the digits of `value` (no NUL) into `buffer` and returns their count,
// at most 11. 0 gives "0" whatever the flags.
int32_t IntegerToDigits(char* buffer, int32_t value, uint32_t flags);
