// Our BMP reader, through the GDI loader that uses it alone: every fixture
// read back as top-down 24-bit rows, and hand-made files for the edges of
// run lengths, palettes and headers.
#include "platform/gdi/gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "platform/core/handle_table.h"
#include "platform/imaging/image_layout.h"
#include "platform/files/wide_fopen.h"
#include "platform/text/wide_text.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

// Builds BMP files byte by byte and checks what the reader makes of them, while two tests go
// through LoadImageW and GetDIBits with shared fixtures instead. Le16 and Le32 write the fields,
// Bmp joins headers, palette and pixels, and Read stores the result in a temporary file. Read then
// runs the reader twice, first for the layout alone and then, after a rewind, for the pixels.
// Files with a positive height store their bottom row first, whereas expected pixels are written
// top row first.
std::string Le32(uint32_t value) {
  return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
          static_cast<char>(value >> 24)};
}
// Low byte first on any host: 0xFC00 is written as 00 FC.
std::string Le16(uint16_t value) { return {static_cast<char>(value), static_cast<char>(value >> 8)}; }

// The defaults describe an uncompressed 4 × 3 image at 8 bits, whose rows of four bytes need no
// padding. A test changes just the fields it is about.
struct BmpSpec {
  int32_t width = 4;
  int32_t height = 3;
  uint16_t bits = 8;
  uint32_t compression = BI_RGB;
  // Zero means as many colours as the depth allows.
  uint32_t colors_used = 0;
  std::string palette;  // B, G, R, 0 entries
  std::string pixels;
};

// An info-header BMP whose pixels follow its palette.
std::string Bmp(const BmpSpec& spec) {
  // The fields add up to the 40 bytes that the first one declares.
  std::string info = Le32(40) + Le32(spec.width) + Le32(spec.height) + Le16(1) + Le16(spec.bits) +
                     Le32(spec.compression) + Le32(spec.pixels.size()) + Le32(0) + Le32(0) +
                     Le32(spec.colors_used) + Le32(0);
  // Taken from the palette's real length and not from colors_used, so a test can let the two
  // disagree. With 256 entries it is 14 + 40 + 1024 = 1078.
  const uint32_t offset = 14 + 40 + spec.palette.size();
  return "BM" + Le32(offset + spec.pixels.size()) + Le32(0) + Le32(offset) + info + spec.palette +
         spec.pixels;
}

// Entries 0 to `count` - 1 of a palette whose entry i has blue i, red 255 - i.
std::string Palette(int count) {
  std::string palette;
  for (int i = 0; i < count; ++i) palette += {static_cast<char>(i), 0, static_cast<char>(255 - i), 0};
  return palette;
}

class BmpReader : public testing::Test {
 protected:
  // Status and layout of reading the bytes, with the pixels in `pixels`.
  GpStatus Read(const std::string& bytes, kq::ImageLayout* layout, std::string* pixels) {
    const std::string path = folder_.Join("file.bmp");
    // The stream is a temporary that closes at the end of the statement, so the bytes are written
    // out before the file is opened again.
    std::ofstream(path, std::ios::binary) << bytes;
    const auto input = kq::FileImageInput(_wfopen(kq::WideFromUtf8(path)->c_str(), u"rb"));
    // With no rows given, the reader fills in the layout only.
    GpStatus status = kq::ReadBmpImage(*input, layout, nullptr);
    // A refused file returns here, before a buffer is sized from its layout.
    if (status != GpStatus::Ok) return status;
    const size_t stride = kq::PaddedRowBytes(layout->format, layout->width);
    // The filler makes bytes the reader did not write stand out from zeros it did write.
    pixels->assign(stride * layout->height, '\x55');
    const kq::PixelRows rows{reinterpret_cast<uint8_t*>(pixels->data()), stride};
    // The second pass parses the file from its header again, so the input must be back at its
    // start.
    if (!input->Rewind()) return GpStatus::GenericError;
    return kq::ReadBmpImage(*input, layout, &rows);
  }

  kqtest::TempDir folder_;
};

