// The JPEG module against libjpeg in-process and djpeg: encoding, row
// decoding with its down-scaling, header reading and incremental decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "codec/jpeg_context.h"
#include "codec/jpeg_module.h"
#include "codec/scanline_decoder.h"
#include "tests/codec/codec_test_util.h"
#include "tests/codec/jpeg_fixtures.h"

namespace {

using kqtest::Bytes;
using kqtest::JpegImage;
using kqtest::OutBuffer;

// A failed encode is recorded but does not end the test; the caller then works with whatever the
// buffer holds.
Bytes Encode(const RasterBitmap& bitmap, int quality) {
  JpegModule jpeg;
  OutBuffer out;
  EXPECT_EQ(jpeg.Encode(&bitmap, &out.data, &out.size, quality), 1);
  return out.ToBytes();
}

// Every row the decoder gives, without the padding of its pitch.
Bytes DecodeAllRows(ScanlineDecoder* decoder) {
  // Takes one byte per component. The size is read from the decoder on each call, so after
  // DownScale it is that of the scaled image.
  const size_t row_bytes = size_t(decoder->GetWidth()) * decoder->CountComps();
  Bytes rows;
  // Stops at the first missing row. The result is then shorter than the reference, and the
  // caller's comparison fails on its length.
  for (int y = 0; y < decoder->GetHeight(); y++) {
    const uint8_t* row = decoder->GetScanline(y);
    if (!row) break;
    rows.insert(rows.end(), row, row + row_bytes);
  }
  return rows;
}

// The fixed seed makes the JPEG depend only on its size and options, so tests can repeat a call
// and get the same image.
Bytes RgbJpeg(int width, int height, const kqtest::LibjpegOptions& options = {}) {
  return kqtest::LibjpegCompress(kqtest::PhotoPixels(width, height, 3, 7), width, height, 3,
                                 options);
}

TEST(JpegEncoder, DecodesToTheSourceInDjpegAndLibjpeg) {
  struct Case {
    const char* name;
    int format;
    int components;  // of the source pixels and of the JPEG
  };
  const Case cases[] = {{"RGB", kFormat24, 3}, {"BGRx", kFormat32, 3}, {"grey", kFormat8, 1}};
  // Neither side is a multiple of 8: 203 = 25 × 8 + 3 and 97 = 12 × 8 + 1, so the last blocks are
  // only partly covered by pixels.
  const int width = 203, height = 97;
  for (const Case& c : cases) {
    const Bytes pixels = kqtest::PhotoPixels(width, height, c.components, 3);
    const auto bitmap = kqtest::BitmapOf(pixels, width, height, c.format);
    for (int quality : {40, 75}) {
      SCOPED_TRACE(std::string(c.name) + ", quality " + std::to_string(quality));
      const Bytes jpeg = Encode(*bitmap, quality);
      // Two decoders read each JPEG, so a file that only libjpeg in this process accepts would not
      // pass.
      for (const JpegImage& image : {kqtest::Djpeg(jpeg), kqtest::LibjpegDecompress(jpeg)}) {
        EXPECT_EQ(image.width, width);
        EXPECT_EQ(image.height, height);
        // The grey bitmap must become a one-component JPEG, not grey stored as colour.
        EXPECT_EQ(image.components, c.components);
        // JPEG is lossy, so closeness is measured instead of equality. 30 dB allows a mean square
        // error of about 65, and 33 dB about 33.
        EXPECT_GT(kqtest::Psnr(image.pixels, pixels), quality == 40 ? 30 : 33);
      }
    }
  }
}

TEST(JpegEncoder, QualityTablesAndLibjpegDefaults) {
  const int width = 64, height = 48;
  const Bytes pixels = kqtest::PhotoPixels(width, height, 3, 5);
  const auto bitmap = kqtest::BitmapOf(pixels, width, height, kFormat24);
  const Bytes coarse = Encode(*bitmap, 40);
  const Bytes fine = Encode(*bitmap, 75);
  const auto coarse_tables = kqtest::QuantTables(coarse);
  const auto fine_tables = kqtest::QuantTables(fine);
  ASSERT_EQ(coarse_tables.size(), fine_tables.size());
  for (size_t t = 0; t < fine_tables.size(); t++) {
    // libjpeg scales its base tables to 125 % at quality 40 and to 50 % at 75. A base entry of 16
    // becomes 20 and 8, so each entry must be strictly larger at the lower quality.
    for (int i = 0; i < 64; i++) EXPECT_GT(coarse_tables[t][i], fine_tables[t][i]) << t << " " << i;
  }
  // Quality 75 is libjpeg's default: the same bytes as setting it.
  kqtest::LibjpegOptions options;
  options.quality = 75;
  // Equal bytes also prove the same chroma sampling, Huffman tables and markers, not just the same
  // quantisation.
  EXPECT_EQ(fine, kqtest::LibjpegCompress(pixels, width, height, 3, options));
}

TEST(JpegEncoder, RefusesBitmapsItCannotEncode) {
  RasterBitmap paletted;
  ASSERT_NE(paletted.Allocate(16, 16, kFormat8), nullptr);
  // Setting one entry gives the 8-bit bitmap a palette. Without one, the same format encodes as
  // grey, as the last part of this test relies on.
  paletted.SetPaletteEntry(3, 0xFF102030);
  RasterBitmap empty;
  JpegModule jpeg;
  for (const RasterBitmap* bitmap : {&paletted, &empty, static_cast<RasterBitmap*>(nullptr)}) {
    // Both outputs start with values that are neither null nor zero, so the checks below prove
    // that a refusal resets them. The pointer is never followed.
    uint8_t* out = reinterpret_cast<uint8_t*>(&jpeg);
    uint32_t out_size = 3;
    EXPECT_EQ(jpeg.Encode(bitmap, &out, &out_size, 40), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(out_size, 0u);
  }
  // Without memory for its output it fails whole, leaving nothing behind.
  RasterBitmap grey;
  ASSERT_NE(grey.Allocate(64, 64, kFormat8), nullptr);
  // Installed after the grey bitmap has its pixels, so that memory neither fails nor counts among
  // the live blocks.
  kqtest::InstalledTestAllocator allocator;
  allocator.fail_from = 0;
  uint8_t* out = nullptr;
  uint32_t out_size = 0;
  EXPECT_EQ(jpeg.Encode(&grey, &out, &out_size, 40), 0);
  EXPECT_EQ(out, nullptr);
  // Anything the encoder took before giving up must have been released, although the module itself
  // still exists.
  EXPECT_EQ(allocator.live_blocks, 0);
}

// Noise at quality 100 needs more room than its pixels: the output grows
// and the JPEG is whole.
TEST(JpegEncoder, OutputLargerThanThePixelsStaysWhole) {
  const int width = 300, height = 200;
  const Bytes noise = kqtest::RandomBytes(size_t(width) * height, 9);
  const auto bitmap = kqtest::BitmapOf(noise, width, height, kFormat8);
  const Bytes jpeg = Encode(*bitmap, 100);
  // Confirms that the case is really reached: the JPEG has to exceed the 60000 bytes of its grey
  // pixels.
  EXPECT_GT(jpeg.size(), noise.size());
  ASSERT_GE(jpeg.size(), 2u);
  // The end-of-image marker FF D9 is written last, so finding it here shows that the tail survived
  // the growth.
  EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
  EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
  const JpegImage image = kqtest::Djpeg(jpeg);
  EXPECT_EQ(image.pixels.size(), noise.size());
  // 40 dB means a mean square error of about 6.5, which a block lost or overwritten while the
  // buffer grew would easily exceed.
  EXPECT_GT(kqtest::Psnr(image.pixels, noise), 40);
}

TEST(JpegDecoder, DataVariantsAndColorTransform) {
  const Bytes jpeg = RgbJpeg(90, 70);
  // The FF in the junk is not followed by D8, so a search for the start of the image must not
  // settle for the first FF.
  const Bytes junk = kqtest::BytesOf("junk\xFF\x00 before the image");
  // Data that lacks only its FF D9 is read whole.
  const Bytes cut(jpeg.begin(), jpeg.end() - 2);
  struct Case {
    const char* name;
    Bytes data;
    int color_transform;
    Bytes libjpeg_data;           // what the rows are compared with, decoded
    J_COLOR_SPACE libjpeg_space;  // into this colour space
  };
  const Case cases[] = {
      {"as written", jpeg, 1, jpeg, JCS_RGB},
      {"junk before FF D8",
       [&] {
         Bytes data = junk;
         data.insert(data.end(), jpeg.begin(), jpeg.end());
         return data;
       }(),
       1, jpeg, JCS_RGB},
      {"no FF D9", cut, 1, jpeg, JCS_RGB},
      {"ColorTransform 0 keeps YCbCr", jpeg, 0, jpeg, JCS_YCbCr},
  };
  JpegModule module;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compared again after decoding, to show that the decoder leaves the caller's data as it was.
    const Bytes before = c.data;
    std::unique_ptr<ScanlineDecoder> decoder(
        module.CreateDecoder(c.data.data(), uint32_t(c.data.size()), 90, 70, 3, c.color_transform));
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(decoder->GetWidth(), 90);
    EXPECT_EQ(decoder->GetHeight(), 70);
    EXPECT_EQ(decoder->CountComps(), 3);
    EXPECT_EQ(decoder->GetBPC(), 8);
    EXPECT_EQ(DecodeAllRows(decoder.get()),
              kqtest::LibjpegDecompress(c.libjpeg_data, c.libjpeg_space).pixels);
    // Counted from FF D8: never more than the JPEG itself.
    EXPECT_GT(decoder->GetSrcOffset(), int32_t(jpeg.size() / 2));
    // In the junk case the data is longer than this limit, so an offset that counted the junk as
    // well could go past it.
    EXPECT_LE(decoder->GetSrcOffset(), int32_t(jpeg.size()));
    EXPECT_EQ(c.data, before);
  }
}

// Data that ends before its end-of-image marker is read to its last byte,
// as libjpeg reads a file: cut just before the marker it gives the whole
// image; cut in the scan, the rows decoded from what is there, and below them
// what libjpeg makes of the missing data. Cut in the header, nothing.
TEST(JpegDecoder, DataCutOffIsReadToItsLastByte) {
  const int width = 200, height = 160;
  const Bytes jpeg = RgbJpeg(width, height);
  const Bytes whole = kqtest::LibjpegDecompress(jpeg).pixels;
  const Bytes start_of_scan = {0xFF, 0xDA};
  // Finds where the scan header begins. With no match std::search gives the end, so the position
  // equals the size and the assertion below stops the test.
  const size_t scan = size_t(
      std::search(jpeg.begin(), jpeg.end(), start_of_scan.begin(), start_of_scan.end()) -
      jpeg.begin());
  ASSERT_LT(scan, jpeg.size());
  const size_t row_bytes = size_t(width) * 3;
  struct Case {
    const char* name;
    size_t size;
    // For the cut in the scan only the top 16 of 160 rows must equal the whole image; the others
    // are checked against libjpeg's decoding of the same cut data.
    int whole_rows;  // at the top, as in the whole image
  };
  const Case cases[] = {
      {"before FF D9", jpeg.size() - 2, height},
      {"in the scan", scan + (jpeg.size() - scan) / 2, 16},
  };
  JpegModule module;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes cut(jpeg.begin(), jpeg.begin() + long(c.size));
    std::unique_ptr<ScanlineDecoder> decoder(
        module.CreateDecoder(cut.data(), uint32_t(cut.size()), width, height, 3, 1));
    ASSERT_NE(decoder, nullptr);
    const Bytes rows = DecodeAllRows(decoder.get());
    // Even the image cut in its scan must deliver every row. This also makes sure the comparison
    // of the top rows stays inside both buffers.
    ASSERT_EQ(rows.size(), whole.size());
    EXPECT_EQ(rows, kqtest::LibjpegDecompress(cut).pixels);
    const size_t kept = row_bytes * size_t(c.whole_rows);
    EXPECT_TRUE(std::equal(rows.begin(), rows.begin() + long(kept), whole.begin()));
    // The offset ends exactly at the end of the cut data: nothing is left unread and no made-up
    // bytes are counted.
    EXPECT_EQ(decoder->GetSrcOffset(), int32_t(cut.size()));
  }
  // Ends just before FF DA, so size and tables are present but no scan, and no decoder may be
  // made.
  const Bytes header(jpeg.begin(), jpeg.begin() + long(scan));
  EXPECT_EQ(module.CreateDecoder(header.data(), uint32_t(header.size()), width, height, 3, 1),
            nullptr);
}

