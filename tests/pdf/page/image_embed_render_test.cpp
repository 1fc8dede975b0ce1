// Images written by SetBitmap, placed 1:1 on a page and read back by the
// independent tools.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pdf/page/content_generator.h"
#include "pdf/page/pdf_image.h"
#include "tests/pdf/page/content_test_support.h"
#include "tests/pdf/page/image_test_support.h"
#include "tests/pdf/page/oracle_support.h"
#include "tests/pdf/core/writer_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

// Colourful depends on this size: its largest channel values are 230, 225 and 190. A width above
// 26 or a height above 18 would carry a channel into its neighbour.
constexpr int kWidth = 24;
constexpr int kHeight = 16;

// Blue, green, red and alpha of each pixel: gradients, with alpha 0 on a
// band of columns.
uint32_t Colourful(int x, int y) {
  // The band counts only at 32 bits, where Expected turns it white; at 24 bits the colour stored
  // there is expected.
  const uint32_t alpha = (x >= 8 && x < 12) ? 0 : 0xFF;
  return alpha << 24 | uint32_t(x * 10) << 16 | uint32_t(y * 15) << 8 | uint32_t((x + y) * 5);
}
// The largest index at this size is 23 * 7 + 15 * 3 = 206.
uint32_t Indices(int x, int y) { return uint32_t((x * 7 + y * 3) % 256); }
// Checkerboard of blocks 3 wide and 2 high: pixel (4, 3) gives 1 + 1, so bit 0.
uint32_t Bits(int x, int y) { return uint32_t((x / 3 + y / 2) % 2); }

// The format and the two flags below it shape the input; the strings are what the image listing
// should print for it.
struct Case {
  const char* name;
  int format;
  // Only a request: the 8 bit palette case asks for JPEG and still expects the encoding "image".
  bool jpeg;
  bool palette;  // a palette of its own (8 bits) or a transparent entry 0 (1 bit)
  const char* type;
  const char* color;
  const char* components;
  const char* bits;
  const char* encoding;
  // Expects a second listing row, for the mask made from the alpha channel.
  bool soft_mask;
};

// The colour the page should show at (x, y): paper white where the image
// is transparent.
void Expected(const Case& c, const RasterBitmap& bitmap, int x, int y, int rgb[3]) {
  const uint8_t* row = bitmap.RowPointer(y);
  switch (FormatBitsPerPixel(c.format)) {
    case 1: {
      // The leftmost pixel is the top bit: x = 10 reads byte 1, shifted right by 5.
      const int index = (row[x / 8] >> (7 - x % 8)) & 1;
      const ArgbChannels entry = ArgbDecode(bitmap.GetPaletteArgb(index));
      // A stencil paints its opaque samples in the fill colour, black.
      const bool stencil = c.palette;
      // -1 means no stencil, so the palette colour is used. In a stencil, the transparent entry 0
      // shows paper white, 255, and the opaque entry 1 shows black, 0.
      const int value = stencil ? (entry.alpha ? 0 : 255) : -1;
      rgb[0] = value >= 0 ? value : entry.red;
      rgb[1] = value >= 0 ? value : entry.green;
      rgb[2] = value >= 0 ? value : entry.blue;
      return;
    }
    case 8: {
      const ArgbChannels entry = ArgbDecode(bitmap.GetPaletteArgb(row[x]));
      rgb[0] = entry.red;
      rgb[1] = entry.green;
      rgb[2] = entry.blue;
      return;
    }
    default: {
      // Pixels are stored blue, green, red, so the channels are swapped below. Pixel 5 starts at
      // byte 15 in 24 bits and at byte 20 in 32.
      const uint8_t* pixel = row + x * (FormatBitsPerPixel(c.format) / 8);
      // Testing for 0 is enough because Colourful produces no partial alpha.
      const bool clear = c.format == kFormat32 && pixel[3] == 0;
      rgb[0] = clear ? 255 : pixel[2];
      rgb[1] = clear ? 255 : pixel[1];
      rgb[2] = clear ? 255 : pixel[0];
    }
  }
}

