// Numbers as the file parser reads them from untrusted bytes: bounded, so
// that no digit run overflows and no field is read past its width.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/byte_string_view.h"

// A word of decimal digits only, at most `max`; false for anything else.
bool ParseUnsignedWord(ByteStringView word, uint64_t max, uint64_t& value);

// The number a fixed-width field of a cross-reference entry starts with:
// leading spaces skipped, then digits up to the field's end. `all_digits`
// tells whether every byte of the field is a digit.
uint64_t ParseEntryField(const uint8_t* field, size_t width, bool& all_digits);
