// Decoders of the three text-level PDF stream filters: ASCII85Decode,
// ASCIIHexDecode and RunLengthDecode.
//
// Each decodes `size` bytes of `src` up to its end-of-data marker (or the
// end of the input) into a new block that the caller frees with MemFree, and
// returns the number of source bytes it used, never more than `size`. An
// empty result gives a null block and size 0. The result is -1, with no
// block, when the output would pass 2^31 - 1 bytes or cannot be allocated.
#pragma once

#include <cstdint>

// Groups of five characters '!'..'u' give four bytes; 'z' gives four zero
// bytes; PDF white space is skipped. Any other byte ends the data (normally
// the '~' of "~>"); the bytes used include it and a '>' right after it. A
// last group of n characters gives n - 1 bytes.
int32_t DecodeAscii85(const uint8_t* src, uint32_t size, uint8_t** out, uint32_t* out_size);

// Hex digits of either case give bytes, high nibble first; white space and
// other bytes are ignored; '>' ends the data and is counted as used. A lone
// last digit gives a byte with low nibble 0.
int32_t DecodeAsciiHex(const uint8_t* src, uint32_t size, uint8_t** out, uint32_t* out_size);

// A length byte n below 128 copies the next n + 1 bytes, one above 128
// repeats the next byte 257 - n times, and 128 ends the data (counted as
// used). A run cut short by the end of the input gives the bytes present.
int32_t DecodeRunLength(const uint8_t* src, uint32_t size, uint8_t** out, uint32_t* out_size);
