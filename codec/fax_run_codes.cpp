/*
 * Holds the run codes of both colours as compact byte lists and turns them into the tables used at
 * run time. ForEachCode walks a list and hands each code to a callback; three builders use it to
 * fill a decoding table indexed by the next 13 bits, to find the longest code, and to fill an
 * encoding table indexed by run length. Decoding and encoding draw on the same entries, so an edit
 * to a list changes both together. The assertions at the end stop the build when a run has no code
 * or a code is too long for the index.
 */
#include "codec/fax_run_codes.h"

#include <array>

// A run length as the two little-endian bytes of a list entry.
#define RUN(n) (n) & 0xFF, (n) >> 8

// clang-format off
// White runs.
constexpr uint8_t kFaxWhiteRunCodes[] = {
    0,  // 1 bit
    0,  // 2 bits
    0,  // 3 bits
    6,  // 4 bits
    0b0111, RUN(2), 0b1000, RUN(3), 0b1011, RUN(4), 0b1100, RUN(5), 0b1110, RUN(6),
    0b1111, RUN(7),
    6,  // 5 bits
    0b00111, RUN(10), 0b01000, RUN(11), 0b10010, RUN(128), 0b10011, RUN(8), 0b10100, RUN(9),
    0b11011, RUN(64),
    9,  // 6 bits
    0b000011, RUN(13), 0b000111, RUN(1), 0b001000, RUN(12), 0b010111, RUN(192),
    0b011000, RUN(1664), 0b101010, RUN(16), 0b101011, RUN(17), 0b110100, RUN(14),
    0b110101, RUN(15),
    12,  // 7 bits
    0b0000011, RUN(22), 0b0000100, RUN(23), 0b0001000, RUN(20), 0b0001100, RUN(19),
    0b0010011, RUN(26), 0b0010111, RUN(21), 0b0011000, RUN(28), 0b0100100, RUN(27),
    0b0100111, RUN(18), 0b0101000, RUN(24), 0b0101011, RUN(25), 0b0110111, RUN(256),
    42,  // 8 bits
    0b00000010, RUN(29), 0b00000011, RUN(30), 0b00000100, RUN(45), 0b00000101, RUN(46),
    0b00001010, RUN(47), 0b00001011, RUN(48), 0b00010010, RUN(33), 0b00010011, RUN(34),
    0b00010100, RUN(35), 0b00010101, RUN(36), 0b00010110, RUN(37), 0b00010111, RUN(38),
    0b00011010, RUN(31), 0b00011011, RUN(32), 0b00100100, RUN(53), 0b00100101, RUN(54),
    0b00101000, RUN(39), 0b00101001, RUN(40), 0b00101010, RUN(41), 0b00101011, RUN(42),
    0b00101100, RUN(43), 0b00101101, RUN(44), 0b00110010, RUN(61), 0b00110011, RUN(62),
    0b00110100, RUN(63), 0b00110101, RUN(0), 0b00110110, RUN(320), 0b00110111, RUN(384),
    0b01001010, RUN(59), 0b01001011, RUN(60), 0b01010010, RUN(49), 0b01010011, RUN(50),
    0b01010100, RUN(51), 0b01010101, RUN(52), 0b01011000, RUN(55), 0b01011001, RUN(56),
    0b01011010, RUN(57), 0b01011011, RUN(58), 0b01100100, RUN(448), 0b01100101, RUN(512),
    0b01100111, RUN(640), 0b01101000, RUN(576),
    16,  // 9 bits
    0b010011000, RUN(1472), 0b010011001, RUN(1536), 0b010011010, RUN(1600),
    0b010011011, RUN(1728), 0b011001100, RUN(704), 0b011001101, RUN(768), 0b011010010, RUN(832),
    0b011010011, RUN(896), 0b011010100, RUN(960), 0b011010101, RUN(1024), 0b011010110, RUN(1088),
    0b011010111, RUN(1152), 0b011011000, RUN(1216), 0b011011001, RUN(1280),
    0b011011010, RUN(1344), 0b011011011, RUN(1408),
    0,  // 10 bits
    3,  // 11 bits
    0b00000001000, RUN(1792), 0b00000001100, RUN(1856), 0b00000001101, RUN(1920),
    10,  // 12 bits
    0b000000010010, RUN(1984), 0b000000010011, RUN(2048), 0b000000010100, RUN(2112),
    0b000000010101, RUN(2176), 0b000000010110, RUN(2240), 0b000000010111, RUN(2304),
    0b000000011100, RUN(2368), 0b000000011101, RUN(2432), 0b000000011110, RUN(2496),
    0b000000011111, RUN(2560),
    255,
};

