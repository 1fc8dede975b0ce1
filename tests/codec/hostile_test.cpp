// Hostile inputs: the decoders must fail cleanly, never read or write out of
// bounds, never allocate without bound (run under ASan and UBSan).
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

#include "codec/flate_module.h"
#include "codec/lzw_decoder.h"
#include "codec/scanline_decoder.h"
#include "tests/codec/codec_test_util.h"
#include "tests/codec/lzw_test_encoder.h"
#include "tests/codec/zlib_fixtures.h"

namespace {

using kqtest::Bytes;
using kqtest::OutBuffer;
using kqtest::PredictorParams;

TEST(Hostile, UnusablePredictorParametersAreRefused) {
  // Zero, negative and unsupported values come first, then products that overflow. 2^30 colours ×
  // 16 bits × 2^30 columns is 2^64 bits, which wraps to 0 in 64 bits; 65536 × 16 × 65536 is 2^36,
  // which wraps to 0 in 32.
  const PredictorParams cases[] = {
      {2, 0, 8, 4},
      {12, 0, 8, 4},
      {2, 1, 0, 4},
      {12, 1, 0, 4},
      {2, 1, 8, 0},
      {15, 1, 8, 0},
      {2, -1, 8, 4},
      {12, 1, -8, 4},
      {2, 1, 8, -4},
      {12, 1, 3, 4},
      {2, 1, 32, 4},
      {2, INT_MAX, 8, 4},
      {12, 1, 8, INT_MAX},
      {12, INT_MIN, 8, 4},
      {2, 1, INT_MIN, 4},
      {12, 1, 8, INT_MIN},
      {2, 1 << 30, 16, 1 << 30},
      {15, 65536, 16, 65536},
  };
  const Bytes packed = kqtest::ZlibCompress(Bytes(100, 1));
  const Bytes lzw = kqtest::LzwEncode(Bytes(100, 1), 1);
  FlateModule flate;
  for (const PredictorParams& p : cases) {
    SCOPED_TRACE("predictor " + std::to_string(p.predictor) + ", colors " +
                 std::to_string(p.colors) + ", bits " + std::to_string(p.bits) + ", columns " +
                 std::to_string(p.columns));
    for (bool is_lzw : {false, true}) {
      const Bytes& src = is_lzw ? lzw : packed;
      // Starts as a non-null pointer with size 5, so the checks below show that a refused call
      // resets both outputs and does not merely leave them alone.
      uint8_t* out = reinterpret_cast<uint8_t*>(&flate);
      uint32_t out_size = 5;
      EXPECT_EQ(flate.FlateOrLzwDecode(is_lzw, src.data(), uint32_t(src.size()), 1, p.predictor,
                                       p.colors, p.bits, p.columns, 0, &out, &out_size),
                -1);
      EXPECT_EQ(out, nullptr);
      EXPECT_EQ(out_size, 0u);
    }
    // The image size here is a valid one, so only the predictor parameters can cause the refusal.
    EXPECT_EQ(flate.CreateDecoder(packed.data(), uint32_t(packed.size()), 10, 10, 1, 8, p.predictor,
                                  p.colors, p.bits, p.columns),
              nullptr);
  }
  // Without a predictor the parameters are not used.
  OutBuffer out;
  EXPECT_EQ(flate.FlateOrLzwDecode(false, packed.data(), uint32_t(packed.size()), 1, 0, 0, 0, 0, 0,
                                   &out.data, &out.size),
            int32_t(packed.size()));
}

TEST(Hostile, PngLastRowOneByteShortTakesZero) {
  // Two rows of tag + 4 bytes; the last row lacks its last byte. LZW
  // output buffers have exactly the decoded size, so ASan sees any read
  // beyond it.
  const Bytes encoded = {1, 1, 1, 1, 1, 2, 5, 5, 5};
  const Bytes packed = kqtest::LzwEncode(encoded, 1);
  FlateModule flate;
  OutBuffer out;
  EXPECT_EQ(flate.FlateOrLzwDecode(true, packed.data(), uint32_t(packed.size()), 1, 12, 1, 8, 4, 0,
                                   &out.data, &out.size),
            int32_t(packed.size()));
  // Tag 1 adds the left neighbour: 1, 1, 1, 1 becomes 1, 2, 3, 4. Tag 2 adds the row above: 5, 5,
  // 5 becomes 6, 7, 8, and the absent byte counts as 0 and gives 0 + 4 = 4.
  EXPECT_EQ(out.ToBytes(), (Bytes{1, 2, 3, 4, 6, 7, 8, 4}));
}

// Hand-made streams of nine-bit codes.
TEST(Hostile, LzwCodesBeyondTheTable) {
  struct Case {
    const char* name;
    Bytes src;
    Bytes expected;
  };
  const Case cases[] = {
      // 400 is not in the table: it is taken as 'A' + 'A'. The second 400
      // follows a code beyond the table: it expands an entry never written
      // (zero) and ends the data.
      {"a code far beyond the table, repeated",
       kqtest::PackCodes({'A', 400, 400, 400, 400}, 9),
       {'A', 'A', 'A', 0, 0, 0}},
      {"the largest nine-bit code",
       kqtest::PackCodes({'B', 511, 511, 'C'}, 9),
       {'B', 'B', 'B', 0, 0, 0}},
      {"beyond the table after a clear",
       kqtest::PackCodes({'A', 'B', 256, 'C', 300, 300}, 9),
       {'A', 'B', 'C', 'C', 'C', 0, 0, 0}},
  };
  // A decoder whose table is full of entries from an earlier stream must
  // decode the same: nothing of that stream may show through.
  const Bytes earlier = kqtest::LzwEncode(kqtest::RandomBytes(20000, 5), 1);
  FlateModule flate;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutBuffer out;
    // Only success is required here; how much input counts as consumed after such codes is left
    // open.
    EXPECT_GE(flate.FlateOrLzwDecode(true, c.src.data(), uint32_t(c.src.size()), 1, 0, 1, 8, 1, 0,
                                     &out.data, &out.size),
              0);
    EXPECT_EQ(out.ToBytes(), c.expected);

    // The first decode must succeed, or the table would not hold the earlier stream's entries that
    // this part depends on.
    LzwDecoder reused;
    Bytes output(100000);
    uint64_t out_size = output.size();
    uint32_t src_size = uint32_t(earlier.size());
    ASSERT_EQ(reused.Decode(output.data(), &out_size, earlier.data(), &src_size, 1),
              LzwDecoder::kSuccess);
    // Both sizes are passed by pointer and serve as limits going in and as results coming out, so
    // they are set again before the second call.
    out_size = output.size();
    src_size = uint32_t(c.src.size());
    EXPECT_EQ(reused.Decode(output.data(), &out_size, c.src.data(), &src_size, 1),
              LzwDecoder::kSuccess);
    // Behind the new output the buffer still holds bytes of the earlier stream, so only the
    // reported length is compared.
    EXPECT_EQ(Bytes(output.begin(), output.begin() + long(out_size)), c.expected);
  }
}