// Width and component count act as minimums. Each case asks for a height of 1000 while the image
// has 30 rows, so a shorter image alone is no reason to refuse.
TEST(JpegDecoder, RefusesImagesNarrowerOrWithFewerComponentsThanAsked) {
  const Bytes jpeg = RgbJpeg(40, 30);
  JpegModule module;
  struct Case {
    const char* name;
    int width;
    int n_comps;
    bool made;
  };
  const Case cases[] = {
      {"as large", 40, 3, true},
      {"taller than asked", 40, 3, true},
      {"narrower than asked", 41, 3, false},
      {"fewer components", 40, 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ScanlineDecoder> decoder(
        module.CreateDecoder(jpeg.data(), uint32_t(jpeg.size()), c.width, 1000, c.n_comps, 1));
    EXPECT_EQ(decoder != nullptr, c.made);
  }
  // The null pointer comes with a size of 10, so a check of the size alone would not catch it.
  EXPECT_EQ(module.CreateDecoder(nullptr, 10, 1, 1, 1, 1), nullptr);
}

TEST(JpegDecoder, DownScaleMatchesDjpegScaling) {
  const int width = 725, height = 363;
  const Bytes jpeg = RgbJpeg(width, height);
  // The ratio of the requested size picks the denominator.
  const int denominators[] = {1, 2, 2, 4, 4, 4, 4, 8, 8};
  JpegModule module;
  // The scale is the largest of 1, 2, 4 and 8 that does not exceed the ratio. At ratio 7 the width
  // asked for is 103, and 725 / 103 is just over 7, so the scale is 1/4; at ratio 8 it is 90,
  // which gives 1/8.
  for (int ratio = 1; ratio <= 9; ratio++) {
    SCOPED_TRACE("ratio " + std::to_string(ratio));
    std::unique_ptr<ScanlineDecoder> decoder(
        module.CreateDecoder(jpeg.data(), uint32_t(jpeg.size()), width, height, 3, 1));
    ASSERT_NE(decoder, nullptr);
    decoder->GetScanline(0);  // a started decoder must restart at the new scale
    decoder->DownScale(width / ratio, height / ratio);
    const JpegImage djpeg = kqtest::Djpeg(jpeg, denominators[ratio - 1]);
    // The scaled size is rounded up and need not be the size asked for: at ratio 8 the request is
    // 90 × 45 and the result 91 × 46.
    EXPECT_EQ(decoder->GetWidth(), djpeg.width);
    EXPECT_EQ(decoder->GetHeight(), djpeg.height);
    EXPECT_EQ(DecodeAllRows(decoder.get()), djpeg.pixels);
  }
  // Sizes below 1 count as 1: the smallest scale.
  std::unique_ptr<ScanlineDecoder> decoder(
      module.CreateDecoder(jpeg.data(), uint32_t(jpeg.size()), width, height, 3, 1));
  decoder->DownScale(0, 0);
  EXPECT_EQ(decoder->GetWidth(), (width + 7) / 8);
  EXPECT_EQ(decoder->GetHeight(), (height + 7) / 8);
}

TEST(JpegLoadInfo, ReadsEveryKindOfHeader) {
  struct Case {
    const char* name;
    int components;
    J_COLOR_SPACE in_space;
    J_COLOR_SPACE stored_space;  // unknown: libjpeg's default
    // Expected to be 1 when the file stores YCbCr or YCCK and 0 when it stores its colours
    // directly. The component count cannot tell these apart: both three-component cases start from
    // the same RGB pixels.
    int color_transform;
  };
  const Case cases[] = {
      {"grey", 1, JCS_GRAYSCALE, JCS_UNKNOWN, 0},    {"RGB as YCbCr", 3, JCS_RGB, JCS_UNKNOWN, 1},
      {"RGB stored as RGB", 3, JCS_RGB, JCS_RGB, 0}, {"CMYK", 4, JCS_CMYK, JCS_UNKNOWN, 0},
      {"CMYK as YCCK", 4, JCS_CMYK, JCS_YCCK, 1},
  };
  JpegModule module;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kqtest::LibjpegOptions options;
    options.in_color_space = c.in_space;
    options.jpeg_color_space = c.stored_space;
    const Bytes jpeg = kqtest::LibjpegCompress(kqtest::PhotoPixels(33, 21, c.components, 2), 33, 21,
                                               c.components, options);
    // The transform starts at -1, so a case that expects 0 passes only if LoadInfo really writes
    // it.
    int width = 0, height = 0, n_comps = 0, bpc = 0, color_transform = -1;
    ASSERT_EQ(module.LoadInfo(jpeg.data(), uint32_t(jpeg.size()), &width, &height, &n_comps, &bpc,
                              &color_transform),
              1);
    EXPECT_EQ(width, 33);
    EXPECT_EQ(height, 21);
    EXPECT_EQ(n_comps, c.components);
    EXPECT_EQ(bpc, 8);
    EXPECT_EQ(color_transform, c.color_transform);
  }
  int width = 0, height = 0, n_comps = 0, bpc = 0, color_transform = 0;
  const Bytes text = kqtest::BytesOf("not a JPEG at all");
  EXPECT_EQ(module.LoadInfo(text.data(), uint32_t(text.size()), &width, &height, &n_comps, &bpc,
                            &color_transform),
            0);
}

