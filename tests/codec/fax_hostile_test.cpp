// Hostile fax data and parameters: clean failures or rows, never a read
// past the data, never a huge request, never a hang (run under ASan and
// UBSan).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "codec/fax_line_decoder.h"
#include "codec/fax_module.h"
#include "codec/scanline_decoder.h"
#include "tests/codec/codec_test_util.h"
#include "tests/codec/fax_fixtures.h"
#include "tests/support/largest_request_watcher.h"
#include "tests/support/mutation.h"

namespace {

using kqtest::Bytes;
using kqtest::FaxPattern;

// Reads every row in order, then a few out of order.
void ReadRows(ScanlineDecoder* decoder) {
  for (int y = 0; y < decoder->GetHeight(); y++) decoder->GetScanline(y);
  decoder->GetScanline(decoder->GetHeight() / 2);
  decoder->GetScanline(0);
  EXPECT_LE(decoder->GetSrcOffset(), INT32_MAX);
}

TEST(FaxHostile, UnusableSizesGiveNoDecoder) {
  struct Case {
    const char* name;
    int width;
    int height;
    int columns;
    int rows;
  };
  const Case cases[] = {
      {"columns and width 0", 0, 10, 0, 0},
      {"columns -1", 100, 10, -1, 0},
      {"columns 2^31 - 1", 100, 10, INT_MAX, 0},
      {"columns INT_MIN", 100, 10, INT_MIN, 0},
      {"columns one beyond 2^20", 100, 10, (1 << 20) + 1, 0},
      {"negative width taken for columns 0", -5, 10, 0, 0},
      {"negative rows", 100, 10, 100, -1},
      {"negative height taken for rows 0", 100, -1, 100, 0},
  };
  const Bytes data(16, 0x55);
  FaxModule fax;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fax.CreateDecoder(data.data(), uint32_t(data.size()), c.width, c.height, -1, 0, 0, 0,
                                c.columns, c.rows),
              nullptr);
  }
  // The widest page allowed still decodes, within bounded memory.
  kqtest::LargestRequestWatcher watcher;
  std::unique_ptr<ScanlineDecoder> widest(
      fax.CreateDecoder(data.data(), uint32_t(data.size()), 0, 0, -1, 0, 0, 0, 1 << 20, 4));
  ASSERT_NE(widest, nullptr);
  ReadRows(widest.get());
  EXPECT_LT(watcher.largest(), kqtest::LargestRequestWatcher::kHugeRequest);
}

// `prefix`, then `code` repeated, as bits (most significant first) filling
// `size` bytes.
Bytes RepeatedCode(const std::string& prefix, const std::string& code, size_t size) {
  Bytes bytes(size, 0);
  size_t bit = 0;
  for (char c : prefix) bytes[bit / 8] |= uint8_t((c == '1') << (7 - bit % 8)), bit++;
  for (; bit < size * 8; bit++) {
    if (code[(bit - prefix.size()) % code.size()] == '1')
      bytes[bit / 8] |= uint8_t(0x80 >> (bit % 8));
  }
  return bytes;
}

// Megabytes of make-up codes: runs must neither overflow nor hang.
TEST(FaxHostile, FloodsOfMakeUpCodes) {
  struct Case {
    const char* name;
    int k;
    const char* prefix;
    const char* code;
  };
  const Case cases[] = {
      {"one-dimensional white make-up 64", 0, "", "11011"},
      {"two-dimensional horizontal run of make-up 64", -1, "001", "11011"},
      {"one-dimensional make-up 2560", 0, "", "000000011111"},
      {"black make-up 1728 after a white run", 0, "0111", "0000001100101"},
  };
  FaxModule fax;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes data = RepeatedCode(c.prefix, c.code, size_t(4) << 20);
    std::unique_ptr<ScanlineDecoder> decoder(
        fax.CreateDecoder(data.data(), uint32_t(data.size()), 1728, 50, c.k, 0, 0, 0, 0, 0));
    ASSERT_NE(decoder, nullptr);
    ReadRows(decoder.get());
    uint64_t position = 0;
    Bytes image(216 * 50);
    FaxDecodeG4Image(data.data(), uint32_t(data.size()), &position, image.data(), 1728, 50, 0);
    EXPECT_LE(position, uint64_t{data.size()} * 8);
  }
}