TEST_F(BmpReader, GdiReadsEveryBmpFixtureBackAsTopDown24Bits) {
  HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  for (const kqtest::ImageFixture& fixture : kqtest::SharedImageFixtures()) {
    if (fixture.name.rfind("bmp", 0) != 0) continue;
    SCOPED_TRACE(fixture.name);
    HANDLE bitmap = LoadImageW(nullptr, kq::WideFromUtf8(fixture.path)->c_str(), IMAGE_BITMAP, 0,
                               0, LR_LOADFROMFILE);
    ASSERT_NE(bitmap, nullptr);
    BITMAP size = {};
    ASSERT_EQ(GetObjectA(bitmap, sizeof size, &size), static_cast<int>(sizeof size));
    EXPECT_EQ(size.bmWidth, fixture.width);
    EXPECT_EQ(size.bmHeight, fixture.height);
    EXPECT_EQ(size.bmBitsPixel, fixture.depth);

    BITMAPINFO info = {};
    // The negative height asks for rows from the top down, the order of the fixtures' pixels.
    info.bmiHeader = {40, fixture.width, -fixture.height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 and takes 16.
    const size_t stride = (3 * static_cast<size_t>(fixture.width) + 3) / 4 * 4;
    std::string rows(stride * fixture.height, '\0');
    ASSERT_EQ(GetDIBits(dc, bitmap, 0, fixture.height, rows.data(), &info, DIB_RGB_COLORS),
              fixture.height);
    std::string bgra;
    for (int y = 0; y < fixture.height; ++y) {
      for (int x = 0; x < fixture.width; ++x) {
        // Copies three bytes per pixel, which leaves the row padding out, and adds an opaque alpha
        // to match the fixtures' four-byte form.
        bgra += rows.substr(stride * y + 3 * x, 3) + '\xFF';
      }
    }
    std::string expected = fixture.bgra;
    // 24-bit rows carry no alpha, so the fixtures' own values are replaced before comparing.
    for (size_t i = 3; i < expected.size(); i += 4) expected[i] = '\xFF';
    EXPECT_EQ(bgra, expected);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap)) << "deleted once";
  }
  EXPECT_FALSE(DeleteObject(dc)) << "a device context is not a GDI object to delete";
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(CreateDCA("PRINTER", nullptr, nullptr, nullptr), nullptr);
}

