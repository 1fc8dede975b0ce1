// PNG encoding of raster bitmaps, read back by pngcheck and the Python
// imaging library.
#include <gtest/gtest.h>

#include <cstdio>

#include "base/byte_string.h"
#include "codec/png_decoder.h"
#include "codec/png_module.h"
#include "graphics/raster_bitmap.h"
#include "tests/codec/oracle.h"
#include "tests/codec/png_fixtures.h"
#include "tests/codec/png_test_util.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using kqtest::Bytes;

// Neither side is a multiple of 8: a one-bit row ends in a partly used byte, and the image is
// large enough for each of the seven interlace passes to hold pixels.
constexpr int kWidth = 13;
constexpr int kHeight = 9;

// A bitmap of random pixels; `palette` entries (ARGB) when given.
void Fill(RasterBitmap& bitmap, int format, const std::vector<uint32_t>& palette,
          int width = kWidth, int height = kHeight, uint32_t seed = 7) {
  // An ASSERT in a helper returns from the helper only; the calling test would go on with an empty
  // bitmap.
  ASSERT_NE(bitmap.Allocate(width, height, format), nullptr);
  // The noise covers the whole pitch, padding included, so padding that slipped into the encoded
  // pixels would show. The fixed seed gives the same picture on each run.
  const Bytes noise = kqtest::RandomBytes(size_t(bitmap.GetPitch()) * size_t(height), seed);
  std::copy(noise.begin(), noise.end(), bitmap.BufferPointer());
  if (format == 8 && palette.empty()) return;
  for (size_t i = 0; i < palette.size(); i++) bitmap.SetPaletteEntry(int(i), palette[i]);
}

// R, G, B, A of every pixel as a reader should see it.
Bytes ExpectedRgba(const RasterBitmap& bitmap) {
  Bytes rgba;
  const int bits = bitmap.GetBitsPerPixel();
  for (int y = 0; y < bitmap.GetHeight(); y++) {
    const uint8_t* row = bitmap.RowPointer(y);
    for (int x = 0; x < bitmap.GetWidth(); x++) {
      if (bits <= 8) {
        // One-bit pixels run from the highest bit down: x = 10 is in byte 1, shifted right by 7 -
        // 2 = 5.
        const int index = bits == 1 ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x];
        const ArgbChannels c = ArgbDecode(bitmap.GetPaletteArgb(index));
        rgba.insert(rgba.end(), {c.red, c.green, c.blue, 255});
      } else {
        const uint8_t* p = row + x * (bits / 8);
        // In the 32-bit format without alpha the fourth byte is still random noise from Fill, so
        // it must be ignored and the pixel taken as opaque.
        const uint8_t alpha = bitmap.GetFormat() == kFormatArgb32 ? p[3] : 255;
        // Memory holds blue, green, red, hence the reversed indexes.
        rgba.insert(rgba.end(), {p[2], p[1], p[0], alpha});
      }
    }
  }
  return rgba;
}

// Converting to RGBA gives palette, RGB and RGBA files one layout, so a single ExpectedRgba serves
// all formats.
constexpr char kReadBack[] = R"(
import sys
from PIL import Image
sys.stdout.buffer.write(Image.open(sys.argv[1]).convert('RGBA').tobytes())
)";

std::vector<uint32_t> RandomPalette(size_t count) {
  const Bytes bytes = kqtest::RandomBytes(count * 3, 11);
  std::vector<uint32_t> palette;
  for (size_t i = 0; i < count; i++) {
    // Three random bytes make one opaque entry: entry 2 uses bytes 6, 7 and 8 as red, green and
    // blue.
    palette.push_back(0xFF000000u | bytes[3 * i] << 16 | bytes[3 * i + 1] << 8 | bytes[3 * i + 2]);
  }
  return palette;
}

