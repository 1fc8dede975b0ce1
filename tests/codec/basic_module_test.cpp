/*
 * Tests the run-length and ASCII85 encoders against hand-written outputs, against independent
 * decoders on generated inputs, and with an allocator that fails. Encode is the common path of the
 * first two: it picks the encoder, expects the result 1 and copies the output out of the buffer it
 * was given.
 */
#include "codec/basic_module.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/codec/codec_test_util.h"
#include "tests/codec/oracle.h"

namespace {

using kqtest::Bytes;
using kqtest::BytesOf;
using kqtest::OutBuffer;

enum class Encoding { kRunLength, kAscii85 };

Bytes Encode(Encoding encoding, const Bytes& input) {
  BasicModule module;
  OutBuffer out;
  const int result =
      encoding == Encoding::kRunLength
          ? module.RunLengthEncode(input.data(), uint32_t(input.size()), &out.data, &out.size)
          : module.A85Encode(input.data(), uint32_t(input.size()), &out.data, &out.size);
  EXPECT_EQ(result, 1);
  return out.ToBytes();
}

Bytes Repeat(const Bytes& unit, size_t times) {
  Bytes bytes;
  for (size_t i = 0; i < times; i++) bytes.insert(bytes.end(), unit.begin(), unit.end());
  return bytes;
}

TEST(Basic, KnownEncodings) {
  // As a number, 1, 2, 3, 4 is 16909060 = 27 × 85³ + 45 × 85² + 30 × 85 + 10, with a leading 0 for
  // 85⁴. Adding 33 to the digits 0, 27, 45, 30, 10 gives "!<N?+".
  const Bytes group = {1, 2, 3, 4};
  std::string fifteen_groups;
  for (int i = 0; i < 15; i++) fifteen_groups += "!<N?+";
  struct Case {
    const char* name;
    Encoding encoding;
    Bytes input;
    Bytes expected;
  };
  // A run-length code n below 128 is followed by n + 1 literal bytes, one above 128 by a byte to
  // repeat 257 - n times, and 0x80 ends the data. So 130 equal bytes become 0x81 (128 times) and
  // 0xFF (twice). In ASCII85 a last group of n bytes, n below 4, gives n + 1 characters and is not
  // shortened to z: a single 0 becomes "!!".
  const Case cases[] = {
      {"run then literal",
       Encoding::kRunLength,
       {0x41, 0x41, 0x41, 0x42},
       {0xFE, 0x41, 0x00, 0x42, 0x80}},
      {"all literal",
       Encoding::kRunLength,
       {0x41, 0x42, 0x43, 0x44},
       {0x03, 0x41, 0x42, 0x43, 0x44, 0x80}},
      {"literal, run, literal",
       Encoding::kRunLength,
       {0x41, 0x42, 0x42, 0x42, 0x42, 0x43},
       {0x00, 0x41, 0xFD, 0x42, 0x00, 0x43, 0x80}},
      {"run longer than 128",
       Encoding::kRunLength,
       Bytes(130, 0x41),
       {0x81, 0x41, 0xFF, 0x41, 0x80}},
      {"literal longer than 128", Encoding::kRunLength, Repeat({7, 8}, 65),
       [] {
         // 65 pairs are 130 literal bytes: 0x7F heads the first 128, 0x01 the other two.
         Bytes expected = {0x7F};
         Bytes literal = Repeat({7, 8}, 64);
         expected.insert(expected.end(), literal.begin(), literal.end());
         expected.insert(expected.end(), {0x01, 7, 8, 0x80});
         return expected;
       }()},
      {"a literal run ending in a pair",
       Encoding::kRunLength,
       {1, 2, 3, 3},
       {0x01, 1, 2, 0xFF, 3, 0x80}},
      {"one byte", Encoding::kRunLength, {0x9C}, {0x00, 0x9C, 0x80}},
      {"empty run-length input", Encoding::kRunLength, {}, {0x80}},
      {"zero groups", Encoding::kAscii85, Bytes(8, 0), BytesOf("zz~>")},
      {"one zero byte is not z", Encoding::kAscii85, {0}, BytesOf("!!~>")},
      {"partial last group", Encoding::kAscii85, BytesOf("Hello world"),
       BytesOf("87cURD]j7BEbo7~>")},
      {"empty ASCII85 input", Encoding::kAscii85, {}, BytesOf("~>")},
      {"line break after 75 characters", Encoding::kAscii85, Repeat(group, 15),
       BytesOf(fifteen_groups + "\r\n~>")},
      {"line break not inside a group", Encoding::kAscii85, Repeat(group, 16),
       BytesOf(fifteen_groups + "\r\n!<N?+~>")},
      {"a partial group after a full line does not break", Encoding::kAscii85,
       [&] {
         // 14 groups fill 70 characters and the two extra bytes add 3, so the line stays under 75
         // and gets no break.
         Bytes input = Repeat(group, 14);
         input.insert(input.end(), {1, 2});
         return input;
       }(),
       BytesOf(fifteen_groups.substr(0, 70) + "!<N~>")},
      {"z groups count one character each", Encoding::kAscii85, Bytes(4 * 76, 0),
       BytesOf(std::string(75, 'z') + "\r\nz~>")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Encode(c.encoding, c.input), c.expected);
  }
}

// Inputs with runs of every length around the 128-byte limit.
Bytes RunnyBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes;
  while (bytes.size() < size) {
    // About one draw in four gives a run of 1 to 300 bytes, the others 1 to 3. With only four
    // values, neighbouring runs can join into longer ones.
    const size_t run = random() % 4 == 0 ? random() % 300 + 1 : random() % 3 + 1;
    const uint8_t value = uint8_t(random() % 4);
    bytes.insert(bytes.end(), std::min(run, size - bytes.size()), value);
  }
  return bytes;
}

TEST(Basic, RandomInputsDecodeBackWithIndependentReaders) {
  // 1 to 5 cover each length of a last ASCII85 group; 127 to 129 lie around the longest run.
  const size_t sizes[] = {1, 2, 3, 4, 5, 127, 128, 129, 1000, 4099};
  for (size_t size : sizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    for (const Bytes& input : {RunnyBytes(size, uint32_t(size)), kqtest::RandomBytes(size, 7)}) {
      const Bytes run_length = Encode(Encoding::kRunLength, input);
      EXPECT_EQ(kqtest::QpdfDecodeStream(run_length, "/Filter /RunLengthDecode"), input);
      const Bytes ascii85 = Encode(Encoding::kAscii85, input);
      EXPECT_EQ(kqtest::PythonA85Decode(ascii85), input);
      EXPECT_EQ(kqtest::QpdfDecodeStream(ascii85, "/Filter /ASCII85Decode"), input);
    }
  }
}

TEST(Basic, FailedOutputAllocationGivesNoBuffer) {
  BasicModule module;
  const Bytes input = {1, 2, 3};
  kqtest::InstalledTestAllocator allocator;
  allocator.fail_from = 0;
  for (Encoding encoding : {Encoding::kRunLength, Encoding::kAscii85}) {
    // Both outputs start with values that a failed call must replace, so the checks below can tell
    // a cleared output from an untouched one.
    uint8_t* out = reinterpret_cast<uint8_t*>(&module);
    uint32_t out_size = 99;
    const int result = encoding == Encoding::kRunLength
                           ? module.RunLengthEncode(input.data(), 3, &out, &out_size)
                           : module.A85Encode(input.data(), 3, &out, &out_size);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(out_size, 0u);
  }
}

}  // namespace
