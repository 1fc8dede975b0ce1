// Predictor decoding checked against libpng, libtiff and qpdf.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <stdexcept>
#include <string>

#include "codec/flate_module.h"
#include "codec/scanline_decoder.h"
#include "platform/core/byte_order.h"
#include "tests/codec/codec_test_util.h"
#include "tests/codec/oracle.h"
#include "tests/codec/zlib_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using kqtest::Bytes;
using kqtest::OutBuffer;
using kqtest::PredictorParams;

// Decodes the stream in one call and also expects the decoder to report all of `src` as consumed,
// so a decode that stops early fails even if its output looks right.
Bytes DecodeWhole(bool is_lzw, const Bytes& src, const PredictorParams& p) {
  FlateModule flate;
  OutBuffer out;
  const int32_t consumed =
      flate.FlateOrLzwDecode(is_lzw, src.data(), uint32_t(src.size()), 1, p.predictor, p.colors,
                             p.bits, p.columns, 0, &out.data, &out.size);
  EXPECT_EQ(consumed, int32_t(src.size()));
  return out.ToBytes();
}

// Rows 0 … height − 1 of a FlateDecoder, one after another.
Bytes DecodeRows(const Bytes& src, int width, int height, int n_comps, int bpc,
                 const PredictorParams& p) {
  FlateModule flate;
  ScanlineDecoder* decoder =
      flate.CreateDecoder(src.data(), uint32_t(src.size()), width, height, n_comps, bpc,
                          p.predictor, p.colors, p.bits, p.columns);
  // This function returns a value, so gtest's ASSERT macros cannot be used in it; an exception
  // ends the test instead.
  if (!decoder) throw std::runtime_error("no decoder");
  // Packed rows are rounded up to whole bytes: 13 pixels of 3 components at 1 bit are 39 bits, so
  // 5 bytes. Only that much is taken from each row.
  const size_t pitch = (size_t(width) * n_comps * bpc + 7) / 8;
  Bytes rows;
  for (int line = 0; line < height; line++) {
    const uint8_t* row = decoder->GetScanline(line);
    if (!row) throw std::runtime_error("no row " + std::to_string(line));
    // Each row is copied before the next one is requested, so nothing depends on how long the
    // decoder keeps the returned pointer valid.
    rows.insert(rows.end(), row, row + pitch);
  }
  delete decoder;
  return rows;
}

// ---- PNG images written by libpng ----

struct PngImage {
  Bytes idat;  // the concatenated image data chunks: one zlib stream
  Bytes rows;  // the rows libpng reads back, without transformations
};

void WriteToBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// The reading state handed to libpng as its io pointer; `position` counts the bytes already
// delivered. It must outlive the read calls in MakePng.
struct ReadSource {
  const Bytes* file;
  size_t position;
};

void ReadFromBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* source = static_cast<ReadSource*>(png_get_io_ptr(png));
  // png_error does not return: it jumps back to the setjmp of the reader in MakePng, so the copy
  // below is not reached with too few bytes left.
  if (source->position + length > source->file->size()) png_error(png, "read past the end");
  std::copy_n(source->file->begin() + long(source->position), length, data);
  source->position += length;
}

Bytes ConcatenatedIdat(const Bytes& file) {
  Bytes idat;
  // Chunks start after the 8-byte signature. Each has a 4-byte length, a 4-byte type, the data and
  // a 4-byte checksum, so 12 bytes surround the data: a header chunk at 8 with 13 data bytes puts
  // the next chunk at 33.
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = LoadBigEndian32(&file[at]);
    if (std::string(file.begin() + long(at) + 4, file.begin() + long(at) + 8) == "IDAT") {
      // An encoder may split its zlib stream over several chunks at any byte, so the pieces are
      // joined without anything between them.
      idat.insert(idat.end(), file.begin() + long(at) + 8, file.begin() + long(at) + 8 + length);
    }
    at += 12 + length;
  }
  return idat;
}