// Feeds the JPEG in pieces: after each suspension the bytes not consumed
// are handed again with the next piece, as a caller reading a file would.
class PieceFeeder {
 public:
  // Only a reference to the JPEG is kept, so the data must outlive the feeder.
  PieceFeeder(JpegModule* module, JpegContext* context, const Bytes& jpeg, size_t piece)
      : module_(module), context_(context), jpeg_(jpeg), piece_(piece) {}

  // False when the data is used up.
  bool FeedMore() {
    if (next_ >= jpeg_.size()) return false;
    const uint8_t* left = nullptr;
    const uint32_t left_size = module_->GetAvailInput(context_, &left);
    // The unread bytes may lie in the block handed over last, so they are copied before that block
    // is replaced. With 3 bytes left and pieces of 7, the next block has 10.
    Bytes block(left, left + left_size);
    // The last piece may be shorter than the others.
    const size_t take = std::min(piece_, jpeg_.size() - next_);
    block.insert(block.end(), jpeg_.begin() + long(next_), jpeg_.begin() + long(next_ + take));
    next_ += take;
    // After the swap the old block stays alive in the local variable until this call returns, by
    // which time the context has its new input.
    current_.swap(block);
    module_->Input(context_, current_.data(), uint32_t(current_.size()));
    return true;
  }

