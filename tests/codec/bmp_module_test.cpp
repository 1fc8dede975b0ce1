// The BMP decoder on files written byte by byte: every header kind, depths,
// masks and RLE codes, fed whole and in pieces, and every error it reports.
#include <gtest/gtest.h>

#include <climits>

#include "codec/bmp_module.h"
#include "codec/codec_module_manager.h"
#include "tests/codec/bmp_test_client.h"
#include "tests/codec/bmp_test_writer.h"
#include "tests/codec/oracle.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using kqtest::BmpDecoded;
using kqtest::BmpSpec;
using kqtest::Bytes;
using kqtest::PixelRows;
using kqtest::StoreRows;

BmpSpec Spec(int32_t width, int32_t height, uint16_t bpp, Bytes pixels) {
  BmpSpec spec;
  spec.width = width;
  spec.height = height;
  spec.bpp = bpp;
  spec.pixels = std::move(pixels);
  return spec;
}

// The header size is written on each call, 40 unless given, so a size set on the spec before this
// call is lost. The tests pass 12 or 124 here for the other header kinds.
BmpSpec WithPalette(BmpSpec spec, std::vector<uint32_t> palette, uint32_t header_size = 40) {
  spec.palette = std::move(palette);
  spec.header_size = header_size;
  return spec;
}

// Compression 3 announces channel masks. They are given in the order red, green, blue: with 0x001F
// first, the low five bits of a pixel come out as red.
BmpSpec WithMasks(BmpSpec spec, std::vector<uint32_t> masks) {
  spec.compression = 3;
  spec.masks = std::move(masks);
  return spec;
}

// Compression 1 packs 8-bit indices, 2 packs 4-bit ones. The palette is filled to its full 256 or
// 16 entries, all 0, since the decoded rows carry indices and not colours.
BmpSpec Rle(int32_t width, int32_t height, uint32_t compression, Bytes codes) {
  BmpSpec spec = Spec(width, height, compression == 1 ? 8 : 4, std::move(codes));
  spec.compression = compression;
  spec.palette.assign(compression == 1 ? 256 : 16, 0);
  return spec;
}

struct DecodeCase {
  const char* name;
  BmpSpec spec;
  // Follows from the sign of the height: 2 gives 1, 0 and -2 gives 0, 1.
  std::vector<int32_t> order;  // row numbers as delivered
  // An empty entry stands for a row that must not be delivered at all, unlike a row of zeros.
  std::vector<Bytes> rows;     // by row number, width × components bytes
};

