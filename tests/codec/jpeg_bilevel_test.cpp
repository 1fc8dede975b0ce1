// 1-bit bitmaps through the JPEG encoder: the same bytes as their pixels in
// a 32-bit bitmap, whatever their width, height, palette or padding; and the
// encoder on several threads at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "codec/jpeg_module.h"
#include "graphics/raster_bitmap.h"
#include "tests/codec/bilevel_fixtures.h"
#include "tests/codec/codec_test_util.h"
#include "tests/codec/jpeg_fixtures.h"

namespace {

using kqtest::Bytes;

// The return check does not stop the test, so a failed encode still hands back whatever the buffer
// holds. Callers must test the bytes themselves before comparing two results.
Bytes Encode(const RasterBitmap& bitmap, int quality) {
  JpegModule jpeg;
  kqtest::OutBuffer out;
  EXPECT_EQ(jpeg.Encode(&bitmap, &out.data, &out.size, quality), 1);
  return out.ToBytes();
}

struct Palette {
  const char* name;
  uint32_t black, white;  // entries 0 and 1; both 0: the default palette
};

// A palette with either entry non-zero sets both entries. Two zeros leave the bitmap as the
// fixture made it, so an explicit all-zero palette cannot be asked for here.
std::unique_ptr<RasterBitmap> BilevelBitmap(const Bytes& ink, int width, int height,
                                            const Palette& palette, bool pad_bits_set) {
  auto bitmap = kqtest::BilevelBitmapOf(ink, width, height, pad_bits_set);
  if (palette.black || palette.white) {
    bitmap->SetPaletteEntry(0, palette.black);
    bitmap->SetPaletteEntry(1, palette.white);
  }
  return bitmap;
}

TEST(JpegBilevel, BytesOfThe32BitFormOfTheSamePixels) {
  const Palette palettes[] = {{"default", 0, 0},
                              {"own colours", 0xFF1F4E79, 0xFFF2E6C9},
                              {"white on black", 0xFFFFFFFF, 0xFF000000}};
  int cases = 0;
  // With 8 pixels to a byte, widths 1 and 7 leave 7 and 1 padding bits, 9 spills one pixel into a
  // second byte, and 2481 fills 310 bytes plus one pixel.
  for (int width : {1, 7, 9, 2481}) {
    for (int height : {1, 17, 40}) {
      // Rounds up to whole bytes: width 9 gives (9 + 7) / 8 = 2, width 2481 gives 311.
      const size_t row_bytes = (size_t(width) + 7) / 8;
      const std::pair<const char*, Bytes> inks[] = {
          {"all white", Bytes(row_bytes * height, 0x00)},
          {"all black", Bytes(row_bytes * height, 0xFF)},
          {"text", kqtest::TextLikeInk(width, height, uint32_t(width + height))},
      };
      for (const auto& [ink_name, ink] : inks) {
        for (const Palette& palette : palettes) {
          SCOPED_TRACE(std::to_string(width) + " × " + std::to_string(height) + ", " + ink_name +
                       ", " + palette.name);
          auto expected_bitmap = BilevelBitmap(ink, width, height, palette, false);
          // Must stop on failure: a reference still in 1-bit form would only compare the 1-bit
          // path with itself.
          ASSERT_TRUE(expected_bitmap->ChangeFormat(kFormat32));
          for (int quality : {40, 75}) {
            const Bytes expected = Encode(*expected_bitmap, quality);
            // Two failed encodes would both be empty and so compare equal below.
            ASSERT_FALSE(expected.empty());
            // The bits past the width are never read.
            for (bool pad_bits_set : {false, true}) {
              const auto bilevel = BilevelBitmap(ink, width, height, palette, pad_bits_set);
              EXPECT_TRUE(Encode(*bilevel, quality) == expected) << "quality " << quality;
              ++cases;
            }
          }
        }
      }
    }
  }
  // 432 comparisons, so a loop that silently ran short would show.
  EXPECT_EQ(cases, 4 * 3 * 3 * 3 * 2 * 2);
}

// Several workers encode their own bitmaps at once, 1-bit and 32-bit, each
// many times: every JPEG is the one encoded alone.
TEST(JpegBilevel, WorkersEncodingAtOnceGetWhatEachGetsAlone) {
  constexpr int kWorkers = 4;
  constexpr int kRounds = 6;
  std::vector<std::unique_ptr<RasterBitmap>> bitmaps;
  std::vector<Bytes> alone;
  for (int i = 0; i < kWorkers; ++i) {
    // Sizes run from 301 × 97 to 493 × 145, no two alike, so data mixed up between workers would
    // change the bytes.
    const int width = 301 + 64 * i, height = 97 + 16 * i;
    if (i % 2) {
      bitmaps.push_back(kqtest::BitmapOf(kqtest::PhotoPixels(width, height, 3, uint32_t(i)), width,
                                         height, kFormat32));
    } else {
      bitmaps.push_back(
          kqtest::BilevelBitmapOf(kqtest::TextLikeInk(width, height, uint32_t(i)), width, height));
    }
    alone.push_back(Encode(*bitmaps.back(), 40));
  }
  // Sized before the threads start and never resized. Each worker writes only its own element, so
  // no lock is needed.
  std::vector<int> matching(kWorkers, 0);
  std::vector<std::thread> workers;
  for (int i = 0; i < kWorkers; ++i) {
    // The index is copied because the loop goes on changing it. Everything else is shared by
    // reference and must outlive the joins below.
    workers.emplace_back([&, i] {
      JpegModule jpeg;
      for (int round = 0; round < kRounds; ++round) {
        kqtest::OutBuffer out;
        if (jpeg.Encode(bitmaps[i].get(), &out.data, &out.size, 40) && out.ToBytes() == alone[i]) {
          ++matching[i];
        }
      }
    });
  }
  // The counts may be read only after every worker has ended.
  for (std::thread& worker : workers) worker.join();
  for (int i = 0; i < kWorkers; ++i) EXPECT_EQ(matching[i], kRounds) << "worker " << i;
}

}  // namespace