// Rows of single pixels under long runs and long runs under single pixels,
// across the widest page: each search for a change must not rescan the long
// run, or such a page takes minutes, past the test's time-out
// (bench/scaling.sh times how the work grows with the width).
TEST(FaxHostile, WideRowsOfShortRunsAgainstLongOnes) {
  const int width = 1 << 20, height = 6, pitch = width / 8;
  kqtest::FaxImage image;
  image.width = width;
  image.height = height;
  image.pitch = pitch;
  image.rows.assign(size_t(pitch) * height, 0xFF);
  for (int y = 1; y < height; y += 2) {
    std::fill_n(image.rows.begin() + long(y) * pitch, pitch, uint8_t(0xAA));
  }
  FaxModule fax;
  kqtest::OutBuffer coded;
  ASSERT_EQ(fax.EncodeG4(image.rows.data(), width, height, pitch, &coded.data, &coded.size), 1);
  Bytes decoded(image.rows.size());
  uint64_t position = 0;
  FaxDecodeG4Image(coded.data, coded.size, &position, decoded.data(), width, height, pitch);
  EXPECT_EQ(decoded, image.rows);
}

// Rows of more changes than the coders first make room for: each request
// of the coders failing in turn gives a clean refusal, and the rows they
// still decode are right.
TEST(FaxHostile, ChangeListsThatCannotGrow) {
  const int width = 5000, height = 3, pitch = width / 8;
  kqtest::FaxImage image;
  image.width = width;
  image.height = height;
  image.pitch = pitch;
  image.rows.assign(size_t(pitch) * height, 0x55);
  FaxModule fax;
  kqtest::OutBuffer coded;
  ASSERT_EQ(fax.EncodeG4(image.rows.data(), width, height, pitch, &coded.data, &coded.size), 1);
  const Bytes expected(coded.data, coded.data + coded.size);
  for (long index = 0;; index++) {
    SCOPED_TRACE(index);
    kqtest::InstalledTestAllocator allocator;
    allocator.fail_only = index;
    kqtest::OutBuffer out;
    const int encoded = fax.EncodeG4(image.rows.data(), width, height, pitch, &out.data, &out.size);
    if (allocator.failures == 0) {
      EXPECT_EQ(Bytes(out.data, out.data + out.size), expected);
      break;
    }
    EXPECT_EQ(encoded, 0);
    EXPECT_EQ(out.data, nullptr);
  }
  for (long index = 0;; index++) {
    SCOPED_TRACE(index);
    kqtest::InstalledTestAllocator allocator;
    allocator.fail_only = index;
    Bytes decoded(image.rows.size(), 0);
    uint64_t position = 0;
    const bool complete = FaxDecodeG4Image(expected.data(), uint32_t(expected.size()), &position,
                                           decoded.data(), width, height, pitch);
    EXPECT_EQ(allocator.live_blocks, 0);
    if (allocator.failures == 0) {
      EXPECT_TRUE(complete);
      EXPECT_EQ(decoded, image.rows);
      break;
    }
    EXPECT_FALSE(complete);
    // Rows decoded before the failure are right, those after it untouched.
    for (int y = 0; y < height; y++) {
      const Bytes row(decoded.begin() + y * pitch, decoded.begin() + (y + 1) * pitch);
      const Bytes source(image.rows.begin() + y * pitch, image.rows.begin() + (y + 1) * pitch);
      EXPECT_TRUE(row == source || row == Bytes(size_t(pitch), 0)) << "row " << y;
    }
  }
}

TEST(FaxHostile, MutantsOfEveryKindDecodeCleanly) {
  const kqtest::FaxImage image = kqtest::MakeFaxImage(FaxPattern::kText, 203, 40, 6);
  FaxModule fax;
  kqtest::LargestRequestWatcher watcher;
  uint64_t seed = 1;
  for (const kqtest::TiffFaxCoding& fixture : kqtest::kTiffFaxCodings) {
    const Bytes coded = kqtest::TiffFaxEncode(image, fixture.kind);
    for (const kqtest::Mutant& mutant :
         kqtest::MakeMutants(std::string(coded.begin(), coded.end()), seed++, 150)) {
      SCOPED_TRACE(std::string(fixture.name) + ": " + mutant.description);
      // A block of exactly the mutant, so that ASan sees any read beyond.
      const size_t size = mutant.bytes.size();
      std::unique_ptr<uint8_t[]> data(new uint8_t[size + (size == 0)]);
      std::copy(mutant.bytes.begin(), mutant.bytes.end(), data.get());
      for (bool black_is_1 : {false, true}) {
        std::unique_ptr<ScanlineDecoder> decoder(
            fax.CreateDecoder(data.get(), uint32_t(size), 203, 40, fixture.k, fixture.end_of_line,
                              fixture.encoded_byte_align, black_is_1, 0, 0));
        ASSERT_NE(decoder, nullptr);
        ReadRows(decoder.get());
        EXPECT_LE(decoder->GetSrcOffset(), int32_t(size));
      }
      uint64_t position = 0;
      Bytes output(size_t(image.pitch) * image.height);
      FaxDecodeG4Image(data.get(), uint32_t(size), &position, output.data(), 203, 40, 0);
      EXPECT_LE(position, uint64_t{size} * 8);
    }
  }
  EXPECT_LT(watcher.largest(), kqtest::LargestRequestWatcher::kHugeRequest);
}

}  // namespace