// The RLE deltas trace like this. With width 6, two pixels of 5 leave the column at 2, and the
// delta 2, 1 moves to column 4 of the next row, so the 9s land in columns 4 and 5. With width 2,
// the delta 0, 2 after one pixel passes over row 3, which is still delivered as zeros, and lands
// in row 2. The end of bitmap then delivers the current row 1 but not row 0.
std::vector<DecodeCase> DecodeCases() {
  // Colours are written 0xRRGGBB but stored and delivered with blue first: 0x102030 gives 0x30,
  // 0x20, 0x10.
  const PixelRows colours = {{0x102030, 0x405060, 0x708090}, {0xA0B0C0, 0xD0E0F0, 0x010203}};
  const std::vector<Bytes> colour_rows = {{0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0x90, 0x80, 0x70},
                                          {0xC0, 0xB0, 0xA0, 0xF0, 0xE0, 0xD0, 0x03, 0x02, 0x01}};
  const PixelRows indices = {{1, 0, 1, 1, 0, 0, 1, 0, 1}, {0, 1, 0, 0, 1, 1, 0, 1, 0}};
  const std::vector<Bytes> index_rows = {{1, 0, 1, 1, 0, 0, 1, 0, 1}, {0, 1, 0, 0, 1, 1, 0, 1, 0}};
  const PixelRows nibbles = {{15, 0, 7}, {3, 12, 1}, {9, 9, 2}};
  // Each five-bit channel is shifted up by three without filling the low bits: 31 becomes 248, not
  // 255. 0x4210 holds 16 in each channel and gives 128.
  const PixelRows words_555 = {{0x7C00, 0x03E0, 0x001F, 0x4210}};
  // Green has six bits here, so its full value 63 becomes 252; 0x8410 holds 16, 32, 16 and gives
  // 128 three times.
  const PixelRows words_565 = {{0xF800, 0x07E0, 0x001F, 0x8410}};
  const std::vector<Bytes> rgb_565 = {{0, 0, 248, 0, 252, 0, 248, 0, 0, 128, 128, 128}};
  // R 0xAB, G 0xCD, B 0xEF in 12-10-10 bits.
  const uint32_t wide = 0xAB0u << 20 | 0x334u << 10 | 0x3BCu;
  // In the 12-10-10 case each channel keeps its top eight bits: 0xAB0 >> 4 = 0xAB, 0x334 >> 2 =
  // 0xCD, 0x3BC >> 2 = 0xEF. A mask that is empty or lies outside the pixel gives 0, so 0x00FF
  // comes out as blue 255 alone. The fourth byte of a 32-bit pixel is 0 after unpacking through
  // other masks, but with the usual ones 0x7F stays as stored.
  return {
      {"24 bits, bottom-up", Spec(3, 2, 24, StoreRows(colours, 24, false)), {1, 0}, colour_rows},
      {"24 bits, top-down", Spec(3, -2, 24, StoreRows(colours, 24, true)), {0, 1}, colour_rows},
      {"24 bits under a 124-byte header",
       [&] {
         BmpSpec spec = Spec(3, 2, 24, StoreRows(colours, 24, false));
         spec.header_size = 124;
         return spec;
       }(),
       {1, 0},
       colour_rows},
      {"1 bit under a 12-byte header",
       WithPalette(Spec(9, 2, 1, StoreRows(indices, 1, false)), {0, 0xFFFFFF}, 12),
       {1, 0},
       index_rows},
      {"4 bits, three colours used",
       [&] {
         BmpSpec spec =
             WithPalette(Spec(3, 3, 4, StoreRows(nibbles, 4, false)), {0x111111, 0x222222, 3});
         spec.colors_used = 3;
         return spec;
       }(),
       {2, 1, 0},
       {{15, 0, 7}, {3, 12, 1}, {9, 9, 2}}},
      {"8 bits under a 124-byte header",
       WithPalette(Spec(9, -2, 8, StoreRows(indices, 8, true)), std::vector<uint32_t>(256, 7),
                   124),
       {0, 1},
       index_rows},
      {"16 bits without masks: 5-5-5",
       Spec(4, 1, 16, StoreRows(words_555, 16, false)),
       {0},
       {{0, 0, 248, 0, 248, 0, 248, 0, 0, 128, 128, 128}}},
      {"16 bits, 5-6-5 masks",
       WithMasks(Spec(4, 1, 16, StoreRows(words_565, 16, false)), {0xF800, 0x07E0, 0x001F}),
       {0},
       rgb_565},
      {"16 bits, reversed 5-6-5 masks",
       WithMasks(Spec(4, 1, 16, StoreRows(words_565, 16, false)), {0x001F, 0x07E0, 0xF800}),
       {0},
       {{248, 0, 0, 0, 252, 0, 0, 0, 248, 128, 128, 128}}},
      {"16 bits, masks beyond the pixel and an empty green",
       WithMasks(Spec(2, 1, 16, StoreRows({{0xFFFF, 0x00FF}}, 16, false)),
                 {0xFFFF0000, 0, 0x00FF}),
       {0},
       {{255, 0, 0, 255, 0, 0}}},
      {"32 bits, 12-10-10 masks",
       WithMasks(Spec(1, 1, 32, StoreRows({{wide}}, 32, false)),
                 {0xFFF00000, 0x000FFC00, 0x000003FF}),
       {0},
       {{0xEF, 0xCD, 0xAB, 0}}},
      {"32 bits, reversed byte masks",
       WithMasks(Spec(1, 1, 32, StoreRows({{0x7F112233}}, 32, false)),
                 {0x000000FF, 0x0000FF00, 0x00FF0000}),
       {0},
       {{0x11, 0x22, 0x33, 0}}},
      {"32 bits, the usual masks keep the fourth byte",
       WithMasks(Spec(1, 1, 32, StoreRows({{0x7F112233}}, 32, false)),
                 {0x00FF0000, 0x0000FF00, 0x000000FF}),
       {0},
       {{0x33, 0x22, 0x11, 0x7F}}},
      {"RLE8: runs, a delta that keeps the current row, the end of bitmap",
       Rle(6, 4, 1,
           {3, 0x11, 0, 3, 0x21, 0x22, 0x23, 0, 0, 0,  // row 3
            2, 5, 0, 2, 2, 1,                          // row 2, then to row 1, column 4
            2, 9, 0, 0,                                // row 1
            6, 7, 0, 1}),                              // row 0
       {3, 2, 1, 0},
       {{7, 7, 7, 7, 7, 7}, {0, 0, 0, 0, 9, 9}, {5, 5, 0, 0, 0, 0}, {0x11, 0x11, 0x11, 0x21, 0x22, 0x23}}},
      {"RLE8: a delta over two rows, an early end of bitmap",
       Rle(2, 5, 1, {1, 4, 0, 2, 0, 2, 1, 6, 0, 0, 0, 1}),
       {4, 3, 2, 1},
       {{}, {0, 0}, {0, 6}, {0, 0}, {4, 0}}},
      {"RLE4: alternating nibbles, odd absolute runs",
       Rle(5, 2, 2, {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 4, 0x67, 0, 1}),
       {1, 0},
       {{3, 4, 5, 6, 7}, {1, 2, 1, 2, 1}}},
      {"RLE4: an absolute run filling the row keeps its last pixel",
       Rle(8, 1, 2, {0, 8, 0x12, 0x34, 0x56, 0x78, 0, 1}),
       {0},
       {{1, 2, 3, 4, 5, 6, 7, 8}}},
      {"RLE4: a run past the row is cut at its end",
       Rle(9, 1, 2, {13, 0xAB, 0, 1}),
       {0},
       {{10, 11, 10, 11, 10, 11, 10, 11, 10}}},
  };
}