// Each bitmap is embedded, placed and saved, then checked three ways: qpdf accepts the file, the
// listing shows the expected storage, and the rendered pixels match colours computed from the
// source bitmap.
TEST(ImageEmbedRender, ToolsSeeWhatEachBitmapBecomes) {
  const Case cases[] = {
      {"1 bit", kFormatBilevel, false, false, "image", "index", "1", "1", "image", false},
      {"1 bit stencil", kFormatBilevel, false, true, "stencil", "-", "1", "1", "image", false},
      {"8 bit palette", kFormat8, false, true, "image", "index", "1", "8", "image", false},
      {"8 bit grey jpeg", kFormat8, true, false, "image", "gray", "1", "8", "jpeg", false},
      {"8 bit palette jpeg", kFormat8, true, true, "image", "index", "1", "8", "image", false},
      {"24 bit", kFormat24, false, false, "image", "rgb", "3", "8", "image", false},
      {"24 bit jpeg", kFormat24, true, false, "image", "rgb", "3", "8", "jpeg", false},
      {"32 bit", kFormat32, false, false, "image", "rgb", "3", "8", "image", true},
      {"32 bit jpeg", kFormat32, true, false, "image", "rgb", "3", "8", "jpeg", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pagetest::GeneratedPage page(kWidth, kHeight);
    const int bits = FormatBitsPerPixel(c.format);
    auto bitmap = pagetest::MakeBitmap(kWidth, kHeight, c.format,
                                       bits == 1 ? Bits : bits == 8 ? Indices : Colourful);
    if (c.palette && bits == 1) {
      // A transparent entry beside an opaque black one is what makes this case a stencil.
      bitmap->SetPaletteEntry(0, 0x00FFFFFF);
      bitmap->SetPaletteEntry(1, 0xFF000000);
    }
    for (int i = 0; c.palette && bits == 8 && i < 256; ++i) {
      // Red rises as green falls, so each index has its own colour and a wrong index shows: 206
      // becomes (206, 49, 80).
      bitmap->SetPaletteEntry(i, 0xFF000000u | uint32_t(i) << 16 | uint32_t(255 - i) << 8 | 80);
    }
    auto* image = new PdfImage(page.document());
    ASSERT_TRUE(image->SetBitmap(bitmap.get(), c.jpeg));
    pagetest::PlaceImage(page.page(), image, kWidth, kHeight);
    page.Generate();
    kqtest::TempDir folder;
    const std::string path = folder.Join("image.pdf");
    pagetest::WriteDocument(page.document(), path);
    writertest::ExpectQpdfAcceptsAsIs(path);

    const auto rows = pagetest::ListImages(path);
    ASSERT_EQ(rows.size(), c.soft_mask ? 2u : 1u);
    // page num type width height color comp bpc enc
    const std::vector<std::string>& row = rows[0];
    // The checks below read up to column 8.
    ASSERT_GE(row.size(), 9u);
    EXPECT_EQ(row[2], c.type);
    EXPECT_EQ(row[3], std::to_string(kWidth));
    EXPECT_EQ(row[4], std::to_string(kHeight));
    EXPECT_EQ(row[5], c.color);
    EXPECT_EQ(row[6], c.components);
    EXPECT_EQ(row[7], c.bits);
    EXPECT_EQ(row[8], c.encoding);
    if (c.soft_mask) {
      EXPECT_EQ(rows[1][2], "smask");
      EXPECT_EQ(rows[1][5], "gray");
      // The mask is expected in the same encoding as its image, JPEG included.
      EXPECT_EQ(rows[1][8], c.encoding);
    }

    // Four device pixels per image pixel: at 1:1 the renderer smooths the
    // image, from four times on it copies each sample.
    const pagetest::Rendered rendered = pagetest::Render(path, 4 * 72);
    // At 72 dpi a point is one pixel, so four times that gives 96 by 64.
    ASSERT_EQ(rendered.width, 4 * kWidth);
    ASSERT_EQ(rendered.height, 4 * kHeight);
    // JPEG loses precision, so it gets some slack. The palette case stays lossless despite the
    // request and must match exactly, like the others.
    const int tolerance = c.jpeg && (bits != 8 || !c.palette) ? 24 : 0;
    int worst = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        int expected[3];
        Expected(c, *bitmap, x, y, expected);
        if (c.jpeg && bits == 8 && !c.palette) {
          // This case is stored as grey, so the sample byte itself is the expected level on all
          // three channels.
          expected[0] = expected[1] = expected[2] = bitmap->RowPointer(y)[x];
        }
        for (int i = 0; i < 3; ++i) {
          // Offset 1 lands inside the 4 x 4 block of the pixel, away from its outer edge. The cast
          // keeps values above 127 from turning negative where the channel type is signed.
          const int got = static_cast<uint8_t>(rendered.Pixel(4 * x + 1, 4 * y + 1)[i]);
          worst = std::max(worst, std::abs(got - expected[i]));
        }
      }
    }
    EXPECT_LE(worst, tolerance);
  }
}

}  // namespace
