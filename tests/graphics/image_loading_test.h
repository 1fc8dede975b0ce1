// What the image loading tests share: their fixture and the bitmaps' pixels
// in the form the image fixtures give.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "graphics/load_bitmap_file.h"
#include "platform/core/byte_order.h"
#include "platform/text/wide_text.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/own_machine_root.h"

namespace image_loading_test {

// The bitmap's pixels as B, G, R, A, indexed ones through the palette.
inline std::string BgraOf(const RasterBitmap& bitmap) {
  std::string bgra;
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    const uint8_t* row = bitmap.RowPointer(y);
    for (int x = 0; x < bitmap.GetWidth(); ++x) {
      uint32_t argb = 0;
      switch (bitmap.GetBitsPerPixel()) {
        case 1:
          argb = bitmap.GetPaletteArgb((row[x / 8] >> (7 - x % 8)) & 1);
          break;
        case 8:
          argb = bitmap.GetPaletteArgb(row[x]);
          break;
        case 24:
          argb = 0xFF000000u | row[3 * x + 2] << 16 | row[3 * x + 1] << 8 | row[3 * x];
          break;
        default:
          argb = LoadLittleEndian32(row + 4 * x);
      }
      bgra += {static_cast<char>(argb), static_cast<char>(argb >> 8),
               static_cast<char>(argb >> 16), static_cast<char>(argb >> 24)};
    }
  }
  return bgra;
}

inline std::string Opaque(std::string bgra) {
  for (size_t i = 3; i < bgra.size(); i += 4) bgra[i] = '\xFF';
  return bgra;
}

inline std::u16string Wide(const std::string& path) { return *kq::WideFromUtf8(path); }

class ImageLoading : public OwnMachineRootTest {
 protected:
  // A binding made under the current settings.
  static GdiplusBinding Bound() {
    GdiplusBinding binding;
    GdiplusBinding::Bind(&binding);
    return binding;
  }

  static void ExpectFixturePixels(const kqtest::ImageFixture& fixture, const RasterBitmap& bitmap) {
    const int tolerance = fixture.check == kqtest::ImageFixture::Check::kNear ? 12 : 0;
    EXPECT_LE(kqtest::LargestChannelDifference(BgraOf(bitmap), fixture.bgra), tolerance);
  }
};

}  // namespace image_loading_test