TEST_F(BmpReader, RunLengthsPastTheRowOrTheImageAreDropped) {
  struct Case {
    const char* name;
    uint32_t compression;
    uint16_t bits;
    // Built with an explicit length, since the codes contain null bytes.
    std::string codes;
    std::string expected;  // top-down indices, 4 × 3
  };
  // In the first case 05 07 asks for five 7s, and the fifth is dropped at the row's end. 00 00
  // moves up a row, and 00 02 01 01 moves one right and one up, so 02 09 puts two 9s in columns 1
  // and 2 of the top row. Pixels that were skipped stay 0. In the last case 05 12 alternates 1 and
  // 2, and 00 03 34 50 gives 3, 4, 5 with a spare nibble.
  const Case cases[] = {
      {"rle8: run past the row, end of line, delta, end", BI_RLE8, 8,
       std::string("\x05\x07\x00\x00\x00\x02\x01\x01\x02\x09\x00\x01", 12),
       std::string("\x00\x09\x09\x00" "\x00\x00\x00\x00" "\x07\x07\x07\x07", 12)},
      {"rle8: absolute run past the row is padded and clipped", BI_RLE8, 8,
       std::string("\x00\x05\x01\x02\x03\x04\x05\x00\x00\x00\x00\x00\x00\x01", 14),
       std::string("\x00\x00\x00\x00" "\x00\x00\x00\x00" "\x01\x02\x03\x04", 12)},
      {"rle8: a delta past the image ends it", BI_RLE8, 8,
       std::string("\x01\x03\x00\x02\x00\xC8\x04\x05", 8),
       std::string("\x00\x00\x00\x00" "\x00\x00\x00\x00" "\x03\x00\x00\x00", 12)},
      {"rle8: no end code after the last row", BI_RLE8, 8,
       std::string("\x04\x01\x00\x00\x04\x02\x00\x00\x04\x03\x00\x00", 12),
       std::string("\x03\x03\x03\x03" "\x02\x02\x02\x02" "\x01\x01\x01\x01", 12)},
      {"rle4: alternating nibbles and an odd absolute run", BI_RLE4, 4,
       std::string("\x05\x12\x00\x00\x00\x03\x34\x50\x00\x01", 10),
       std::string("\x00\x00\x00\x00" "\x03\x04\x05\x00" "\x01\x02\x01\x02", 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BmpSpec spec;
    spec.bits = c.bits;
    spec.compression = c.compression;
    // One entry for each possible index: 256 at 8 bits and 16 at 4.
    spec.palette = Palette(1 << c.bits);
    spec.pixels = c.codes;
    kq::ImageLayout layout;
    std::string pixels;
    ASSERT_EQ(Read(Bmp(spec), &layout, &pixels), GpStatus::Ok);
    // 4-bit images are widened to one byte per index as well, so one comparison serves both
    // depths.
    ASSERT_EQ(layout.format, PixelFormat8bppIndexed);
    // Compared row by row, so that a failure names the row.
    for (int y = 0; y < 3; ++y) EXPECT_EQ(pixels.substr(4 * y, 4), c.expected.substr(4 * y, 4)) << y;
  }
}

TEST_F(BmpReader, DamagedFilesGetAStatus) {
  BmpSpec rows;  // 4 × 3 at 8 bits: 12 bytes of pixels
  rows.palette = Palette(256);
  rows.pixels = std::string(12, '\x01');
  // Copied once the palette and pixels are filled in, so each variant differs from a valid file
  // only in what it sets itself.
  BmpSpec rle = rows;
  rle.compression = BI_RLE8;
  rle.pixels = std::string("\x04\x01\x00\x00\x00\x05\x01", 7);  // absolute run cut short
  BmpSpec two_bits = rows;
  two_bits.bits = 2;
  BmpSpec rle_at_24 = rows;
  rle_at_24.bits = 24;
  rle_at_24.compression = BI_RLE8;
  BmpSpec empty = rows;
  empty.width = 0;
  BmpSpec huge = rows;
  // Ten thousand million pixels: each side fits its field, but the whole is too large to hold,
  // hence a status different from the malformed files'.
  huge.width = huge.height = 100000;

  std::string unknown_header = Bmp(rows);
  // Offset 14 follows the file header and is the low byte of the info header's size, which was 40.
  unknown_header[14] = 64;  // an OS/2 header
  const struct {
    const char* name;
    std::string bytes;
    GpStatus status;
  } cases[] = {
      {"truncated rows", Bmp(rows).substr(0, Bmp(rows).size() - 5), GpStatus::InvalidParameter},
      {"truncated run", Bmp(rle), GpStatus::InvalidParameter},
      {"2 bits per pixel", Bmp(two_bits), GpStatus::InvalidParameter},
      {"RLE8 at 24 bits", Bmp(rle_at_24), GpStatus::InvalidParameter},
      {"no width", Bmp(empty), GpStatus::InvalidParameter},
      {"100000 × 100000", Bmp(huge), GpStatus::OutOfMemory},
      {"unknown header size", unknown_header, GpStatus::InvalidParameter},
      {"not a BMP", "PK\x03\x04 an archive", GpStatus::UnknownImageFormat},
      {"truncated header", Bmp(rows).substr(0, 30), GpStatus::InvalidParameter},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kq::ImageLayout layout;
    std::string pixels;
    // Read gives the status of whichever pass fails first, so damage may show in the header or
    // only once pixels are read.
    EXPECT_EQ(Read(c.bytes, &layout, &pixels), c.status);
  }
}

TEST_F(BmpReader, PaletteCountsAreBoundedByTheDepthAndThePixelOffset) {
  BmpSpec spec;
  spec.colors_used = 100000;  // far more than 8 bits can index
  spec.palette = Palette(256);
  // Index 255 is the last that 8 bits can hold, so every pixel uses the final palette entry.
  spec.pixels = std::string(12, '\xFF');
  kq::ImageLayout layout;
  std::string pixels;
  ASSERT_EQ(Read(Bmp(spec), &layout, &pixels), GpStatus::Ok);
  EXPECT_EQ(layout.palette.size(), 256u);
  // Entry 255 has blue 255 and red 0. Its fourth byte in the file is 0, yet the colour comes out
  // opaque.
  EXPECT_EQ(layout.palette[255], 0xFF0000FFu);

  // Three entries promised, two present before the pixels begin.
  spec.colors_used = 3;
  // Two entries put the pixels at 14 + 40 + 8 = 62, so a third entry would be read out of the
  // pixel bytes.
  spec.palette = Palette(2);
  spec.pixels = std::string(12, '\x01');
  ASSERT_EQ(Read(Bmp(spec), &layout, &pixels), GpStatus::Ok);
  EXPECT_EQ(layout.palette.size(), 2u);
  EXPECT_EQ(pixels, std::string(12, '\x01'));
}

TEST_F(BmpReader, SixteenBitsWithAnAlphaMaskDecodeWithoutAlpha) {
  // A 56-byte header holding four masks: 1-5-5-5 with the alpha bit, 2 × 1.
  const std::string info = Le32(56) + Le32(2) + Le32(1) + Le16(1) + Le16(16) +
                           Le32(BI_BITFIELDS) + Le32(4) + Le32(0) + Le32(0) + Le32(0) + Le32(0) +
                           Le32(0x7C00) + Le32(0x03E0) + Le32(0x001F) + Le32(0x8000);
  // 0xFC00 is the alpha bit 0x8000 plus full red 0x7C00. 0x001F is full blue with the alpha bit
  // clear.
  const std::string pixels = Le16(0xFC00) + Le16(0x001F);  // opaque red, transparent blue
  const std::string file = "BM" + Le32(14 + 56 + 4) + Le32(0) + Le32(14 + 56) + info + pixels;
  kq::ImageLayout layout;
  std::string rows;
  ASSERT_EQ(Read(file, &layout, &rows), GpStatus::Ok);
  EXPECT_EQ(layout.format, PixelFormat24bppRGB);
  // In blue, green, red order. The second pixel keeps its full blue although its alpha bit is
  // clear, and five set bits widen to 255.
  EXPECT_EQ(rows.substr(0, 6), std::string("\x00\x00\xFF\xFF\x00\x00", 6));
  // Two pixels take six bytes and the row is padded to eight, so the last two still hold the
  // filler from Read.
  EXPECT_EQ(rows.substr(6, 2), "\x55\x55") << "nothing written past the row";
}

TEST_F(BmpReader, GdiRefusesWhatItDoesNotLoad) {
  const kqtest::ImageFixture& png = kqtest::SharedImageFixture("png-rgb");
  SetLastError(0);
  EXPECT_EQ(LoadImageW(nullptr, kq::WideFromUtf8(png.path)->c_str(), IMAGE_BITMAP, 0, 0,
                       LR_LOADFROMFILE),
            nullptr);
  // A file that exists but is no BMP gives a different code from one that is missing.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_EQ(LoadImageW(nullptr, u"/no/such/file.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  const kqtest::ImageFixture& bmp = kqtest::SharedImageFixture("bmp-8");
  HANDLE bitmap = LoadImageW(nullptr, kq::WideFromUtf8(bmp.path)->c_str(), IMAGE_BITMAP, 0, 0,
                             LR_LOADFROMFILE);
  ASSERT_NE(bitmap, nullptr);
  HDC dc = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
  BITMAPINFO info = {};
  // Asks for 8 bits per pixel, and the call answers with zero rows.
  info.bmiHeader = {40, bmp.width, bmp.height, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  std::string rows(1024, '\0');
  EXPECT_EQ(GetDIBits(dc, bitmap, 0, bmp.height, rows.data(), &info, DIB_RGB_COLORS), 0)
      << "24 bits only";
  BITMAP small[1];
  // One byte short of a BITMAP, so nothing is returned instead of a partial structure.
  EXPECT_EQ(GetObjectA(bitmap, sizeof small - 1, small), 0);
  EXPECT_EQ(GetObjectA(dc, sizeof small, small), 0);
  DeleteDC(dc);
  DeleteObject(bitmap);
}

}  // namespace