TEST(Hostile, CreateDecoderRefusesSizesBeyondTheLimit) {
  struct Case {
    const char* name;
    int width;
    int height;
    int n_comps;
    int bpc;
  };
  // The limit is on bytes in a row. 2^30 pixels of 16 bits make 2^31 bytes, one above the largest
  // signed 32-bit value. 2^20 pixels with 2^20 components of 16 bits make 2^44 bits, which would
  // wrap to 0 in 32-bit arithmetic and look harmless.
  const Case cases[] = {
      {"zero width", 0, 10, 1, 8},
      {"zero height", 10, 0, 1, 8},
      {"no components", 10, 10, 0, 8},
      {"negative width", -10, 10, 1, 8},
      {"depth 3", 10, 10, 1, 3},
      {"depth 32", 10, 10, 1, 32},
      {"a row beyond 2^31 − 1 bytes", INT_MAX, 1, 1, 16},
      {"components overflow the row", 1 << 20, 1, 1 << 20, 16},
      {"a row of exactly 2^31 bytes", 1 << 30, 1, 1, 16},
  };
  const Bytes packed = kqtest::ZlibCompress(Bytes(10, 0));
  FlateModule flate;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Predictor 0 with ordinary parameters leaves the image size and depth as the only grounds for
    // refusal.
    EXPECT_EQ(flate.CreateDecoder(packed.data(), uint32_t(packed.size()), c.width, c.height,
                                  c.n_comps, c.bpc, 0, 1, 8, 1),
              nullptr);
  }
}

TEST(Hostile, NoRowCacheBeyondTheLimit) {
  // A 16 MiB row is fine; 256 of them in a cache would pass the limit.
  const Bytes packed = kqtest::ZlibCompress(Bytes(100, 7));
  FlateModule flate;
  kqtest::InstalledTestAllocator allocator;
  ScanlineDecoder* decoder =
      flate.CreateDecoder(packed.data(), uint32_t(packed.size()), 1 << 24, 256, 1, 8, 0, 1, 8, 1);
  ASSERT_NE(decoder, nullptr);
  // The target equals the source size, so every row would be wanted at full width: 256 rows of
  // 2^24 bytes are 4 GiB.
  decoder->DownScale(1 << 24, 256);
  const uint8_t* row = decoder->GetScanline(0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row[99], 7);
  EXPECT_EQ(row[100], 0);  // past the data
  // Room for fewer than four rows of 16 MiB, so neither a cache of the image nor a long run of row
  // buffers fits under it.
  EXPECT_LT(allocator.peak_bytes, size_t(64) << 20);
  // The decoder goes first, as its own buffers would otherwise count as live blocks.
  delete decoder;
  EXPECT_EQ(allocator.live_blocks, 0);
}

