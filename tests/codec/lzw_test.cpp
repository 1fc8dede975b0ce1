/*
 * Checks LZW decoding against hand-made streams, against the test encoder with qpdf as a second
 * reader, and against strips written by libtiff. LzwDecode wraps FlateOrLzwDecode and returns the
 * consumed count, the output and whether a buffer came back; the hand-made streams also go
 * straight to LzwDecoder::Decode, which shows its status codes. MixedData supplies the input for
 * both round trips. A stream does not say which code-width rule it was written with, so writer and
 * reader must be given the same early_change.
 */
#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>

#include "codec/flate_module.h"
#include "codec/lzw_decoder.h"
#include "tests/codec/codec_test_util.h"
#include "tests/codec/lzw_test_encoder.h"
#include "tests/codec/oracle.h"
#include "tests/support/temp_dir.h"

namespace {

using kqtest::Bytes;
using kqtest::Decoded;
using kqtest::OutBuffer;

Decoded LzwDecode(const Bytes& src, int early_change) {
  FlateModule flate;
  OutBuffer out;
  const int32_t consumed = flate.FlateOrLzwDecode(
      true, src.data(), uint32_t(src.size()), early_change, 0, 1, 8, 1, 0, &out.data, &out.size);
  return {consumed, out.ToBytes(), out.data != nullptr};
}

TEST(Lzw, KnownStreams) {
  struct Case {
    const char* name;
    Bytes src;
    int early_change;
    int expected_status;  // of LzwDecoder::Decode
    Bytes expected;
    int32_t consumed;  // of FlateOrLzwDecode
  };
  // The first stream holds the 9-bit codes 256, 45, 258, 258, 65, 259, 66, 257. Code 258 is used
  // right after the first 45, before its entry is complete, and stands for 45 45. The third stream
  // is code 65 and seven spare bits, too few for another code, yet both bytes count as consumed.
  const Case cases[] = {
      {"the nine-byte example",
       {0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01},
       1,
       LzwDecoder::kSuccess,
       {0x2D, 0x2D, 0x2D, 0x2D, 0x2D, 0x41, 0x2D, 0x2D, 0x2D, 0x42},
       9},
      // 256 then 258, nine bits each.
      {"clear then a string code", {0x80, 0x40, 0x80}, 1, LzwDecoder::kStringCodeFirst, {}, -1},
      {"no end code: stops when the bits run out",
       {0x20, 0x80},
       1,
       LzwDecoder::kSuccess,
       {0x41},
       2},
      {"empty input", {}, 1, LzwDecoder::kSuccess, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LzwDecoder decoder;
    uint8_t output[64];
    uint64_t out_size = sizeof(output);
    uint32_t src_size = uint32_t(c.src.size());
    EXPECT_EQ(decoder.Decode(output, &out_size, c.src.data(), &src_size, c.early_change),
              c.expected_status);
    // After a failure the direct call's output is not compared; the wrapper below must then give
    // no bytes at all.
    if (c.expected_status == LzwDecoder::kSuccess) {
      EXPECT_EQ(Bytes(output, output + out_size), c.expected);
    }
    const Decoded decoded = LzwDecode(c.src, c.early_change);
    EXPECT_EQ(decoded.consumed, c.consumed);
    // Empty input consumes 0 bytes, which is a success, so a buffer is expected even though it
    // holds nothing.
    EXPECT_EQ(decoded.has_buffer, c.consumed >= 0);
    EXPECT_EQ(decoded.data, c.expected);
  }
}

TEST(Lzw, OutputFullStopsWithMinusFive) {
  LzwDecoder decoder;
  const Bytes src = {0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01};
  // Codes 45 and 258 fill three of the four bytes; the next 258 needs two more, so the decoder has
  // to stop in the middle of the stream.
  uint8_t output[4];
  uint64_t out_size = sizeof(output);
  uint32_t src_size = uint32_t(src.size());
  EXPECT_EQ(decoder.Decode(output, &out_size, src.data(), &src_size, 1), LzwDecoder::kOutputFull);
}

// Text with long repeats (long strings) followed by noise (a full table and
// clear codes).
Bytes MixedData(size_t size, uint32_t seed) {
  Bytes data = kqtest::RandomBytes(size, seed);
  // The letters move up by one in every second block of 3000 bytes, so a long input changes its
  // pattern: index 3000 gives 'a' + 1 = 'b'. With size 1 the half is empty and the single byte
  // stays random.
  for (size_t i = 0; i < size / 2; i++) data[i] = uint8_t("abcabcabd"[i % 9] + (i / 3000) % 2);
  return data;
}

TEST(Lzw, EncodedStreamsDecodeHereAndInQpdf) {
  // Size 0 encodes to a clear and an end code only. The 2500 noise bytes of size 5000 push the
  // codes to 12 bits, and the 30000 of size 60000 fill the table several times.
  const size_t sizes[] = {0, 1, 2, 300, 5000, 60000};
  for (int early_change : {0, 1}) {
    for (size_t size : sizes) {
      SCOPED_TRACE("early change " + std::to_string(early_change) + ", size " +
                   std::to_string(size));
      const Bytes data = MixedData(size, uint32_t(size));
      const Bytes encoded = kqtest::LzwEncode(data, early_change);
      const Decoded decoded = LzwDecode(encoded, early_change);
      EXPECT_EQ(decoded.consumed, int32_t(encoded.size()));
      EXPECT_TRUE(decoded.data == data);
      const std::string parameters =
          "/Filter /LZWDecode /DecodeParms << /EarlyChange " + std::to_string(early_change) + " >>";
      EXPECT_TRUE(kqtest::QpdfDecodeStream(encoded, parameters) == data);
    }
  }
}

TEST(Lzw, LibtiffStripsDecodeAsEarlyChangeOne) {
  kqtest::TempDir dir;
  const std::string path = dir.Join("lzw.tif");
  const uint32_t width = 1000;
  const uint32_t height = 100;
  const Bytes image = MixedData(width * height, 42);
  TIFF* out = TIFFOpen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  // Gives strips of 40, 40 and 20 rows. Each strip is an LZW stream of its own, so the loop below
  // decodes them one by one and joins the results.
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, uint32_t(40));
  for (uint32_t y = 0; y < height; y++) {
    ASSERT_EQ(TIFFWriteScanline(out, const_cast<uint8_t*>(&image[y * width]), y, 0), 1);
  }
  // Closing writes out the last strip and the directory, so it must come before the file is opened
  // again.
  TIFFClose(out);

  TIFF* in = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(in, nullptr);
  Bytes decoded;
  for (tstrip_t strip = 0; strip < TIFFNumberOfStrips(in); strip++) {
    Bytes raw(TIFFRawStripSize(in, strip));
    ASSERT_EQ(TIFFReadRawStrip(in, strip, raw.data(), tmsize_t(raw.size())), tmsize_t(raw.size()));
    const Decoded part = LzwDecode(raw, 1);
    EXPECT_EQ(part.consumed, int32_t(raw.size()));
    decoded.insert(decoded.end(), part.data.begin(), part.data.end());
  }
  TIFFClose(in);
  EXPECT_TRUE(decoded == image);
}

}  // namespace
