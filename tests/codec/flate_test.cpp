/*
 * Checks the flate codec in both directions, with zlib as the independent partner: what
 * FlateModule encodes must unpack with zlib, and what zlib packs must decode through FlateModule,
 * which also takes LZW data by a flag. Inputs are built from fixed formulas or seeds, so a failure
 * repeats. A decode is judged by the number of source bytes consumed, the output bytes and whether
 * a buffer came back. The memory tests install a counting allocator inside a loop, so each round
 * starts with fresh counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "codec/flate_module.h"
#include "tests/codec/codec_test_util.h"
#include "tests/codec/lzw_test_encoder.h"
#include "tests/codec/oracle.h"
#include "tests/codec/zlib_fixtures.h"

namespace {

using kqtest::Bytes;
using kqtest::Decoded;
using kqtest::OutBuffer;

// Decodes plain flate data: predictor 0 leaves the output unfiltered, so the sample layout after
// it has no effect. The `has_buffer` flag keeps an empty buffer apart from no buffer, which `data`
// alone cannot show.
Decoded Inflate(const Bytes& src, uint32_t estimate) {
  FlateModule flate;
  OutBuffer out;
  const int32_t consumed = flate.FlateOrLzwDecode(false, src.data(), uint32_t(src.size()), 1, 0, 1,
                                                  8, 1, estimate, &out.data, &out.size);
  return {consumed, out.ToBytes(), out.data != nullptr};
}

// Text-like data that compresses well but not absurdly.
Bytes Compressible(size_t size) {
  Bytes data(size);
  // The 12-character text repeats, raised by 0, 1 or 2 in turn for each 4096 bytes. At i = 4096
  // the index is 4, so 'e' + 1 gives 'f'.
  for (size_t i = 0; i < size; i++) data[i] = uint8_t("flate codec "[i % 12] + (i / 4096) % 3);
  return data;
}

TEST(Flate, EncodedDataDecodesWithZlibFlate) {
  // Windows fitted to the input: the smallest, both sides of each step up,
  // and the largest.
  const size_t sizes[] = {0, 1, 250, 251, 1000, 3834, 3835, 32506, 32507, 65536, 1 << 20};
  FlateModule flate;
  for (size_t size : sizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    // Random data does not compress: the output needs zlib's full bound.
    for (const Bytes& input : {kqtest::RandomBytes(size, uint32_t(size)), Compressible(size)}) {
      OutBuffer out;
      ASSERT_EQ(flate.Encode(input.data(), uint32_t(input.size()), &out.data, &out.size), 1);
      // For size 0 this requires a complete stream that unpacks to nothing.
      EXPECT_EQ(kqtest::ZlibFlateUncompress(out.ToBytes()), input);
    }
  }
}

// A short stream gets a compressor of its size: a page's content stream
// does not take zlib's 256 KB of windows and tables.
TEST(Flate, ShortInputTakesASmallCompressor) {
  FlateModule flate;
  const struct {
    size_t input;
    size_t most_bytes;
  } cases[] = {{40, 12 * 1024}, {3000, 64 * 1024}, {1 << 20, 2 << 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const Bytes input = Compressible(c.input);
    // Declared before `out`, so that `out` is destroyed first, while this allocator is still
    // installed.
    kqtest::InstalledTestAllocator allocator;
    OutBuffer out;
    ASSERT_EQ(flate.Encode(input.data(), uint32_t(input.size()), &out.data, &out.size), 1);
    EXPECT_LT(allocator.peak_bytes, c.most_bytes);
    EXPECT_EQ(kqtest::ZlibFlateUncompress(out.ToBytes()), input);
  }
}

TEST(Flate, EncodeFailsWithoutBufferWhenMemoryFails) {
  FlateModule flate;
  const Bytes input = Compressible(5000);
  // Encoding 5000 bytes must make at least three requests. With fewer, the last round would meet
  // no failure, Encode would succeed and the test would fail.
  for (size_t failing : {1, 2, 3}) {
    SCOPED_TRACE("request " + std::to_string(failing));
    kqtest::InstalledTestAllocator allocator;
    allocator.FailRequestNumber(failing);
    uint8_t* out = nullptr;
    // Starts nonzero, so that the 0 expected below must have been written by Encode.
    uint32_t out_size = 77;
    EXPECT_EQ(flate.Encode(input.data(), uint32_t(input.size()), &out, &out_size), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(out_size, 0u);
    EXPECT_EQ(allocator.live_blocks, 0);
  }
}

// Fails each allocation of a decode in turn (the output, the stream and
// zlib's blocks, the buffer growth, the predictor's buffer) until one runs
// without a failure.
TEST(Flate, EveryFailedAllocationGivesMinusOneAndLeaksNothing) {
  Bytes rows;
  // Each row is the PNG filter tag 2 (Up) and four bytes. Predictor 12 with 4 columns drops the
  // tag, so 4000 rows of 5 bytes decode to 4 * 4000 bytes.
  for (int r = 0; r < 4000; r++) rows.insert(rows.end(), {2, 1, 2, 3, 4});
  const Bytes packed = kqtest::ZlibCompress(rows);
  const Bytes lzw = kqtest::LzwEncode(rows, 1);
  FlateModule flate;
  for (bool is_lzw : {false, true}) {
    SCOPED_TRACE(is_lzw ? "LZW" : "flate");
    const Bytes& src = is_lzw ? lzw : packed;
    for (long k = 1;; k++) {
      SCOPED_TRACE("failing request " + std::to_string(k));
      kqtest::InstalledTestAllocator allocator;
      allocator.FailRequestNumber(k);
      OutBuffer out;
      const int32_t consumed = flate.FlateOrLzwDecode(
          is_lzw, src.data(), uint32_t(src.size()), 1, 12, 1, 8, 4, 0, &out.data, &out.size);
      // No failure means that k has passed the last request, so this round must be a full success.
      // The break then moves on to the other codec.
      if (allocator.failures == 0) {
        EXPECT_EQ(consumed, int32_t(src.size()));
        EXPECT_EQ(out.size, 4u * 4000);
        break;
      }
      EXPECT_EQ(consumed, -1);
      EXPECT_EQ(out.data, nullptr);
      EXPECT_EQ(allocator.live_blocks, 0);
      // Bounds the loop, which otherwise ends only when a decode makes fewer than k requests.
      ASSERT_LT(k, 100);
    }
  }
}

TEST(Flate, DecodesWholeStreams) {
  const Bytes big = Compressible(3 << 20);
  const Bytes packed_big = kqtest::ZlibCompress(big);
  const Bytes small = Compressible(777);
  const Bytes packed_small = kqtest::ZlibCompress(small);
  Bytes with_trailer = packed_small;
  with_trailer.insert(with_trailer.end(), {'e', 'n', 'd', 's', 't', 'r', 'e', 'a', 'm'});
  struct Case {
    const char* name;
    const Bytes& src;
    uint32_t estimate;
    const Bytes& expected;
    int32_t consumed;
  };
  // The estimate may change how the buffer grows but not the result. With the trailer, `consumed`
  // must stop at the end of the stream and leave out the nine bytes after it.
  const Case cases[] = {
      {"exact estimate", packed_big, uint32_t(big.size()), big, int32_t(packed_big.size())},
      {"too small an estimate", packed_big, 100, big, int32_t(packed_big.size())},
      {"no estimate", packed_big, 0, big, int32_t(packed_big.size())},
      {"small, no estimate", packed_small, 0, small, int32_t(packed_small.size())},
      {"bytes after the stream end", with_trailer, 0, small, int32_t(packed_small.size())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Decoded decoded = Inflate(c.src, c.estimate);
    EXPECT_EQ(decoded.consumed, c.consumed);
    EXPECT_TRUE(decoded.data == c.expected);
  }
}

// No input is a success with nothing in it: 0 consumed and a buffer of size 0, unlike the -1 and
// null buffer of a failed allocation.
TEST(Flate, EmptyInputGivesAnEmptyBuffer) {
  const Decoded decoded = Inflate(Bytes(), 0);
  EXPECT_EQ(decoded.consumed, 0);
  EXPECT_TRUE(decoded.has_buffer);
  EXPECT_TRUE(decoded.data.empty());
}

TEST(Flate, DamagedStreamsKeepTheirPrefix) {
  const Bytes head = Compressible(50000);
  const Bytes tail = kqtest::RandomBytes(50000, 3);
  size_t tail_offset = 0;
  const Bytes packed = kqtest::ZlibCompressInTwoParts(head, tail, &tail_offset);
  Bytes whole = head;
  whole.insert(whole.end(), tail.begin(), tail.end());

  // The tail's block header becomes the reserved block type 3.
  Bytes corrupted = packed;
  // Deflate reads the lowest bits first: 0xFF gives a final-block bit of 1, then the type bits 11.
  // Nothing of the tail can be decoded, so the output must be exactly the head.
  corrupted[tail_offset] = 0xFF;
  const Decoded from_corrupted = Inflate(corrupted, 0);
  EXPECT_TRUE(from_corrupted.data == head);

  // The first cut leaves no byte of the tail, the others end later. Each must consume all that is
  // there and return the whole head. How much of the tail comes out is left open, so what does
  // come is compared with the start of `whole`.
  for (size_t cut : {tail_offset, tail_offset + 100, packed.size() - 5}) {
    SCOPED_TRACE("truncated at " + std::to_string(cut));
    const Decoded from_truncated = Inflate(Bytes(packed.begin(), packed.begin() + cut), 0);
    EXPECT_EQ(from_truncated.consumed, int32_t(cut));
    ASSERT_GE(from_truncated.data.size(), head.size());
    EXPECT_TRUE(std::equal(from_truncated.data.begin(), from_truncated.data.end(), whole.begin()));
  }
}

}  // namespace