// Writes random pixels as a PNG with the given filters, then returns the still compressed image
// data together with the rows that libpng reads back from the same file. The first is the input of
// the decoder under test, the second its expected output.
PngImage MakePng(int color_type, int bit_depth, int colors, int width, int height, int filters,
                 uint32_t seed) {
  const size_t row_bytes = (size_t(width) * colors * bit_depth + 7) / 8;
  Bytes pixels = kqtest::RandomBytes(row_bytes * height, seed);
  // Random bits after the last sample are cleared, so that the comparison turns on samples alone.
  // At 13 pixels of 1 bit, 3 of 16 bits are spare and the last byte is masked with 0xF8; with no
  // spare bits the mask is 0xFF and changes nothing.
  const int padding_bits = int(row_bytes * 8 - size_t(width) * colors * bit_depth);
  for (int y = 0; y < height; y++) pixels[(y + 1) * row_bytes - 1] &= uint8_t(0xFF << padding_bits);

  Bytes file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping here, and the jump is turned into an exception that gtest can
  // report. It has to be set before the calls that may fail.
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("libpng write failed");
  png_set_write_fn(png, &file, WriteToBytes, nullptr);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bit_depth, color_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // `filters` is a mask of allowed filters. With a single bit set that filter is used, and with
  // PNG_ALL_FILTERS libpng chooses for each row.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
  png_write_info(png, info);
  for (int y = 0; y < height; y++) png_write_row(png, &pixels[y * row_bytes]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);

  // The rows start as zeros and already have their full size, because png_read_row writes through
  // plain pointers into them.
  PngImage image{ConcatenatedIdat(file), Bytes(row_bytes * height)};
  png_structp reader = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop read_info = png_create_info_struct(reader);
  // The reader has its own jump buffer, so errors here, including the one from ReadFromBytes, do
  // not land in the writer's.
  if (setjmp(png_jmpbuf(reader))) throw std::runtime_error("libpng read failed");
  ReadSource source{&file, 0};
  png_set_read_fn(reader, &source, ReadFromBytes);
  png_read_info(reader, read_info);
  for (int y = 0; y < height; y++) png_read_row(reader, &image.rows[y * row_bytes], nullptr);
  png_destroy_read_struct(&reader, &read_info, nullptr);
  return image;
}

TEST(Predictor, PngRowsMatchLibpng) {
  struct Format {
    int color_type;
    int colors;
    int bit_depth;
  };
  const Format formats[] = {
      {PNG_COLOR_TYPE_GRAY, 1, 1},        {PNG_COLOR_TYPE_GRAY, 1, 2},
      {PNG_COLOR_TYPE_GRAY, 1, 4},        {PNG_COLOR_TYPE_GRAY, 1, 8},
      {PNG_COLOR_TYPE_GRAY, 1, 16},       {PNG_COLOR_TYPE_GRAY_ALPHA, 2, 8},
      {PNG_COLOR_TYPE_GRAY_ALPHA, 2, 16}, {PNG_COLOR_TYPE_RGB, 3, 8},
      {PNG_COLOR_TYPE_RGB, 3, 16},        {PNG_COLOR_TYPE_RGB_ALPHA, 4, 8},
      {PNG_COLOR_TYPE_RGB_ALPHA, 4, 16},
  };
  const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB,   PNG_FILTER_UP,
                         PNG_FILTER_AVG,  PNG_FILTER_PAETH, PNG_ALL_FILTERS};
  // At 1 bit a pixel these widths leave 7, 1, 3 and 7 spare bits; at 16-bit RGBA they give rows of
  // 8 to 264 bytes. Width 1 also covers rows in which no pixel has a left neighbour.
  const int widths[] = {1, 7, 13, 33};
  const int height = 6;
  uint32_t seed = 1;
  for (const Format& format : formats) {
    for (int filter : filters) {
      for (int width : widths) {
        SCOPED_TRACE("colors " + std::to_string(format.colors) + ", bits " +
                     std::to_string(format.bit_depth) + ", filter " + std::to_string(filter) +
                     ", width " + std::to_string(width));
        // A new seed for each combination gives 11 × 6 × 4 = 264 different images.
        const PngImage image = MakePng(format.color_type, format.bit_depth, format.colors, width,
                                       height, filter, seed++);
        // Any PNG predictor value says only that rows begin with a filter tag. The tag decides how
        // a row is decoded, so 15 fits all the filters above.
        const PredictorParams params{15, format.colors, format.bit_depth, width};
        // Comparing inside EXPECT_TRUE keeps a failure short, as the bytes of both buffers are not
        // printed; the trace names the combination.
        EXPECT_TRUE(DecodeWhole(false, image.idat, params) == image.rows);
        EXPECT_TRUE(DecodeRows(image.idat, width, height, format.colors, format.bit_depth,
                               params) == image.rows);
      }
    }
  }
}