// Black runs.
constexpr uint8_t kFaxBlackRunCodes[] = {
    0,  // 1 bit
    2,  // 2 bits
    0b10, RUN(3), 0b11, RUN(2),
    2,  // 3 bits
    0b010, RUN(1), 0b011, RUN(4),
    2,  // 4 bits
    0b0010, RUN(6), 0b0011, RUN(5),
    1,  // 5 bits
    0b00011, RUN(7),
    2,  // 6 bits
    0b000100, RUN(9), 0b000101, RUN(8),
    3,  // 7 bits
    0b0000100, RUN(10), 0b0000101, RUN(11), 0b0000111, RUN(12),
    2,  // 8 bits
    0b00000100, RUN(13), 0b00000111, RUN(14),
    1,  // 9 bits
    0b000011000, RUN(15),
    5,  // 10 bits
    0b0000001000, RUN(18), 0b0000001111, RUN(64), 0b0000010111, RUN(16), 0b0000011000, RUN(17),
    0b0000110111, RUN(0),
    10,  // 11 bits
    0b00000001000, RUN(1792), 0b00000001100, RUN(1856), 0b00000001101, RUN(1920),
    0b00000010111, RUN(24), 0b00000011000, RUN(25), 0b00000101000, RUN(23),
    0b00000110111, RUN(22), 0b00001100111, RUN(19), 0b00001101000, RUN(20),
    0b00001101100, RUN(21),
    54,  // 12 bits
    0b000000010010, RUN(1984), 0b000000010011, RUN(2048), 0b000000010100, RUN(2112),
    0b000000010101, RUN(2176), 0b000000010110, RUN(2240), 0b000000010111, RUN(2304),
    0b000000011100, RUN(2368), 0b000000011101, RUN(2432), 0b000000011110, RUN(2496),
    0b000000011111, RUN(2560), 0b000000100100, RUN(52), 0b000000100111, RUN(55),
    0b000000101000, RUN(56), 0b000000101011, RUN(59), 0b000000101100, RUN(60),
    0b000000110011, RUN(320), 0b000000110100, RUN(384), 0b000000110101, RUN(448),
    0b000000110111, RUN(53), 0b000000111000, RUN(54), 0b000001010010, RUN(50),
    0b000001010011, RUN(51), 0b000001010100, RUN(44), 0b000001010101, RUN(45),
    0b000001010110, RUN(46), 0b000001010111, RUN(47), 0b000001011000, RUN(57),
    0b000001011001, RUN(58), 0b000001011010, RUN(61), 0b000001011011, RUN(256),
    0b000001100100, RUN(48), 0b000001100101, RUN(49), 0b000001100110, RUN(62),
    0b000001100111, RUN(63), 0b000001101000, RUN(30), 0b000001101001, RUN(31),
    0b000001101010, RUN(32), 0b000001101011, RUN(33), 0b000001101100, RUN(40),
    0b000001101101, RUN(41), 0b000011001000, RUN(128), 0b000011001001, RUN(192),
    0b000011001010, RUN(26), 0b000011001011, RUN(27), 0b000011001100, RUN(28),
    0b000011001101, RUN(29), 0b000011010010, RUN(34), 0b000011010011, RUN(35),
    0b000011010100, RUN(36), 0b000011010101, RUN(37), 0b000011010110, RUN(38),
    0b000011010111, RUN(39), 0b000011011010, RUN(42), 0b000011011011, RUN(43),
    20,  // 13 bits
    0b0000001001010, RUN(640), 0b0000001001011, RUN(704), 0b0000001001100, RUN(768),
    0b0000001001101, RUN(832), 0b0000001010010, RUN(1280), 0b0000001010011, RUN(1344),
    0b0000001010100, RUN(1408), 0b0000001010101, RUN(1472), 0b0000001011010, RUN(1536),
    0b0000001011011, RUN(1600), 0b0000001100100, RUN(1664), 0b0000001100101, RUN(1728),
    0b0000001101100, RUN(512), 0b0000001101101, RUN(576), 0b0000001110010, RUN(896),
    0b0000001110011, RUN(960), 0b0000001110100, RUN(1024), 0b0000001110101, RUN(1088),
    0b0000001110110, RUN(1152), 0b0000001110111, RUN(1216),
    255,
};

// clang-format on

#undef RUN