TEST(PngEncoder, EveryFormatReadsBack) {
  struct Case {
    const char* name;
    int format;
    std::vector<uint32_t> palette;
    const char* pngcheck;  // what pngcheck -v says of the image
  };
  // The 32-bit format without alpha must be written as 24-bit RGB, with its unused byte dropped.
  const Case cases[] = {
      {"1 bit with palette", kFormatBilevel, {0xFF102030, 0xFFA0B0C0}, "1-bit palette"},
      {"1 bit, default palette", kFormatBilevel, {}, "1-bit palette"},
      {"8 bits with palette", kFormat8, RandomPalette(256), "8-bit palette"},
      {"8 bits, default palette", kFormat8, {}, "8-bit palette"},
      {"24 bits", kFormat24, {}, "24-bit RGB"},
      {"32 bits", kFormat32, {}, "24-bit RGB"},
      {"32 bits with alpha", kFormatArgb32, {}, "32-bit RGB+alpha"},
  };
  kqtest::TempDir dir;
  PngModule module;
  for (const Case& c : cases) {
    RasterBitmap bitmap;
    Fill(bitmap, c.format, c.palette);
    const Bytes expected = ExpectedRgba(bitmap);
    for (int interlaced : {0, 1}) {
      for (bool to_file : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + (interlaced ? ", interlaced" : "") +
                     (to_file ? ", to a file" : ", to memory"));
        // One path serves all the cases. The ASSERTs on encoding end the test before a leftover
        // file from an earlier round could be read as the new one.
        const std::string path = dir.Join("out.png");
        if (to_file) {
          ASSERT_EQ(module.EncodeToStream(&bitmap, ByteString(path.c_str()), interlaced), 1)
              << module.GetLastError();
        } else {
          kqtest::OutBuffer out;
          ASSERT_EQ(module.EncodeToMemory(&bitmap, &out.data, &out.size, interlaced), 1)
              << module.GetLastError();
          kqtest::WriteFileBytes(path, std::string(out.data, out.data + out.size));
        }
        const Bytes report = kqtest::Run("/usr/bin/pngcheck", {"-v", path});
        const std::string text(report.begin(), report.end());
        const std::string image = std::to_string(kWidth) + " x " + std::to_string(kHeight) +
                                  " image, " + c.pngcheck + ", " +
                                  (interlaced ? "interlaced" : "non-interlaced");
        // A 24-bit case looks for "13 x 9 image, 24-bit RGB, interlaced". The comma and space
        // before the last word keep it from matching inside "non-interlaced".
        EXPECT_NE(text.find(image), std::string::npos) << text;
        EXPECT_EQ(kqtest::Run("/usr/bin/python3", {"-c", kReadBack, path}), expected);
      }
    }
  }
}

TEST(PngEncoder, RefusedBitmapsLeaveNoFile) {
  kqtest::TempDir dir;
  PngModule module;
  // Masks carry coverage and no colour. Both ways of encoding must refuse them, and the file
  // version must do so without leaving a file at the path.
  for (int format : {kFormatMask1, kFormatMask8}) {
    SCOPED_TRACE("format " + std::to_string(format));
    RasterBitmap mask;
    Fill(mask, format, {});
    kqtest::OutBuffer out;
    EXPECT_EQ(module.EncodeToMemory(&mask, &out.data, &out.size, 0), 0);
    EXPECT_EQ(out.data, nullptr);
    EXPECT_STREQ(module.GetLastError(), "Source DIB Format Error");
    const std::string path = dir.Join("mask.png");
    EXPECT_EQ(module.EncodeToStream(&mask, ByteString(path.c_str()), 0), 0);
    EXPECT_STREQ(module.GetLastError(), "Source DIB Format Error");
    EXPECT_EQ(std::fopen(path.c_str(), "rb"), nullptr);
  }
  // The format is one the encoder takes, so the only thing that can fail here is creating the file
  // in a folder that does not exist.
  RasterBitmap bitmap;
  Fill(bitmap, kFormat24, {});
  EXPECT_EQ(module.EncodeToStream(&bitmap, ByteString(dir.Join("no/such/folder.png").c_str()), 0), 0);
  EXPECT_STREQ(module.GetLastError(), "Create File Write Error");
}

