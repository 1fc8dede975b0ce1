/*
 * Tests the ASCII85, ASCIIHex and RunLength decoders, which share one signature and return the
 * number of input bytes used, or -1 on failure. Decode() runs any of them on an exact-size copy of
 * the input and frees the block it hands back. The cases go from fixed examples to dense, mutated
 * and oversized inputs and a failing allocator.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/memory_manager.h"
#include "base/stream_decoders.h"
#include "tests/support/memory_guard.h"
#include "tests/support/mutation.h"

namespace {

// The whole literal, NUL bytes included.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
  // N counts the terminating NUL, which is left off. Passing the length keeps inputs such as a run
  // that starts with a zero byte from being cut short.
  return std::string(text, N - 1);
}

using Decoder = int32_t (*)(const uint8_t*, uint32_t, uint8_t**, uint32_t*);

// When used is -1, bytes is expected to be empty.
struct Decoded {
  int32_t used;
  std::string bytes;
};

Decoded Decode(Decoder decoder, const std::string& input) {
  // An exact-size copy, so that any read past the input is caught.
  std::vector<uint8_t> source(input.begin(), input.end());
  // Both outputs start with junk, so a decoder that returns without setting them is noticed.
  uint8_t* out = reinterpret_cast<uint8_t*>(1);
  uint32_t out_size = 1234;
  const int32_t used = decoder(source.data(), static_cast<uint32_t>(source.size()), &out, &out_size);
  Decoded result{used, std::string(reinterpret_cast<const char*>(out), out_size)};
  // No output must mean a null pointer, not an empty block.
  if (out_size == 0) {
    EXPECT_EQ(out, nullptr);
  }
  // The caller owns the output block; its bytes have been copied into the result by now.
  MemFree(out);
  return result;
}

struct DecoderCase {
  const char* name;
  Decoder decoder;
  std::string input;
  std::string expected;
  int32_t used;
};

// The count of used bytes includes skipped white space and the end marker but nothing after it.
// The five white space characters in the spaced ASCII85 case raise its count from 16 to 21, and
// the trailing "tail" adds none.
TEST(StreamDecoders, DecodesAndCountsTheBytesUsed) {
  const std::string nul(1, '\0');
  // A final ASCII85 group of n characters gives n - 1 bytes, so "Ebo7" gives three and a lone
  // character none. In RunLength, a length byte n below 128 copies the next n + 1 bytes, and one
  // above 128 repeats the next byte 257 - n times: 0xFE gives 3 copies and 0x81 gives 128. A
  // literal run that asks for more than is left takes what there is.
  const DecoderCase cases[] = {
      // ASCII85: two full groups and a last group of four characters.
      {"a85 hello", DecodeAscii85, "87cURD]j7BEbo7~>", "Hello world", 16},
      {"a85 marker then more", DecodeAscii85, "87cURD]j7BEbo7~>tail", "Hello world", 16},
      {"a85 '~' without '>'", DecodeAscii85, "87cUR~x", "Hell", 6},
      {"a85 white space and form feed", DecodeAscii85, "87c\fUR\r\nD ]j7\tBEbo7~>", "Hello world",
       21},
      {"a85 z between groups", DecodeAscii85, "z87cURzz~>",
       nul + nul + nul + nul + "Hell" + std::string(8, '\0'), 10},
      {"a85 z drops a partial group", DecodeAscii85, "87z~>", std::string(4, '\0'), 5},
      {"a85 one lone character", DecodeAscii85, "8~>", "", 3},
      {"a85 no marker", DecodeAscii85, "87cUR", "Hell", 5},
      {"a85 only the marker", DecodeAscii85, "~>", "", 2},
      {"a85 ends at a byte past 'u'", DecodeAscii85, "87cURvvvv", "Hell", 6},
      // "uuuuu" is 85^5 - 1, past 2^32: the group keeps its low 32 bits.
      {"a85 uuuuu", DecodeAscii85, "uuuuu", "\x08\x78\x0E\xC4", 5},
      // ASCIIHex
      {"hex hello", DecodeAsciiHex, "48656C6C6F>", "Hello", 11},
      {"hex lone digit is a high nibble", DecodeAsciiHex, "414>", "\x41\x40", 4},
      {"hex mixed case, white space, junk", DecodeAsciiHex, "4 8\n6x5\t6c>zz", "Hel", 11},
      {"hex no marker uses everything", DecodeAsciiHex, "4142", "AB", 4},
      {"hex only the marker", DecodeAsciiHex, ">", "", 1},
      // RunLength
      {"rl literal and repeat", DecodeRunLength, "\x02" "abc\xFE" "x\x80", "abcxxx", 7},
      {"rl stops at 128", DecodeRunLength, Bytes("\x00" "a\x80\x00" "b"), "a", 3},
      {"rl without 128 uses everything", DecodeRunLength, "\x01" "ab\xFF" "c", "abcc", 5},
      {"rl literal crossing the end", DecodeRunLength, "\x05" "ab", "ab", 3},
      {"rl repeat without its byte", DecodeRunLength, Bytes("\x00" "a\xF0"), "a", 3},
      {"rl longest repeat", DecodeRunLength, "\x81" "q", std::string(128, 'q'), 2},
  };
  for (const DecoderCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded decoded = Decode(c.decoder, c.input);
    EXPECT_EQ(decoded.bytes, c.expected);
    EXPECT_EQ(decoded.used, c.used);
  }
}

TEST(StreamDecoders, EmptyInputGivesNothing) {
  for (Decoder decoder : {DecodeAscii85, DecodeAsciiHex, DecodeRunLength}) {
    const Decoded decoded = Decode(decoder, "");
    EXPECT_EQ(decoded.used, 0);
    EXPECT_EQ(decoded.bytes, "");
  }
}

// The largest outputs per input byte: every block is sized to hold them and
// nothing is written past it (ASan watches the exact-size blocks).
TEST(StreamDecoders, DenseInputsFillTheirBlocksExactly) {
  const std::string zs(4000, 'z');
  // Each z expands to four zero bytes, the most one ASCII85 character can give.
  EXPECT_EQ(Decode(DecodeAscii85, zs).bytes, std::string(16000, '\0'));
  std::string repeats;
  // Every two-byte pair expands to 128 bytes.
  for (int i = 0; i < 1000; ++i) repeats += "\x81x";
  EXPECT_EQ(Decode(DecodeRunLength, repeats).bytes.size(), 128000u);
  EXPECT_EQ(Decode(DecodeAscii85, std::string(5000, 'u')).bytes.size(), 4000u);
}

// Runs of every hostile shape: no decoder reads past its input or writes past
// its block, and the bytes used never exceed the input.
TEST(StreamDecoders, MutantsStayInsideTheirBuffers) {
  const char* originals[] = {
      "87cURD]j7BEbo7~>", "z\fzz 87cU\r\nRD]j7B~>", "uuuuuuuuu~>",
      "48656C6C6F 414>", "\x02" "abc\xFE" "x\x05" "12345\x80", "\x7F" "abc"};
  for (const char* original : originals) {
    for (const kqtest::Mutant& mutant : kqtest::MakeMutants(original, 8, 400)) {
      // Each mutant goes through all three decoders, so every decoder also sees data written for
      // another format.
      for (Decoder decoder : {DecodeAscii85, DecodeAsciiHex, DecodeRunLength}) {
        const Decoded decoded = Decode(decoder, mutant.bytes);
        ASSERT_GE(decoded.used, 0) << mutant.description;
        ASSERT_LE(static_cast<size_t>(decoded.used), mutant.bytes.size()) << mutant.description;
      }
    }
  }
}

// 2^24 runs of 128 repeated bytes make 2^31 bytes, one past the largest
// output a decoder hands back.
TEST(StreamDecoders, OutputPastTheLimitGivesMinusOne) {
  // The string is 2^25 bytes long, and the loop turns every even position into a length byte,
  // which leaves 2^24 pairs.
  std::string runs(size_t{2} << 24, 'x');
  for (size_t i = 0; i < runs.size(); i += 2) runs[i] = '\x81';
  const Decoded decoded = Decode(DecodeRunLength, runs);
  EXPECT_EQ(decoded.used, -1);
  EXPECT_EQ(decoded.bytes, "");
}

TEST(StreamDecoders, AllocationFailureGivesMinusOne) {
  kqtest::TestAllocator allocator;
  // Set before the guard installs the allocator, so the very first allocation already fails.
  allocator.fail_from = 0;
  kqtest::MemoryManagerGuard guard(allocator.table());
  for (Decoder decoder : {DecodeAscii85, DecodeAsciiHex, DecodeRunLength}) {
    uint8_t* out = nullptr;
    uint32_t out_size = 7;
    // Every decoder finds something to output here and so needs memory: 41 is a hex pair, the
    // first two characters begin an ASCII85 group, and '4' is 0x34, the start of a literal run.
    const uint8_t input[] = {'4', '1', 0x01, 'a', 'b', '>'};
    EXPECT_EQ(decoder(input, sizeof(input), &out, &out_size), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(out_size, 0u);
  }
}

}  // namespace