TEST(Predictor, PngFiltersOnKnownRows) {
  // Colors 1, BitsPerComponent 8, Columns 4: five bytes in, four out a row.
  const Bytes encoded = {
      4, 10, 20, 30, 40,  // Paeth against the zero row above is Sub
      1, 1,  1,  1,  1,   // Sub
      2, 1,  1,  1,  1,   // Up
      3, 0,  0,  0,  0,   // Average
      0, 9,  9,  9,  9,   // None
      7, 5,  6,  7,  8,   // an unknown tag copies the bytes
  };
  // Sub adds the byte to the left: 10, 10 + 20 = 30, 30 + 30 = 60, 60 + 40 = 100. Up adds the row
  // above, giving 2 3 4 5 from 1 2 3 4. Average with zero differences halves left plus above: (0 +
  // 2) / 2 = 1, (1 + 3) / 2 = 2, then 3 and 4.
  const Bytes expected = {10, 30, 60, 100, 1, 2, 3, 4, 2, 3, 4, 5,
                          1,  2,  3,  4,   9, 9, 9, 9, 5, 6, 7, 8};
  // The predictor value 12 names Up, yet the rows carry other tags; the expected bytes show that
  // the tag in the row wins.
  EXPECT_EQ(DecodeWhole(false, kqtest::ZlibCompress(encoded), PredictorParams{12, 1, 8, 4}),
            expected);
}

// ---- TIFF strips written by libtiff ----

struct TiffCase {
  // One of libtiff's COMPRESSION_ constants; it also decides below whether the strip goes to the
  // LZW or the Flate decoder.
  uint16_t compression;
  int bits;
  int samples;
  int width;
};