 private:
  JpegModule* module_;
  JpegContext* context_;
  const Bytes& jpeg_;
  size_t piece_;
  size_t next_ = 0;
  // Holds the block the context is reading from, so it must stay unchanged until the next call to
  // FeedMore.
  Bytes current_;
};

TEST(JpegIncremental, PiecesOfAnySizeGiveTheRowsOfAWholeDecode) {
  // A comment larger than a piece makes libjpeg skip across pieces.
  kqtest::LibjpegOptions options;
  options.comment_size = 5000;
  const Bytes jpeg = RgbJpeg(120, 80, options);
  const JpegImage whole = kqtest::LibjpegDecompress(jpeg);
  JpegModule module;
  // Pieces of 1 and 7 bytes split markers and their lengths at many places; 4096 is still smaller
  // than the 5000-byte comment.
  for (size_t piece : {size_t(1), size_t(7), size_t(4096)}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    JpegContext* context = module.Start();
    ASSERT_NE(context, nullptr);
    PieceFeeder feeder(&module, context, jpeg, piece);
    int width = 0, height = 0, n_comps = 0;
    // No input has been given yet, so 2 must mean that more data is needed. 0 is a header read and
    // 1 an error.
    int result = module.ReadHeader(context, &width, &height, &n_comps);
    EXPECT_EQ(result, 2);
    while (result == 2 && feeder.FeedMore()) {
      result = module.ReadHeader(context, &width, &height, &n_comps);
    }
    ASSERT_EQ(result, 0);
    EXPECT_EQ(width, 120);
    EXPECT_EQ(height, 80);
    EXPECT_EQ(n_comps, 3);
    while (!module.StartScanline(context, 1)) ASSERT_TRUE(feeder.FeedMore());
    // Starting and reading both return false when they run out of input and are then called again.
    // The row number does not advance until the row has come, so none is skipped or stored twice.
    Bytes rows;
    Bytes row(120 * 3);
    for (int y = 0; y < 80; y++) {
      while (!module.ReadScanline(context, row.data())) ASSERT_TRUE(feeder.FeedMore());
      rows.insert(rows.end(), row.begin(), row.end());
    }
    EXPECT_EQ(rows, whole.pixels);
    module.Finish(context);
  }
  // Finishing a null context must do no harm.
  module.Finish(nullptr);
}