TEST(BmpModule, DecodesWrittenFilesWholeAndInPieces) {
  for (const DecodeCase& c : DecodeCases()) {
    SCOPED_TRACE(c.name);
    const Bytes file = kqtest::WriteBmp(c.spec);
    const BmpDecoded whole = kqtest::DecodeBmp(file);
    ASSERT_EQ(whole.header_result, 1) << whole.error;
    ASSERT_EQ(whole.load_result, 1) << whole.error;
    EXPECT_EQ(whole.row_order, c.order);
    for (size_t row = 0; row < c.rows.size(); row++) {
      if (c.rows[row].empty()) {
        EXPECT_EQ(whole.rows.count(int32_t(row)), 0u) << "row " << row;
      } else {
        EXPECT_EQ(whole.rows.at(int32_t(row)), c.rows[row]) << "row " << row;
      }
    }
    // Short pieces make the input run out within headers, palettes, rows and RLE codes. The
    // decoder has to resume there, ask for the same seeks and deliver the same rows in the same
    // order as with the whole file.
    for (size_t piece : {1, 7}) {
      SCOPED_TRACE("pieces of " + std::to_string(piece));
      const BmpDecoded fed = kqtest::DecodeBmp(file, piece);
      EXPECT_EQ(fed.load_result, 1) << fed.error;
      EXPECT_EQ(fed.row_order, whole.row_order);
      EXPECT_EQ(fed.rows, whole.rows);
      EXPECT_EQ(fed.seeks, whole.seeks);
    }
  }
}