TEST(Predictor, TiffStripsMatchLibtiff) {
  const TiffCase cases[] = {
      {COMPRESSION_LZW, 8, 1, 7},
      {COMPRESSION_LZW, 8, 3, 33},
      {COMPRESSION_LZW, 16, 1, 13},
      {COMPRESSION_LZW, 16, 4, 7},
      {COMPRESSION_ADOBE_DEFLATE, 8, 2, 33},
      {COMPRESSION_ADOBE_DEFLATE, 8, 4, 1},
      {COMPRESSION_ADOBE_DEFLATE, 16, 3, 13},
      {COMPRESSION_LZW, 8, 1, 1000},
  };
  // 40 rows in strips of 16 make strips of 16, 16 and 8 rows, so the short last strip is covered
  // too.
  const int height = 40;
  const int rows_per_strip = 16;
  kqtest::TempDir dir;
  uint32_t seed = 100;
  for (const TiffCase& c : cases) {
    SCOPED_TRACE("compression " + std::to_string(c.compression) + ", bits " +
                 std::to_string(c.bits) + ", samples " + std::to_string(c.samples) + ", width " +
                 std::to_string(c.width));
    const std::string path = dir.Join("strips" + std::to_string(seed) + ".tif");
    const size_t row_bytes = size_t(c.width) * c.samples * c.bits / 8;
    // Smooth rows with noise, so that the predictor matters.
    Bytes image = kqtest::RandomBytes(row_bytes * height, seed++);
    // The value climbs by one every five bytes, wrapping at 256, with 0 to 6 of noise on top.
    for (size_t i = 0; i < image.size(); i++) image[i] = uint8_t(image[i] % 7 + i / 5);

    // In libtiff's mode string the 'b' asks for a big-endian file, which is the order PDF uses for
    // 16-bit samples. The raw strips can therefore go to the decoder as they are.
    TIFF* out = TIFFOpen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, uint32_t(c.width));
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, uint16_t(c.bits));
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, uint16_t(c.samples));
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC,
                 c.samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    // Two samples are grey plus one extra and four are RGB plus one extra. The photometric tag
    // accounts only for the colours, so the remaining sample is declared as alpha.
    if (c.samples == 2 || c.samples == 4) {
      const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
      TIFFSetField(out, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
    }
    TIFFSetField(out, TIFFTAG_COMPRESSION, c.compression);
    // The predictor tag belongs to the LZW and Deflate codecs and is known to libtiff only once
    // the compression has been set, so these two calls must stay in this order.
    TIFFSetField(out, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, uint32_t(rows_per_strip));
    for (int y = 0; y < height; y++) {
      // libtiff takes 16-bit samples in the machine's order.
      ASSERT_EQ(TIFFWriteScanline(out, &image[y * row_bytes], uint32_t(y), 0), 1);
    }
    TIFFClose(out);

    TIFF* in = TIFFOpen(path.c_str(), "r");
    ASSERT_NE(in, nullptr);
    ASSERT_TRUE(TIFFIsBigEndian(in));
    for (tstrip_t strip = 0; strip < TIFFNumberOfStrips(in); strip++) {
      Bytes raw(TIFFRawStripSize(in, strip));
      // Raw reading returns the strip still compressed and differenced, just as a PDF stream would
      // hold it.
      ASSERT_EQ(TIFFReadRawStrip(in, strip, raw.data(), tmsize_t(raw.size())),
                tmsize_t(raw.size()));
      Bytes expected(TIFFStripSize(in));
      const tmsize_t size =
          TIFFReadEncodedStrip(in, strip, expected.data(), tmsize_t(expected.size()));
      ASSERT_GT(size, 0);
      // TIFFStripSize gives the size of a full strip. The last strip has 8 rows instead of 16, so
      // the buffer is cut to what was decoded.
      expected.resize(size_t(size));
      if (c.bits == 16) {
        // libtiff hands 16-bit samples over in the machine's order while the decoder's output
        // keeps the file's. Swapping each pair restores big-endian order on a little-endian
        // machine, which this comparison takes for granted.
        for (size_t i = 0; i + 1 < expected.size(); i += 2) std::swap(expected[i], expected[i + 1]);
      }
      const PredictorParams params{2, c.samples, c.bits, c.width};
      EXPECT_TRUE(DecodeWhole(c.compression == COMPRESSION_LZW, raw, params) == expected)
          << "strip " << strip;
    }
    TIFFClose(in);
  }
}

