// The fax codec against libtiff, both ways, and the edge cases of its
// bit layout.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "codec/fax_bit_reader.h"
#include "codec/fax_line_decoder.h"
#include "codec/fax_module.h"
#include "codec/scanline_decoder.h"
#include "tests/codec/codec_test_util.h"
#include "tests/codec/fax_fixtures.h"

namespace {

using kqtest::Bytes;
using kqtest::FaxImage;
using kqtest::FaxPattern;
using kqtest::OutBuffer;

Bytes EncodeG4(const FaxImage& image) {
  FaxModule fax;
  OutBuffer out;
  EXPECT_EQ(
      fax.EncodeG4(image.rows.data(), image.width, image.height, image.pitch, &out.data, &out.size),
      1);
  return out.ToBytes();
}

// Every row the decoder gives, (width + 7) / 8 bytes each.
Bytes DecodeAllRows(ScanlineDecoder* decoder, int width, int height) {
  const size_t row_bytes = size_t(width + 7) / 8;
  Bytes rows;
  for (int y = 0; y < height; y++) {
    const uint8_t* row = decoder->GetScanline(y);
    if (!row) break;
    rows.insert(rows.end(), row, row + row_bytes);
  }
  return rows;
}

// Rows of the image without the spare bytes of its pitch.
Bytes PackedRows(const FaxImage& image) {
  const size_t row_bytes = size_t(image.width + 7) / 8;
  Bytes rows;
  for (int y = 0; y < image.height; y++)
    rows.insert(rows.end(), image.Row(y), image.Row(y) + row_bytes);
  return rows;
}

// Bits written as text ("0111 1000 …"; spaces ignored), most significant
// first, the last byte filled with 0.
Bytes BitsToBytes(const std::string& text) {
  Bytes bytes;
  int count = 0;
  for (char c : text) {
    if (c == ' ') continue;
    if (count % 8 == 0) bytes.push_back(0);
    if (c == '1') bytes.back() |= uint8_t(0x80 >> (count % 8));
    count++;
  }
  return bytes;
}

TEST(FaxEncoder, LibtiffDecodesEveryImageToTheSourcePixels) {
  const FaxPattern patterns[] = {FaxPattern::kWhite,       FaxPattern::kBlack,
                                 FaxPattern::kSparseNoise, FaxPattern::kDenseNoise,
                                 FaxPattern::kText,        FaxPattern::kCheckerboard};
  // 2561 and 5000 need make-up codes of 2560 and more.
  const int widths[] = {1, 7, 8, 31, 32, 33, 1728, 2561, 5000};
  const int heights[] = {1, 8, 100};
  uint32_t seed = 1;
  for (FaxPattern pattern : patterns) {
    for (int width : widths) {
      for (int height : heights) {
        SCOPED_TRACE(kqtest::PatternName(pattern) + " " + std::to_string(width) + " x " +
                     std::to_string(height));
        // The pitch is exactly a row, so that ASan sees any read beyond it.
        const FaxImage image = kqtest::MakeFaxImage(pattern, width, height, seed++);
        const Bytes coded = EncodeG4(image);
        ASSERT_EQ(kqtest::TiffDecodeGroup4(coded, width, height), kqtest::InvertedRows(image));
      }
    }
  }
}

TEST(FaxEncoder, RowsWithSparePitchBytes) {
  const FaxImage image = kqtest::MakeFaxImage(FaxPattern::kText, 33, 40, 3, 12);
  EXPECT_EQ(kqtest::TiffDecodeGroup4(EncodeG4(image), 33, 40), kqtest::InvertedRows(image));
}

// A white row against a white reference codes as the single bit 1, and rows
// follow each other without alignment.
TEST(FaxEncoder, WhiteRowsPackIntoBits) {
  struct Case {
    int height;
    Bytes expected;
  };
  const Case cases[] = {
      {1, {0x80}},       {7, {0xFE}},        {8, {0xFF}},  // ends on a byte boundary: no extra byte
      {9, {0xFF, 0x80}}, {16, {0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    EXPECT_EQ(EncodeG4(kqtest::MakeFaxImage(FaxPattern::kWhite, 20, c.height, 0)), c.expected);
  }
  // A black row (horizontal mode: white 0, black 8; then V0, V0 against it)
  // leaves a partial byte that the next row continues.
  const FaxImage black = kqtest::MakeFaxImage(FaxPattern::kBlack, 8, 2, 0);
  EXPECT_EQ(EncodeG4(black), BitsToBytes("001 00110101 000101 1 1"));
}

TEST(FaxEncoder, RefusesUnusableArgumentsAndFailedAllocations) {
  const Bytes rows(64, 0x0F);
  struct Case {
    const char* name;
    int width;
    int height;
    int pitch;
  };
  const Case cases[] = {
      {"zero width", 0, 4, 4},
      {"negative width", -8, 4, 4},
      {"zero height", 8, 0, 1},
      {"negative height", 8, -1, 1},
      {"pitch short of a row", 17, 4, 2},
      {"negative pitch", 8, 4, -1},
  };
  FaxModule fax;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t* out = reinterpret_cast<uint8_t*>(&fax);
    uint32_t out_size = 7;
    EXPECT_EQ(fax.EncodeG4(rows.data(), c.width, c.height, c.pitch, &out, &out_size), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(out_size, 0u);
  }
  kqtest::InstalledTestAllocator allocator;
  allocator.fail_from = 0;
  uint8_t* out = nullptr;
  uint32_t out_size = 0;
  EXPECT_EQ(fax.EncodeG4(rows.data(), 16, 32, 2, &out, &out_size), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(allocator.live_blocks, 0);
}

TEST(FaxDecoder, DecodesWhatLibtiffEncodes) {
  const FaxPattern patterns[] = {FaxPattern::kText, FaxPattern::kSparseNoise,
                                 FaxPattern::kDenseNoise, FaxPattern::kBlack};
  const int widths[] = {1, 31, 1728, 2561};
  FaxModule fax;
  for (const kqtest::TiffFaxCoding& c : kqtest::kTiffFaxCodings) {
    for (FaxPattern pattern : patterns) {
      for (int width : widths) {
        const FaxImage image = kqtest::MakeFaxImage(pattern, width, 30, uint32_t(width));
        const Bytes coded = kqtest::TiffFaxEncode(image, c.kind);
        for (bool black_is_1 : {false, true}) {
          SCOPED_TRACE(std::string(c.name) + ", " + kqtest::PatternName(pattern) + ", width " +
                       std::to_string(width) + (black_is_1 ? ", BlackIs1" : ""));
          // Columns 0 and Rows 0 take the width and height arguments.
          std::unique_ptr<ScanlineDecoder> decoder(
              fax.CreateDecoder(coded.data(), uint32_t(coded.size()), width, 30, c.k, c.end_of_line,
                                c.encoded_byte_align, black_is_1, 0, 0));
          ASSERT_NE(decoder, nullptr);
          EXPECT_EQ(decoder->GetWidth(), width);
          EXPECT_EQ(decoder->GetHeight(), 30);
          EXPECT_EQ(DecodeAllRows(decoder.get(), width, 30),
                    black_is_1 ? kqtest::InvertedRows(image) : PackedRows(image));
        }
      }
    }
  }
}

TEST(FaxDecoder, ColumnsAndRowsOverrideTheArguments) {
  const FaxImage image = kqtest::MakeFaxImage(FaxPattern::kText, 100, 20, 9);
  const Bytes coded = EncodeG4(image);
  FaxModule fax;
  std::unique_ptr<ScanlineDecoder> decoder(
      fax.CreateDecoder(coded.data(), uint32_t(coded.size()), 7, 3, -1, 0, 0, 0, 100, 20));
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(decoder->GetWidth(), 100);
  EXPECT_EQ(decoder->GetHeight(), 20);
  EXPECT_EQ(decoder->CountComps(), 1);
  EXPECT_EQ(decoder->GetBPC(), 1);
  EXPECT_EQ(DecodeAllRows(decoder.get(), 100, 20), PackedRows(image));
  // Asking again from the start rewinds to the same rows; the data's end
  // ends the rows.
  EXPECT_EQ(DecodeAllRows(decoder.get(), 100, 20), PackedRows(image));
  EXPECT_LE(decoder->GetSrcOffset(), int32_t(coded.size()));
}

// With K > 0 a tag bit 1 marks a one-dimensional row, which must still
// become the reference of the two-dimensional row after it.
TEST(FaxDecoder, OneDimensionalRowOfMixedDataUpdatesTheReference) {
  const std::string eol = "000000000001 ";
  const Bytes coded = BitsToBytes(eol + "1 0111 011 0111 " +  // white 2, black 4, white 2
                                  eol + "0 1 1 1");           // three V0: the row above again
  FaxModule fax;
  std::unique_ptr<ScanlineDecoder> decoder(
      fax.CreateDecoder(coded.data(), uint32_t(coded.size()), 8, 2, 1, 1, 0, 0, 8, 2));
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(DecodeAllRows(decoder.get(), 8, 2), (Bytes{0xC3, 0xC3}));
}

// A damaged row whose runs overlap (an unknown code counts as a run of −1)
// is the reference of the next row as it was drawn, whichever way its
// changes are found.
TEST(FaxDecodeG4Image, DamagedRowIsTheReferenceAsDrawn) {
  // Row 1: horizontal white 3, black 4 (pixels 3-6); horizontal with an
  // unknown white code, then black 4 from pixel 6 (pixels 6-9); V0 to the
  // end. Row 2: three V0, the row above again.
  const Bytes coded = BitsToBytes("001 1000 011  001 000000000000 011  1  1 1 1");
  const Bytes expected = {0xE0, 0x3F, 0xE0, 0x3F};  // black 3-9 in both rows
  Bytes output(4, 0);
  uint64_t position = 0;
  EXPECT_TRUE(
      FaxDecodeG4Image(coded.data(), uint32_t(coded.size()), &position, output.data(), 16, 2, 0));
  EXPECT_EQ(output, expected);
  FaxModule fax;
  std::unique_ptr<ScanlineDecoder> decoder(
      fax.CreateDecoder(coded.data(), uint32_t(coded.size()), 16, 2, -1, 0, 0, 0, 16, 2));
  ASSERT_NE(decoder, nullptr);
  EXPECT_EQ(DecodeAllRows(decoder.get(), 16, 2), expected);
}

TEST(FaxDecodeG4Image, DecodesWholeImagesAndTruncatedDataWithinItsBlock) {
  const FaxImage image = kqtest::MakeFaxImage(FaxPattern::kText, 300, 60, 4);
  const Bytes coded = EncodeG4(image);
  Bytes output(size_t(image.pitch) * image.height);
  uint64_t position = 0;
  FaxDecodeG4Image(coded.data(), uint32_t(coded.size()), &position, output.data(), image.width,
                   image.height, 0);
  EXPECT_EQ(output, image.rows);
  EXPECT_EQ((position + 7) / 8, coded.size());

  for (size_t size : {size_t(0), size_t(1), coded.size() / 3, coded.size() - 1}) {
    SCOPED_TRACE(size);
    // A heap block of exactly the data, so that ASan sees any read beyond.
    std::unique_ptr<uint8_t[]> cut(new uint8_t[size + (size == 0)]);
    std::copy(coded.begin(), coded.begin() + long(size), cut.get());
    position = 0;
    FaxDecodeG4Image(cut.get(), uint32_t(size), &position, output.data(), image.width, image.height,
                     image.pitch);
    EXPECT_LE(position, uint64_t{size} * 8);
    if (size <= coded.size() / 3) {
      // The last row lies beyond the data: all white.
      const uint8_t* last = output.data() + output.size() - image.pitch;
      EXPECT_EQ(Bytes(last, last + image.pitch), Bytes(size_t(image.pitch), 0xFF));
    }
  }
}

}  // namespace