// The image has at most twelve colours, which fit the 16 of a 4-bit palette, and a width of 23,
// whose 69 bytes at 24 bits need padding to 72. The fixed seed repeats the same colours on each
// run.
constexpr char kPilSource[] = R"(
import random, sys
from PIL import Image
r = random.Random(3)
im = Image.new('RGB', (23, 17))
colours = [(r.randrange(256), r.randrange(256), r.randrange(256)) for _ in range(12)]
im.putdata([colours[(x // 3 + y // 2) % 12] for y in range(17) for x in range(23)])
im.save(sys.argv[1] + '/source.png')
im.save(sys.argv[1] + '/source.ppm')
)";

constexpr char kPilRgb[] = R"(
import sys
from PIL import Image
sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGB').tobytes())
)";

// Files from ImageMagick and netpbm; the Python imaging library's pixels,
// ImageMagick's for RLE.
TEST(BmpModule, FilesFromIndependentWriters) {
  kqtest::TempDir dir;
  kqtest::Run("/usr/bin/python3", {"-c", kPilSource, dir.path()});
  const std::string source = dir.Join("source.png");
  const std::string ppm = kqtest::ReadFileBytes(dir.Join("source.ppm"));
  const std::string convert = "/usr/bin/convert";
  struct File {
    const char* name;
    // The last entry is a format prefix and not an argument of its own: "BMP3:" is joined to the
    // output path. An empty list sends the file to ppmtobmp instead.
    std::vector<std::string> convert_arguments;   // ImageMagick
    std::vector<std::string> ppmtobmp_arguments;  // else netpbm
  };
  const File files[] = {
      {"BMP3 24 bits", {"-type", "TrueColor", "BMP3:"}, {}},
      {"BMP3 palette", {"-type", "Palette", "BMP3:"}, {}},
      {"BMP2 (12-byte header)", {"-type", "Palette", "BMP2:"}, {}},
      {"BMP3 RLE8", {"-type", "Palette", "-compress", "RLE", "BMP3:"}, {}},
      {"BMP3 1 bit", {"-monochrome", "BMP3:"}, {}},
      {"ppmtobmp 4 bits", {}, {"-bpp", "4"}},
      {"ppmtobmp 8 bits", {}, {"-bpp", "8"}},
      {"ppmtobmp 24 bits", {}, {"-bpp", "24"}},
      {"ppmtobmp OS/2", {}, {"-os2", "-bpp", "8"}},
  };
  for (const File& file : files) {
    SCOPED_TRACE(file.name);
    const std::string path = dir.Join("file.bmp");
    if (!file.convert_arguments.empty()) {
      std::vector<std::string> arguments = {source};
      arguments.insert(arguments.end(), file.convert_arguments.begin(),
                       file.convert_arguments.end() - 1);
      arguments.push_back(file.convert_arguments.back() + path);
      kqtest::Run(convert, arguments);
    } else {
      const Bytes bmp = kqtest::Run("/usr/bin/ppmtobmp", file.ppmtobmp_arguments,
                                    Bytes(ppm.begin(), ppm.end()));
      kqtest::WriteFileBytes(path, std::string(bmp.begin(), bmp.end()));
    }
    const std::string bytes = kqtest::ReadFileBytes(path);
    const Bytes bmp(bytes.begin(), bytes.end());
    // The name decides the reference decoder, so an RLE entry needs "RLE" in its name.
    const bool rle = std::string(file.name).find("RLE") != std::string::npos;
    const Bytes expected = rle ? kqtest::Run(convert, {path, "-depth", "8", "rgb:-"})
                               : kqtest::Run("/usr/bin/python3", {"-c", kPilRgb, path});
    const BmpDecoded whole = kqtest::DecodeBmp(bmp);
    ASSERT_EQ(whole.load_result, 1) << whole.error;
    EXPECT_EQ(kqtest::BmpToRgb(whole), expected);
    for (size_t piece : {1, 7}) {
      const BmpDecoded fed = kqtest::DecodeBmp(bmp, piece);
      EXPECT_EQ(fed.rows, whole.rows) << "pieces of " << piece;
    }
  }
}

TEST(BmpModule, ReportsHeaderAndPalette) {
  BmpSpec spec = WithPalette(Spec(9, -2, 1, StoreRows({{1}, {0}}, 1, true)),
                             {0x123456, 0xABCDEF}, 12);
  spec.height = 2;
  const BmpDecoded core = kqtest::DecodeBmp(kqtest::WriteBmp(spec));
  EXPECT_EQ(core.info.width, 9);
  EXPECT_EQ(core.info.height, 2);
  EXPECT_FALSE(core.info.top_down);
  EXPECT_EQ(core.info.n_comps, 1);
  EXPECT_EQ(core.palette, (std::vector<uint32_t>{0x123456, 0xABCDEF}));
  // The one seek goes to the pixels: 14 bytes of file header, 12 of core header and two palette
  // entries of 3 bytes each make 32.
  EXPECT_EQ(core.seeks, (std::vector<uint32_t>{14 + 12 + 6}));

  // The sign of the height goes into top_down, and the height itself is reported as 3.
  const BmpDecoded top_down = kqtest::DecodeBmp(kqtest::WriteBmp(Spec(2, -3, 32, Bytes(24))));
  EXPECT_EQ(top_down.info.height, 3);
  EXPECT_TRUE(top_down.info.top_down);
  EXPECT_EQ(top_down.info.n_comps, 4);
}

// Stores the low byte first, as BMP fields are: 0x80000000 becomes 0, 0, 0, 0x80. The four bytes
// must already exist in the file.
void Patch32(Bytes& file, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; i++) file[offset + size_t(i)] = uint8_t(value >> (8 * i));
}

TEST(BmpModule, ErrorTexts) {
  // Offsets count from the start of the file: the 14 bytes of the file header plus the place in
  // the info header, so the width is at 14 + 4. They hold for the 40-byte and the 124-byte header
  // alike.
  constexpr size_t kWidth = 18, kHeight = 22, kPlanes = 26, kBpp = 28, kCompression = 30,
                   kColorsUsed = 46;
  const Bytes plain = kqtest::WriteBmp(Spec(2, 2, 24, Bytes(16)));
  BmpSpec long_header = Spec(2, 2, 24, Bytes(16));
  long_header.header_size = 124;
  const Bytes v5 = kqtest::WriteBmp(long_header);
  const Bytes rle = kqtest::WriteBmp(Rle(4, 2, 1, {4, 1, 0, 0, 4, 2, 0, 0, 0, 0, 0, 1}));
  // Keeps the headers and the 256 palette entries of 4 bytes and drops the codes, so with_rle can
  // append its own to a 4 × 2 image.
  const Bytes rle_data_start = Bytes(rle.begin(), rle.begin() + 14 + 40 + 1024);
  auto with_rle = [&](Bytes codes) {
    Bytes file = rle_data_start;
    file.insert(file.end(), codes.begin(), codes.end());
    return file;
  };
  // Two-byte fields need bytes = 2: a four-byte write at the bit depth, offset 28, would also
  // overwrite the compression at 30.
  auto patched = [](Bytes file, size_t offset, uint32_t value, int bytes = 4) {
    if (bytes == 2) {
      file[offset] = uint8_t(value);
      file[offset + 1] = uint8_t(value >> 8);
    } else {
      Patch32(file, offset, value);
    }
    return file;
  };
  struct Case {
    const char* name;
    Bytes file;
    const char* error;
  };
  // 0xFFFFFFFE reads as a width of -2, and a height of -2^31 has no positive counterpart in 32
  // bits. The masks 0xF800 and 0x0FE0 share bit 0x0800. In the RLE images of 4 × 2, the third end
  // of line has no row left, a delta of two rows leaves the image, and a delta of 2 from column 2
  // reaches column 4, already past the row.
  const Case cases[] = {
      {"no BM", patched(plain, 0, 'B' | 'X' << 8, 2), "Not A Bmp Image"},
      {"header size 20", patched(plain, 14, 20), "Unsupported Bmp File"},
      {"124-byte header with bit fields", patched(v5, kCompression, 3), "Unsupported Bmp File"},
      {"124-byte header with two planes", patched(v5, kPlanes, 2, 2), "Unsupported Bmp File"},
      {"124-byte header with colours used", patched(v5, kColorsUsed, 2), "Unsupported Bmp File"},
      {"7 bits per pixel", patched(plain, kBpp, 7, 2), "The Bmp File Is Corrupt"},
      {"width 0", patched(plain, kWidth, 0), "The Bmp File Is Corrupt"},
      {"negative width", patched(plain, kWidth, 0xFFFFFFFE), "The Bmp File Is Corrupt"},
      {"height -2^31", patched(plain, kHeight, 0x80000000), "The Bmp File Is Corrupt"},
      {"width 2^31 - 1 at 32 bits",
       patched(patched(plain, kWidth, INT_MAX), kBpp, 32, 2),
       "The Bmp File Is Corrupt"},
      {"more colours than the depth has", patched(plain, kColorsUsed, 1u << 24 | 1),
       "The Bmp File Is Corrupt"},
      {"compression 4", patched(plain, kCompression, 4), "The Bmp File Is Corrupt"},
      {"bit fields at 24 bits", patched(plain, kCompression, 3), "The Bmp File Is Corrupt"},
      {"masks sharing a bit",
       kqtest::WriteBmp(WithMasks(Spec(1, 1, 16, Bytes(4)), {0xF800, 0x0FE0, 0x001F})),
       "The Bitfield Bmp File Is Corrupt"},
      {"RLE8 run past the row", with_rle({5, 1}), "The Bmp File Is Corrupt"},
      {"RLE8 absolute run past the row", with_rle({0, 5, 1, 2, 3, 4, 5, 0}),
       "The Bmp File Is Corrupt"},
      {"RLE8 end of line after the last row", with_rle({0, 0, 0, 0, 0, 0}),
       "The Bmp File Is Corrupt"},
      {"RLE4 run past the stored row",
       [] {
         // Eight pixels of 4 bits fill a 4-byte row exactly, so a run of 9 is an error. In the
         // decoding case of width 9 the padded row has room for 16, and its run of 13 is only cut.
         Bytes file = kqtest::WriteBmp(Rle(8, 1, 2, {9, 0x12, 0, 1}));
         return file;
       }(),
       "The Bmp File Is Corrupt"},
      {"RLE delta past the image", with_rle({0, 2, 0, 2}), "The Bmp File Is Corrupt Or Not Supported"},
      {"RLE delta past the row", with_rle({2, 1, 0, 2, 2, 0}),
       "The Bmp File Is Corrupt Or Not Supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BmpDecoded decoded = kqtest::DecodeBmp(c.file);
    // A file may fail at either stage, so the load result counts only when the header was read.
    EXPECT_NE(decoded.header_result == 1 ? decoded.load_result : decoded.header_result, 1);
    EXPECT_EQ(decoded.error, c.error);
  }

  // The last argument makes the client refuse the seek to the pixels, which fails the load with a
  // text of its own.
  const BmpDecoded refused = kqtest::DecodeBmp(plain, 0, true);
  EXPECT_EQ(refused.load_result, 0);
  EXPECT_EQ(refused.error, "The Bmp File Is Corrupt, Unexpected Stream Offset");
}

TEST(BmpModule, FailureStaysAndMemoryRunsOut) {
  BmpModule module;
  module.seek_callback = [](void*, uint32_t) { return 1; };
  module.row_callback = [](void*, int32_t, const uint8_t*) {};
  const Bytes header_only = kqtest::WriteBmp(Spec(1 << 20, 1, 24, Bytes()));
  const Bytes row(3 << 20, 0x33);
  kqtest::InstalledTestAllocator allocator;
  // A row of 2^20 pixels takes 3 MiB, more than the 1 MiB granted here, while the decoder's own
  // state fits.
  allocator.byte_budget = 1 << 20;
  BmpDecoder* context = module.Start(nullptr);
  ASSERT_NE(context, nullptr);
  module.Input(context, header_only.data(), uint32_t(header_only.size()));
  BmpModule::ImageInfo info;
  // The header asks for no row buffer; the first row of data does.
  EXPECT_EQ(module.ReadHeader(context, &info), 1);
  EXPECT_EQ(module.LoadImage(context), 2);
  module.Input(context, row.data(), uint32_t(row.size()));
  EXPECT_EQ(module.LoadImage(context), 0);
  EXPECT_STREQ(module.GetLastError(), "Out Of Memory");
  // The decoder stopped inside a step: it does not go on.
  module.Input(context, row.data(), uint32_t(row.size()));
  EXPECT_EQ(module.LoadImage(context), 0);
  EXPECT_STREQ(module.GetLastError(), "Out Of Memory");
  module.Finish(context);
  EXPECT_EQ(allocator.live_blocks, 0);
}

TEST(BmpModule, StartNeedsBothCallbacks) {
  CodecModuleManager* manager = CodecModuleManager::Create();
  BmpModule* module = manager->bmp_module;
  EXPECT_EQ(module->Start(nullptr), nullptr);
  module->seek_callback = [](void*, uint32_t) { return 1; };
  // One callback is not enough: Start gives null until the second is set as well.
  EXPECT_EQ(module->Start(nullptr), nullptr);
  module->row_callback = [](void*, int32_t, const uint8_t*) {};
  BmpDecoder* context = module->Start(nullptr);
  EXPECT_NE(context, nullptr);
  // The context is finished while its module still exists; the manager that holds the module goes
  // last.
  module->Finish(context);
  CodecModuleManager::Destroy(manager);
}

}  // namespace