TEST(JpegIncremental, ReadHeaderReportsErrorsAndTablesOnly) {
  JpegModule module;
  const Bytes text = kqtest::BytesOf("this is no JPEG data");
  JpegContext* context = module.Start();
  ASSERT_NE(context, nullptr);
  module.Input(context, text.data(), uint32_t(text.size()));
  int width = 0, height = 0, n_comps = 0;
  // Text that is no JPEG must give the error result 1 and not 2, or a caller would go on feeding
  // it.
  EXPECT_EQ(module.ReadHeader(context, &width, &height, &n_comps), 1);
  module.Finish(context);

  // Start and end of image with nothing between: no image header.
  const Bytes empty = {0xFF, 0xD8, 0xFF, 0xD9};
  context = module.Start();
  module.Input(context, empty.data(), uint32_t(empty.size()));
  EXPECT_EQ(module.ReadHeader(context, &width, &height, &n_comps), 1);
  // Starts non-null, so the check below proves that GetAvailInput itself sets the pointer to null
  // when nothing is left.
  const uint8_t* left = reinterpret_cast<const uint8_t*>(&module);
  EXPECT_EQ(module.GetAvailInput(context, &left), 0u);
  EXPECT_EQ(left, nullptr);
  module.Finish(context);
}

}  // namespace