namespace {

// Compared only with count bytes, so a code value or run byte of 255 would not end a list, but a
// group can hold at most 254 codes.
constexpr int kListEnd = 255;

// Calls visit(value, length, run) for each code of a byte list.
template <typename Visit>
constexpr void ForEachCode(const uint8_t* list, Visit visit) {
  // The length is not stored: it rises by one per count byte, so a length without codes still
  // needs its 0, as 10 bits does in the white list. Leading zeros of a code are lost in its byte
  // and come back only through this length.
  int length = 1;
  for (int i = 0; list[i] != kListEnd; length++) {
    const int count = list[i++];
    // Steps over whole entries, which leaves i on the next group's count byte, or on the end mark.
    for (int n = 0; n < count; n++, i += 3) {
      // Low byte first: 1792 is stored as 0 and 7, and 0 | 7 << 8 gives 1792 again.
      visit(list[i], length, list[i + 1] | list[i + 2] << 8);
    }
  }
}

constexpr FaxRunLookup MakeRunLookup(const uint8_t* list) {
  // Zeroed first, so an index that no code claims keeps length 0, which ReadRun takes as an
  // unknown code.
  FaxRunLookup lookup{};
  ForEachCode(list, [&lookup](int value, int length, int run) {
    // Every index that starts with the code's bits.
    const int spare_bits = kFaxMaxCodeBits - length;
    // White 0111 (run 2) has 4 bits and leaves 9 spare, so it fills the 512 entries from 7 << 9 =
    // 3584 to 4095; a 13-bit code fills just one. No code is the start of another of its colour,
    // so these ranges never overlap.
    for (int rest = 0; rest < 1 << spare_bits; rest++) {
      lookup[value << spare_bits | rest] = FaxRunCode{uint16_t(run), uint8_t(length)};
    }
  });
  return lookup;
}

constexpr int LongestCode(const uint8_t* list) {
  // Groups with a count of 0 never reach the callback and so do not raise the result: the white
  // list gives 12, the black one 13.
  int longest = 0;
  ForEachCode(list, [&longest](int, int length, int) {
    if (length > longest) longest = length;
  });
  return longest;
}

constexpr FaxRunEncoding MakeRunEncoding(const uint8_t* list) {
  FaxRunEncoding encoding{};
  ForEachCode(list, [&encoding](int value, int length, int run) {
    const FaxCode code{uint16_t(value), uint8_t(length)};
    // Runs below 64 end a run and are indexed directly; the others are multiples of 64.
    if (run < 64) {
      encoding.terminating[run] = code;
    } else {
      // Run 64 goes to index 0, 1728 to 26, 1792 to 27 and 2560 to 39, so the extended codes
      // follow the colour's own without a gap.
      encoding.make_up[run / 64 - 1] = code;
    }
  });
  return encoding;
}

// Whether every run an encoder may write has a code.
constexpr bool IsComplete(const FaxRunEncoding& encoding) {
  // Lengths start at 1 in a list, so a length of 0 marks a slot that no entry filled.
  for (const FaxCode& code : encoding.terminating) {
    if (code.length == 0) return false;
  }
  for (const FaxCode& code : encoding.make_up) {
    if (code.length == 0) return false;
  }
  return true;
}

}  // namespace

// The extern declarations in the header give these constants external linkage; constexpr alone
// would keep them local to this source file. Being constant-initialized, they are ready before any
// dynamic initialization runs.
constexpr FaxRunLookup kFaxWhiteRunLookup = MakeRunLookup(kFaxWhiteRunCodes);
constexpr FaxRunLookup kFaxBlackRunLookup = MakeRunLookup(kFaxBlackRunCodes);
// ReadRun skips this many bits after an unknown code, so a longer code added to a list also
// changes how damaged data is resynchronized.
constexpr int kFaxWhiteLongestCode = LongestCode(kFaxWhiteRunCodes);
constexpr int kFaxBlackLongestCode = LongestCode(kFaxBlackRunCodes);
constexpr FaxRunEncoding kFaxWhiteRunEncoding = MakeRunEncoding(kFaxWhiteRunCodes);
constexpr FaxRunEncoding kFaxBlackRunEncoding = MakeRunEncoding(kFaxBlackRunCodes);

// Without this, a run left out of a list would give the encoder a code of 0 bits, and the run
// would vanish from the data.
static_assert(IsComplete(kFaxWhiteRunEncoding) && IsComplete(kFaxBlackRunEncoding));
// A longer code would make spare_bits negative in MakeRunLookup, and a peek of kFaxMaxCodeBits
// would not see all of it.
static_assert(kFaxWhiteLongestCode <= kFaxMaxCodeBits && kFaxBlackLongestCode <= kFaxMaxCodeBits);
