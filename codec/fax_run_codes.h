// The run-length codes of CCITT Group 3 and 4 fax (ITU-T T.4, shared by
// T.6): the byte lists they are written in, and the lookup tables the
// decoder and encoder use, all built at compile time from those lists.
#pragma once

#include <array>
#include <cstdint>

// Byte lists grouped by code length: for each length from 1 bit upward a
// count byte N, then N entries of three bytes (code value, run length as a
// 16-bit little-endian number); 255 ends the list. Each holds the
// terminating codes (runs 0-63), the make-up codes of its colour and the
// extended make-up codes (1792-2560) common to both colours.
extern const uint8_t kFaxWhiteRunCodes[];
extern const uint8_t kFaxBlackRunCodes[];

// Codes are at most this long; a decoder looks at this many bits at once.
constexpr int kFaxMaxCodeBits = 13;

struct FaxRunCode {
  uint16_t run;    // pixels; 64 and above is a make-up code
  uint8_t length;  // bits of the code; 0: no code starts with these bits
};

// Indexed by the next kFaxMaxCodeBits bits of the data, most significant
// first: the code those bits start with.
using FaxRunLookup = std::array<FaxRunCode, 1 << kFaxMaxCodeBits>;
extern const FaxRunLookup kFaxWhiteRunLookup;
extern const FaxRunLookup kFaxBlackRunLookup;

// The longest code of each colour: a bit-by-bit walk of a list reads this
// many bits before it gives up on a code it does not know.
extern const int kFaxWhiteLongestCode;
extern const int kFaxBlackLongestCode;

struct FaxCode {
  uint16_t value;
  uint8_t length;
};

// The codes an encoder writes for one colour: terminating codes for runs
// 0-63 and make-up codes for 64, 128, … 2560.
struct FaxRunEncoding {
  FaxCode terminating[64];
  FaxCode make_up[40];  // index run / 64 − 1
};

extern const FaxRunEncoding kFaxWhiteRunEncoding;
extern const FaxRunEncoding kFaxBlackRunEncoding;