TEST(Predictor, SubByteTiffPredictorMatchesQpdf) {
  // The values are predictor, colours, bits and columns. Most rows end inside a byte: {2, 3, 1, 9}
  // has 27 bits in 4 bytes, leaving 5 spare. {2, 2, 4, 3} fills its 3 bytes exactly.
  const PredictorParams cases[] = {
      {2, 1, 1, 13}, {2, 1, 2, 7}, {2, 1, 4, 5}, {2, 3, 1, 9},
      {2, 3, 2, 11}, {2, 2, 4, 3}, {2, 4, 1, 1}, {2, 3, 4, 33},
  };
  uint32_t seed = 500;
  for (const PredictorParams& p : cases) {
    SCOPED_TRACE("colors " + std::to_string(p.colors) + ", bits " + std::to_string(p.bits) +
                 ", columns " + std::to_string(p.columns));
    const size_t row_bytes = (size_t(p.columns) * p.colors * p.bits + 7) / 8;
    // Padding bits at the end of a row carry no sample; qpdf clears them.
    Bytes differences = kqtest::RandomBytes(row_bytes * 9, seed++);
    const int padding_bits = int(row_bytes * 8) - p.columns * p.colors * p.bits;
    for (size_t end = row_bytes; end <= differences.size(); end += row_bytes) {
      differences[end - 1] &= uint8_t(0xFF << padding_bits);
    }
    const Bytes packed = kqtest::ZlibCompress(differences);
    // The dictionary must state the same parameters as `p`, or qpdf would undo a different
    // predictor from the one under test.
    const std::string parameters = "/Filter /FlateDecode /DecodeParms << /Predictor 2 /Colors " +
                                   std::to_string(p.colors) + " /BitsPerComponent " +
                                   std::to_string(p.bits) + " /Columns " +
                                   std::to_string(p.columns) + " >>";
    const Bytes expected = kqtest::QpdfDecodeStream(packed, parameters);
    EXPECT_TRUE(DecodeWhole(false, packed, p) == expected);
    // The same stream also goes through the row decoder, whose image rows here have the same size
    // as the predictor's rows.
    EXPECT_TRUE(DecodeRows(packed, p.columns, 9, p.colors, p.bits, p) == expected);
  }
}

TEST(Predictor, DecoderRowsMatchTheWholeBufferWhenRowSizesDiffer) {
  struct Case {
    const char* name;
    PredictorParams params;
    int width;  // 8-bit gray decoder rows of `width` bytes
  };
  // The predictor's rows against the decoder's rows are 5 bytes against 3, 3 against 7, 8 against
  // 5 and 4 against 9. Bytes left over from one predictor row must carry on into the next image
  // row, and a long image row must draw on several predictor rows.
  const Case cases[] = {
      {"PNG rows longer than the image rows", {15, 1, 8, 5}, 3},
      {"PNG rows shorter than the image rows", {15, 3, 8, 1}, 7},
      {"TIFF rows longer than the image rows", {2, 2, 8, 4}, 5},
      {"TIFF rows shorter than the image rows", {2, 1, 16, 2}, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No rounding up is needed, because the cases use only 8 and 16 bits.
    const size_t row_bytes = size_t(c.params.columns) * c.params.colors * c.params.bits / 8;
    Bytes encoded = kqtest::RandomBytes((row_bytes + 1) * 40, 9);
    if (c.params.predictor >= 10) {
      // A PNG row starts with its filter tag; the remainder by 5 brings the random tag into 0 to
      // 4, the five defined filters.
      for (size_t at = 0; at < encoded.size(); at += row_bytes + 1) encoded[at] %= 5;
    } else {
      // TIFF rows have no tag byte, so the data is cut to 40 rows without the extra byte allowed
      // for above.
      encoded.resize(row_bytes * 40);
    }
    const Bytes packed = kqtest::ZlibCompress(encoded);
    const Bytes whole = DecodeWhole(false, packed, c.params);
    // The division drops an incomplete last row: 40 rows of 5 bytes are 200 bytes, which give 66
    // image rows of 3 bytes with 2 bytes left.
    const int height = int(whole.size() / size_t(c.width));
    const Bytes rows = DecodeRows(packed, c.width, height, 1, 8, c.params);
    // Only as much of the whole buffer is compared as the full image rows cover, 198 of the 200
    // bytes in that first case.
    EXPECT_TRUE(rows == Bytes(whole.begin(), whole.begin() + long(rows.size())));
  }
}

}  // namespace