// Noise does not compress: the file is larger than the bitmap.
TEST(PngEncoder, NoiseLargerThanTheBitmapEncodes) {
  RasterBitmap bitmap;
  Fill(bitmap, kFormat8, RandomPalette(256), 2000, 2000, 3);
  PngModule module;
  kqtest::InstalledTestAllocator allocator;
  {
    kqtest::OutBuffer out;
    ASSERT_EQ(module.EncodeToMemory(&bitmap, &out.data, &out.size, 1), 1) << module.GetLastError();
    // The bitmap is 4,000,000 bytes. Interlacing makes 3750 rows over the seven passes, each with
    // a filter byte, and the palette and chunk headers come on top, so even the bitmap size plus
    // 1024 bytes is not enough room.
    EXPECT_GT(out.size, 2000u * 2000u + 1024u);
    const kqtest::PngImage decoded =
        kqtest::ReadPngImage(module, Bytes(out.data, out.data + out.size), 0);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    // With no transforms the decoder returns palette indexes. The straight comparison also relies
    // on bitmap rows without padding, which the width of 2000 provides.
    EXPECT_TRUE(std::equal(decoded.pixels.begin(), decoded.pixels.end(), bitmap.BufferPointer()));
  }
  // Shows that the encoder really used this allocator; otherwise zero live blocks would prove
  // nothing. That count is taken after the inner scope has ended, when the output buffer is gone.
  EXPECT_GT(allocator.requests, 10);
  EXPECT_EQ(allocator.live_blocks, 0);
}

TEST(PngEncoder, LibpngBlocksAllComeBack) {
  const Bytes& file = kqtest::PngFixtureNamed("im-adam7").file;
  const Bytes cut(file.begin(), file.end() - 30);
  PngModule module;
  RasterBitmap bitmap;
  Fill(bitmap, kFormatArgb32, {});
  // Comes after the fixture and the bitmap are made, so their memory is not part of the count.
  kqtest::InstalledTestAllocator allocator;
  {
    kqtest::OutBuffer out;
    EXPECT_EQ(module.EncodeToMemory(&bitmap, &out.data, &out.size, 1), 1);
  }
  EXPECT_TRUE(kqtest::ReadPngImage(module, file, kqtest::kBgr).ok);
  // The data ends early, so the decode stops on an error, and what it had allocated by then must
  // still be given back.
  EXPECT_FALSE(kqtest::ReadPngImage(module, cut, 0).ok);
  PngDecoder* decoder = module.CreateDecoderFromMemory(cut.data(), uint32_t(cut.size()));
  ASSERT_NE(decoder, nullptr);
  Bytes row(decoder->GetRowBytes());
  // Pass 6 is the last of the seven, so the decoder has to work through the earlier ones and runs
  // into the cut. The results are ignored: only the blocks left after the delete matter.
  for (int line = 0; line < decoder->GetHeight(); line++) decoder->GetRow(6, line, row.data());
  delete decoder;
  // A progressive decode that the caller stops at its header.
  module.header_callback = [](void*, int32_t, int32_t, int32_t, int32_t, int32_t*, double*) {
    return 0;
  };
  module.row_buffer_callback = [](void*, int32_t) -> uint8_t* { return nullptr; };
  module.row_done_callback = [](void*, int32_t, int32_t) {};
  PngProgressiveDecoder* context = module.Start(nullptr);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(module.Input(context, file.data(), uint32_t(file.size())), 0);
  // Needed even though Input failed: the context and its libpng blocks would otherwise still be
  // live at the final count.
  module.Finish(context);
  EXPECT_GT(allocator.requests, 20);
  EXPECT_EQ(allocator.live_blocks, 0);
}

}  // namespace