// The 64 MiB of zeros cannot fit in the 8 MiB budget, so an allocation has to fail while the
// output grows. The decode must then report failure and give back what it had already allocated.
TEST(Hostile, FlateBombUnderAByteBudgetFailsCleanly) {
  const Bytes packed = kqtest::ZlibCompress(Bytes(size_t(64) << 20, 0), 9);
  FlateModule flate;
  // One pass has no size estimate and the other one far too small, so the output buffer has to
  // grow from both starting points.
  for (uint32_t estimate : {0u, 1000u}) {
    SCOPED_TRACE("estimate " + std::to_string(estimate));
    kqtest::InstalledTestAllocator allocator;
    allocator.byte_budget = size_t(8) << 20;
    uint8_t* out = nullptr;
    uint32_t out_size = 0;
    EXPECT_EQ(flate.FlateOrLzwDecode(false, packed.data(), uint32_t(packed.size()), 1, 0, 1, 8, 1,
                                     estimate, &out, &out_size),
              -1);
    EXPECT_EQ(out, nullptr);
    // Shows that the call failed because memory was refused, and not because the stream was
    // rejected earlier.
    EXPECT_GT(allocator.failures, 0);
    EXPECT_EQ(allocator.live_blocks, 0);
  }
}

// A fixture and parameters to decode it with.
struct Fixture {
  bool is_lzw;
  PredictorParams params;
  int width;  // decoder row width in 8-bit gray pixels
  Bytes data;
};

// All fixtures pack the same 3000 bytes, which were not prepared for any predictor, so the PNG row
// tags are whatever byte falls there. Most widths equal the predictor's row in bytes, such as 3 ×
// 8 × 7 bits = 21; the 13-bit row takes 2 bytes against a width of 5, so there the two row sizes
// disagree.
std::vector<Fixture> MakeFixtures() {
  const Bytes text = [] {
    Bytes bytes = kqtest::RandomBytes(3000, 11);
    // The first 2000 bytes repeat an eight-letter word, raised by one every 700 bytes: index 700
    // holds 'i' + 1 = 'j'. The last 1000 stay random, so the packed data has both long matches and
    // plain literals.
    for (size_t i = 0; i < 2000; i++) bytes[i] = uint8_t("predict "[i % 8] + i / 700);
    return bytes;
  }();
  return {
      {false, {0, 1, 8, 1}, 30, kqtest::ZlibCompress(text)},
      {false, {15, 3, 8, 7}, 21, kqtest::ZlibCompress(text)},
      {false, {12, 1, 1, 13}, 5, kqtest::ZlibCompress(text)},
      {false, {2, 2, 16, 5}, 20, kqtest::ZlibCompress(text)},
      {false, {2, 3, 2, 9}, 7, kqtest::ZlibCompress(text)},
      {true, {0, 1, 8, 1}, 30, kqtest::LzwEncode(text, 1)},
      {true, {15, 2, 4, 11}, 11, kqtest::LzwEncode(text, 1)},
      {true, {2, 1, 8, 40}, 40, kqtest::LzwEncode(text, 0)},
  };
}

TEST(Hostile, DamagedFixturesNeverCrash) {
  const std::vector<Fixture> fixtures = MakeFixtures();
  // The fixed seed makes a failing round come back when the same build runs again.
  std::mt19937 random(20240601);
  FlateModule flate;
  kqtest::InstalledTestAllocator allocator;
  for (int round = 0; round < 3000; round++) {
    // The eight fixtures take turns, 375 rounds each.
    const Fixture& fixture = fixtures[round % fixtures.size()];
    Bytes data = fixture.data;
    // About a third of the rounds cut the data short, possibly to nothing. The rest flip one to
    // eight bits, where two flips may hit the same bit and cancel out.
    if (random() % 3 == 0) {
      data.resize(random() % data.size());
    } else {
      for (uint32_t flips = random() % 8 + 1; flips > 0; flips--) {
        data[random() % data.size()] ^= uint8_t(1u << (random() % 8));
      }
    }
    const PredictorParams& p = fixture.params;
    OutBuffer out;
    // The early-change flag is random too, so it can disagree with how an LZW fixture was encoded.
    // The size estimate is 0 half of the time and otherwise anything below 5000.
    const int32_t consumed =
        flate.FlateOrLzwDecode(fixture.is_lzw, data.data(), uint32_t(data.size()),
                               int(random() % 2), p.predictor, p.colors, p.bits, p.columns,
                               random() % 2 ? 0 : uint32_t(random() % 5000), &out.data, &out.size);
    ASSERT_LE(consumed, int32_t(data.size()));
    // A negative result and a null output must go together: a failure leaves no buffer behind, and
    // a success yields one even when little could be decoded.
    ASSERT_EQ(consumed < 0, out.data == nullptr);
    if (!fixture.is_lzw) {
      ScanlineDecoder* decoder =
          flate.CreateDecoder(data.data(), uint32_t(data.size()), fixture.width, 50, 1, 8,
                              p.predictor, p.colors, p.bits, p.columns);
      // Creation has to succeed on damaged data, since the sizes and parameters are valid; the
      // damage may only show when rows are read.
      ASSERT_NE(decoder, nullptr);
      // Steps of one to seven lines make the decoder pass over rows. The returned pointers are
      // ignored, because a damaged stream may give none.
      for (int line = 0; line < 50; line += int(random() % 7) + 1) decoder->GetScanline(line);
      decoder->SkipToScanline(60, nullptr);
      delete decoder;
    }
  }
  EXPECT_EQ(allocator.live_blocks, 0);
}

}  // namespace
