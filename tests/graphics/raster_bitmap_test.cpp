/*
 * Checks the bitmap's memory layout, its palettes, the conversions between pixel formats, alpha
 * masks, and the exchange with Windows bitmap headers. Most cases start from PatternBitmap, whose
 * pixels follow from their coordinates, and compare the result with colours worked out
 * independently by SourceColor, Grey and HighNibbles. Failing calls are checked for what they
 * leave behind as well: the old buffer, format and size must survive. Where memory use matters, a
 * TestAllocator is installed through a guard that must go out of scope after the bitmaps made
 * under it.
 */
#include "graphics/raster_bitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/codec_limits.h"
#include "base/memory_manager.h"
#include "platform/core/byte_order.h"
#include "tests/support/memory_guard.h"

namespace {

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// A bitmap of `format` whose pixel (x, y) is set from a fixed pattern: bit
// (x + y) % 3 == 0 at 1 bit, byte 23·x + 61·y at 8, and channel bytes derived
// from x and y above.
std::unique_ptr<RasterBitmap> PatternBitmap(int width, int height, int format) {
  auto bitmap = std::make_unique<RasterBitmap>();
  EXPECT_NE(bitmap->Allocate(width, height, format), nullptr);
  int bits = FormatBitsPerPixel(format);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap->RowPointer(y);
    for (int x = 0; x < width; ++x) {
      if (bits == 1) {
        // Bits are only ever set, never cleared, so this relies on Allocate handing out zeroed
        // rows. The leftmost pixel is the top bit of its byte.
        if ((x + y) % 3 == 0) row[x / 8] |= 0x80 >> (x % 8);
      } else if (bits == 8) {
        row[x] = static_cast<uint8_t>(23 * x + 61 * y);
      } else {
        for (int c = 0; c < bits / 8; ++c) {
          row[x * (bits / 8) + c] = static_cast<uint8_t>(x * 29 + y * 97 + c * 71);
        }
      }
    }
  }
  return bitmap;
}

// The ARGB colour a source pixel stands for, as every conversion reads it.
uint32_t SourceColor(const RasterBitmap& source, int x, int y) {
  const uint8_t* row = source.RowPointer(y);
  switch (source.GetBitsPerPixel()) {
    case 1:
      return source.GetPaletteArgb((row[x / 8] >> (7 - x % 8)) & 1);
    case 8:
      return source.GetPaletteArgb(row[x]);
    case 24:
      return kBlack | row[3 * x + 2] << 16 | row[3 * x + 1] << 8 | row[3 * x];
    default:
      return LoadLittleEndian32(row + 4 * x);
  }
}

// Weighted grey, rounded down; the weights add up to 100, so an equal-channel colour keeps its
// value. For 0x112233: (17·30 + 34·59 + 51·11) / 100 = 3077 / 100 = 30.
uint8_t Grey(uint32_t argb) {
  return static_cast<uint8_t>((((argb >> 16) & 0xFF) * 30 + ((argb >> 8) & 0xFF) * 59 +
                               (argb & 0xFF) * 11) / 100);
}

// The colour that quantising to 8 bits is expected to keep: the top four bits of each channel,
// opaque. For example 0x80123456 becomes 0xFF103050.
uint32_t HighNibbles(uint32_t argb) { return kBlack | (argb & 0xF0F0F0); }

// One pair of the conversion table; with_palette applies to the source, and supported says whether
// ConvertRows must accept the pair.
struct ConversionCase {
  int target;
  int source;
  bool with_palette;
  bool supported;
};

std::string Describe(const ConversionCase& c) {
  return std::to_string(c.source) + " -> " + std::to_string(c.target) +
         (c.with_palette ? " with palette" : " without palette");
}

TEST(RasterBitmap, AllocateSetsPitchAndSpareBytes) {
  // Rows are rounded up to a multiple of 4 bytes: 3 pixels at 24 bits need 9 bytes and get 12, and
  // 33 pixels at 1 bit need 5 and get 8. Format 0x220 counts as 32 bits, so 5 pixels take exactly
  // 20.
  struct Case {
    int width, height, format, pitch;
  } const cases[] = {{3, 2, 24, 12}, {10, 1, 1, 4}, {33, 1, 1, 8}, {9, 2, 8, 12}, {5, 3, 0x220, 20}};
  for (const Case& c : cases) {
    RasterBitmap bitmap;
    uint8_t* buffer = bitmap.Allocate(c.width, c.height, c.format);
    ASSERT_NE(buffer, nullptr) << c.width << "x" << c.height;
    EXPECT_EQ(bitmap.GetPitch(), c.pitch);
    EXPECT_EQ(bitmap.GetFormat(), c.format);
    // The four spare bytes after the last row belong to the buffer.
    buffer[c.pitch * c.height + 3] = 0xAB;
    EXPECT_EQ(buffer[0], 0);
  }
}

// Rows that a decoder fills whole are not cleared first; what lies past
// each row's last pixel, and the spare bytes, may reach an encoder and are.
TEST(RasterBitmap, AllocateUnclearedClearsOnlyPastThePixels) {
  // A non-zero fill tells bytes left as the allocator gave them from bytes that were cleared.
  constexpr uint8_t kFill = 0xA5;
  // At 1 bit a byte only partly covered by pixels is cleared whole: 10 pixels leave 1 byte alone
  // and clear the second, and 33 leave 4 and clear the fifth. With 32 pixels the row has no tail,
  // so nothing in it is cleared.
  struct Case {
    int width, height, format;
    int left_bytes;  // of each row, as the allocator gave them
  } const cases[] = {
      {5, 3, 0x220, 20}, {3, 2, 24, 9}, {9, 2, 8, 9}, {10, 2, 1, 1}, {33, 2, 1, 4}, {32, 1, 1, 4},
  };
  kqtest::TestAllocator allocator;
  allocator.fill = kFill;
  // The bitmaps live inside the loop, so each is freed before the guard puts the former memory
  // manager back.
  const kqtest::MemoryManagerGuard guard(allocator.table());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " format " +
                 std::to_string(c.format));
    RasterBitmap bitmap;
    const uint8_t* buffer = bitmap.AllocateUncleared(c.width, c.height, c.format);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(bitmap.GetFormat(), c.format);
    const int pitch = bitmap.GetPitch();
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < pitch; ++x) {
        EXPECT_EQ(buffer[y * pitch + x], x < c.left_bytes ? kFill : 0)
            << "row " << y << " byte " << x;
      }
    }
    // The four spare bytes after the last row are cleared in every format.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(buffer[pitch * c.height + i], 0);
  }
}

TEST(RasterBitmap, AllocateRefusesEmptyOddAndOversizedBitmaps) {
  uint8_t external[16] = {};
  struct Case {
    // Pitch 0 asks for the default pitch. The wrapping case needs 65536 · 65536 · 4 = 2^34 bytes,
    // which is 0 in 32-bit arithmetic and would look tiny if the size were computed that way.
    const char* what;
    int width, height, format, pitch;
  } const cases[] = {
      {"no rows", 4, 0, 24, 0},
      {"no columns", 0, 4, 24, 0},
      {"negative height", 4, -1, 24, 0},
      {"16 bits", 4, 4, 16, 0},
      {"one row past the limit", 1, 2, 24, 0x7FFFFFFF},
      {"wraps in 32 bits", 0x10000, 0x10000, 32, 0},
      {"row past the limit", 0x7FFFFFFF, 1, 32, 0},
  };
  for (const Case& c : cases) {
    RasterBitmap bitmap;
    // A valid bitmap comes first, so that a refused call can be seen to leave buffer, format and
    // width untouched.
    ASSERT_NE(bitmap.Allocate(2, 2, 8), nullptr);
    uint8_t* before = bitmap.BufferPointer();
    // The external buffer is passed only along with an explicit pitch. It holds just 16 bytes, so
    // the sizes claimed for it must be refused by arithmetic alone.
    EXPECT_EQ(bitmap.Allocate(c.width, c.height, c.format, c.pitch ? external : nullptr, c.pitch),
              nullptr)
        << c.what;
    EXPECT_EQ(bitmap.BufferPointer(), before) << c.what;
    EXPECT_EQ(bitmap.GetFormat(), 8) << c.what;
    EXPECT_EQ(bitmap.GetWidth(), 2) << c.what;
  }
}

TEST(RasterBitmap, AllocateAdoptsAnExternalBufferUpToTheLimit) {
  // The buffer is only adopted, never touched, so it may claim any size.
  uint8_t external[16] = {};
  RasterBitmap bitmap;
  // One row whose pitch equals the limit is the largest size still accepted; the limit itself is
  // included.
  EXPECT_EQ(bitmap.Allocate(1, 1, 24, external, static_cast<int>(kMaxCodecBufferSize)), external);
  EXPECT_EQ(bitmap.GetPitch(), static_cast<int>(kMaxCodecBufferSize));
  // Freeing a stack buffer would be reported by the sanitizer.
}

TEST(RasterBitmap, ChangeFormatAboveTheLimitKeepsTheBitmap) {
  // 24 bits fit the limit, 32 bits do not; the conversion fails before it reads.
  uint8_t external[16] = {};
  RasterBitmap bitmap;
  // 700000000 pixels take 2100000000 bytes at 24 bits and 2800000000 at 32. Only 16 bytes really
  // exist, so a conversion that started reading would run off the array.
  ASSERT_NE(bitmap.Allocate(700000000, 1, 24, external, 2100000000), nullptr);
  EXPECT_FALSE(bitmap.ChangeFormat(32));
  EXPECT_EQ(bitmap.GetFormat(), 24);
  EXPECT_EQ(bitmap.BufferPointer(), external);
}

TEST(RasterBitmap, ChangeFormatWithoutMemoryKeepsTheBitmap) {
  // Request 0 is the new rows, request 1 the quantised palette.
  for (long failing : {0L, 1L}) {
    // Made before the guard, so its own memory neither counts as a request nor shows up among the
    // live blocks.
    auto bitmap = PatternBitmap(9, 2, 24);
    uint8_t* before = bitmap->BufferPointer();
    kqtest::TestAllocator allocator;
    allocator.fail_only = failing;
    {
      kqtest::MemoryManagerGuard guard(allocator.table());
      EXPECT_FALSE(bitmap->ChangeFormat(8)) << failing;
    }
    EXPECT_EQ(allocator.failures, 1);
    // When the palette request fails, the new rows already exist and have to be released again; a
    // count of 0 shows that they were.
    EXPECT_EQ(allocator.live_blocks, 0) << failing;
    EXPECT_EQ(bitmap->GetFormat(), 24);
    EXPECT_EQ(bitmap->BufferPointer(), before);
  }
}

TEST(RasterBitmap, ChangeFormatRefusesUnsupportedPairs) {
  for (int target : {1, 0x101, 16}) {
    auto bitmap = PatternBitmap(9, 2, 24);
    // 9 pixels at 24 bits take 27 bytes, rounded up to 28, for 2 rows.
    std::vector<uint8_t> before(bitmap->BufferPointer(), bitmap->BufferPointer() + 2 * 28);
    EXPECT_FALSE(bitmap->ChangeFormat(target)) << target;
    EXPECT_EQ(bitmap->GetFormat(), 24);
    EXPECT_EQ(0, std::memcmp(before.data(), bitmap->BufferPointer(), before.size()));
  }
  // A bitmap that was never allocated has nothing to convert and refuses.
  RasterBitmap empty;
  EXPECT_FALSE(empty.ChangeFormat(32));
}

TEST(RasterBitmap, GreyWithoutPaletteBecomesAMaskByItsFlags) {
  auto bitmap = PatternBitmap(9, 2, 8);
  uint8_t* buffer = bitmap->BufferPointer();
  ASSERT_TRUE(bitmap->ChangeFormat(kFormatMask8));
  EXPECT_EQ(bitmap->GetFormat(), kFormatMask8);
  // Without a palette an 8-bit value is already its grey level, so only the format changes and the
  // buffer stays where it is.
  EXPECT_EQ(bitmap->BufferPointer(), buffer);
}

// Every pair of the conversion table on 9 × 2 bitmaps: odd widths cut 1-bit
// rows mid-byte and leave padding in every depth.
TEST(RasterBitmap, ConvertRowsCoversEveryPair) {
  std::vector<ConversionCase> cases;
  const int sources[] = {1, 8, 24, 32};
  const int targets[] = {8, 24, kFormatMask8, 32, kFormatArgb32};
  for (int target : targets) {
    for (int source : sources) {
      // Quantising to 8 bits takes 24- and 32-bit sources only, the mask takes 1- and 8-bit ones
      // only, and 24 to 24 is refused. Both 32-bit targets accept every source.
      bool supported = (target == 8 && source >= 24) || (target == 24 && source != 24) ||
                       (target == kFormatMask8 && source <= 8) || target == 32 ||
                       target == kFormatArgb32;
      cases.push_back({target, source, false, supported});
      // Only indexed sources can carry a palette, so they are run a second time with one.
      if (source <= 8) cases.push_back({target, source, true, supported});
    }
  }
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(Describe(c));
    auto source = PatternBitmap(9, 2, c.source);
    if (c.with_palette) {
      for (int i = 0; i < source->GetPaletteSize(); ++i) {
        // Multiplication and remainder are done before the OR, so each entry gets a scattered
        // colour with alpha 0x80. That alpha must survive into 32-bit targets and vanish from the
        // others.
        source->SetPaletteEntry(i, 0x80000000u | static_cast<uint32_t>(i) * 0x0B1D07 % 0xFFFFFF);
      }
    }
    int pitch = static_cast<int>(DefaultPitch(FormatBitsPerPixel(c.target), 9));
    // Preset to 0xCD so that bytes which must not be written, in padding or after a refusal, can
    // be recognised.
    std::vector<uint8_t> target(pitch * 2, 0xCD);
    uint32_t* palette_block = nullptr;
    ASSERT_EQ(ConvertRows(c.target, target.data(), pitch, 9, 2, *source, 0, 0, &palette_block),
              c.supported);
    // ConvertRows gives the palette block to its caller, and this frees it on every way out of the
    // loop body.
    std::unique_ptr<uint32_t, MemFreeDeleter> palette(palette_block);
    if (!c.supported) {
      // A refused pair must be turned down before anything is written, and without leaving a
      // palette behind.
      EXPECT_EQ(target, std::vector<uint8_t>(pitch * 2, 0xCD));
      EXPECT_EQ(palette, nullptr);
      continue;
    }
    EXPECT_EQ(palette != nullptr, c.target == 8);
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 9; ++x) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        uint32_t color = SourceColor(*source, x, y);
        const uint8_t* out = target.data() + y * pitch;
        switch (c.target) {
          case 8:
            // The order of the quantised palette is not fixed, so the output is looked up through
            // it and the colours are compared, not the indices.
            EXPECT_EQ(palette.get()[out[x]], HighNibbles(color));
            break;
          case 24:
            EXPECT_EQ(kBlack | out[3 * x + 2] << 16 | out[3 * x + 1] << 8 | out[3 * x],
                      kBlack | (color & 0xFFFFFF));
            break;
          case kFormatMask8:
            // Unpaletted 8-bit values pass through unchanged; the rest are weighted from the
            // colour that the palette gives.
            EXPECT_EQ(out[x], c.source == 8 && !c.with_palette ? source->RowPointer(y)[x]
                                                               : Grey(color));
            break;
          default: {
            uint32_t value = 0;
            std::memcpy(&value, out + 4 * x, 4);
            EXPECT_EQ(value, color);
          }
        }
      }
      // Bytes past the row's pixels are not written.
      int used = (9 * FormatBitsPerPixel(c.target) + 7) / 8;
      // At 24 bits, for instance, 27 of 28 bytes are used, so the last byte of each row must still
      // be 0xCD.
      for (int i = used; i < pitch; ++i) EXPECT_EQ(target[y * pitch + i], 0xCD);
    }
  }
}

TEST(RasterBitmap, ConvertRowsReadsAWindowOfTheSource) {
  auto source = PatternBitmap(9, 2, 1);
  uint8_t target[2 * 6 * 4];
  // The window starts at column 3 of row 1, and its 6 columns end exactly at the width of 9. The
  // palette pointer may be null because a 32-bit target produces no palette.
  ASSERT_TRUE(ConvertRows(32, target, 6 * 4, 6, 1, *source, 3, 1, nullptr));
  for (int x = 0; x < 6; ++x) {
    uint32_t value = 0;
    std::memcpy(&value, target + 4 * x, 4);
    // Target pixel x is source pixel (x + 3, 1), so the 1-bit pattern is set where x + 3 + 1
    // divides by 3.
    EXPECT_EQ(value, (x + 3 + 1) % 3 == 0 ? kWhite : kBlack) << x;
  }
  // A window that leaves the source is refused.
  EXPECT_FALSE(ConvertRows(32, target, 6 * 4, 7, 1, *source, 3, 0, nullptr));
  // Two rows from row 1 would need a row 2, which a bitmap of height 2 does not have.
  EXPECT_FALSE(ConvertRows(32, target, 6 * 4, 6, 2, *source, 0, 1, nullptr));
}

TEST(RasterBitmap, ChangeFormatReplacesBufferPitchAndPalette) {
  auto bitmap = PatternBitmap(9, 2, 1);
  // Setting one entry creates the palette; entry 1 keeps its default white, which the mask below
  // shows as 0xFF.
  bitmap->SetPaletteEntry(0, 0xFF112233);
  ASSERT_TRUE(bitmap->ChangeFormat(kFormatMask8));
  EXPECT_EQ(bitmap->GetPitch(), 12);
  // The mask holds grey values; a palette of two entries would not cover them.
  EXPECT_EQ(bitmap->GetPalette(), nullptr);
  // Pixel 1 of row 0 is a clear bit and takes entry 0, whose grey is 30; pixel 0 is a set bit and
  // takes white.
  EXPECT_EQ(bitmap->RowPointer(0)[1], Grey(0xFF112233));
  EXPECT_EQ(bitmap->RowPointer(0)[0], 0xFF);

  ASSERT_TRUE(bitmap->ChangeFormat(24));
  // Quantising down to 8 bits creates a palette, and the step to 32 bits must drop it, since the
  // pixels then hold full colours.
  ASSERT_TRUE(bitmap->ChangeFormat(8));
  ASSERT_NE(bitmap->GetPalette(), nullptr);
  ASSERT_TRUE(bitmap->ChangeFormat(32));
  EXPECT_EQ(bitmap->GetPalette(), nullptr);
  EXPECT_EQ(bitmap->GetPitch(), 36);
}

TEST(RasterBitmap, ChangeFormatLeavesAnExternalBufferToItsOwner) {
  // 3 pixels at 24 bits make rows of 12 bytes; two rows and the four spare bytes give 28.
  std::vector<uint8_t> pixels(12 * 2 + 4, 0x40);
  RasterBitmap bitmap;
  ASSERT_EQ(bitmap.Allocate(3, 2, 24, pixels.data()), pixels.data());
  ASSERT_TRUE(bitmap.ChangeFormat(32));
  // The bitmap moves to a buffer of its own, and the vector goes on owning the old one; were the
  // bitmap to free it, it would be released twice.
  EXPECT_NE(bitmap.BufferPointer(), pixels.data());
  // Byte 8 is the blue of the third pixel, copied from the source, and byte 11 is its alpha,
  // filled in as opaque.
  EXPECT_EQ(bitmap.RowPointer(1)[8], 0x40);
  EXPECT_EQ(bitmap.RowPointer(1)[11], 0xFF);
}

TEST(RasterBitmap, PaletteAccessIsBounded) {
  RasterBitmap bilevel;
  ASSERT_NE(bilevel.Allocate(4, 1, 1), nullptr);
  EXPECT_EQ(bilevel.GetPaletteArgb(0), kBlack);
  EXPECT_EQ(bilevel.GetPaletteArgb(1), kWhite);
  // An index outside the palette reads as opaque black instead of reaching past the table.
  EXPECT_EQ(bilevel.GetPaletteArgb(2), kBlack);
  EXPECT_EQ(bilevel.GetPaletteArgb(-1), kBlack);
  // Writes outside the range are dropped and do not even create a palette, as the null below
  // shows.
  bilevel.SetPaletteEntry(2, 0xFFFF0000);
  bilevel.SetPaletteEntry(-1, 0xFFFF0000);
  EXPECT_EQ(bilevel.GetPalette(), nullptr);
  bilevel.SetPaletteEntry(1, 0xFFFF0000);
  ASSERT_NE(bilevel.GetPalette(), nullptr);
  // The first valid write creates the whole palette from the defaults, so the entries not set keep
  // their former colours.
  EXPECT_EQ(bilevel.GetPaletteArgb(0), kBlack);
  EXPECT_EQ(bilevel.GetPaletteArgb(1), 0xFFFF0000);

  RasterBitmap grey;
  ASSERT_NE(grey.Allocate(4, 1, 8), nullptr);
  // Without a palette an 8-bit index stands for its own grey level, so 0x80 reads as 0xFF808080.
  EXPECT_EQ(grey.GetPaletteArgb(0x80), 0xFF808080);
  grey.SetPaletteEntry(256, 0);
  EXPECT_EQ(grey.GetPalette(), nullptr);
  grey.SetPaletteEntry(255, 0x12345678);
  EXPECT_EQ(grey.GetPaletteArgb(255), 0x12345678u);
  EXPECT_EQ(grey.GetPaletteArgb(254), 0xFFFEFEFE);

  RasterBitmap rgb;
  ASSERT_NE(rgb.Allocate(4, 1, 24), nullptr);
  // Bitmaps of 24 bits have no palette, so even index 0 is ignored.
  rgb.SetPaletteEntry(0, 0);
  EXPECT_EQ(rgb.GetPalette(), nullptr);
}

TEST(RasterBitmap, ArgbDecodeSplitsTheChannels) {
  ArgbChannels c = ArgbDecode(0x80C0FF10);
  EXPECT_EQ(c.alpha, 0x80);
  EXPECT_EQ(c.red, 0xC0);
  EXPECT_EQ(c.green, 0xFF);
  EXPECT_EQ(c.blue, 0x10);
}

TEST(RasterBitmap, ExtractAlphaMaskTakesTheFourthBytesInsideTheClip) {
  RasterBitmap argb;
  ASSERT_NE(argb.Allocate(4, 3, kFormatArgb32), nullptr);
  for (int y = 0; y < 3; ++y) {
    // The alpha encodes its own position: the pixel at (3, 2) holds 32. A mask cut at the wrong
    // offset therefore shows wrong values, not just a wrong size.
    for (int x = 0; x < 4; ++x) argb.RowPointer(y)[4 * x + 3] = static_cast<uint8_t>(10 * x + y);
  }
  // Right and bottom are exclusive, so {1, 1, 3, 2} gives 2 × 1 pixels. A clip past the edges is
  // cut to the bitmap: {2, -5, 9, 9} leaves columns 2 and 3 of all three rows. Where nothing
  // remains, a width of 0 in the table stands for an expected null.
  struct Case {
    const char* what;
    bool has_clip;
    IntRect clip;
    int left, top, width, height;
  } const cases[] = {
      {"whole", false, {}, 0, 0, 4, 3},
      {"inside", true, {1, 1, 3, 2}, 1, 1, 2, 1},
      {"past the edges", true, {2, -5, 9, 9}, 2, 0, 2, 3},
      {"outside", true, {4, 0, 6, 3}, 0, 0, 0, 0},
      {"inverted", true, {3, 2, 1, 1}, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::unique_ptr<RasterBitmap> mask(ExtractAlphaMask(argb, c.has_clip ? &c.clip : nullptr));
    if (c.width == 0) {
      EXPECT_EQ(mask, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(mask, nullptr) << c.what;
    EXPECT_EQ(mask->GetFormat(), kFormatMask8);
    ASSERT_EQ(mask->GetWidth(), c.width) << c.what;
    ASSERT_EQ(mask->GetHeight(), c.height) << c.what;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        EXPECT_EQ(mask->RowPointer(y)[x], 10 * (x + c.left) + y + c.top) << c.what;
      }
    }
  }
  auto rgb = PatternBitmap(4, 3, 24);
  // A source of 24 bits has no alpha bytes to take, so no mask is made.
  EXPECT_EQ(ExtractAlphaMask(*rgb, nullptr), nullptr);
}

TEST(RasterBitmap, MakeBitmapInfoDescribesTopDownRowsAndColours) {
  struct Case {
    int format;
    // The header's 40 bytes plus 4 for each colour: 40 + 2·4 = 48 at 1 bit and 40 + 256·4 = 1064
    // at 8. The 8-bit mask gets a full table too, while 24 and 32 bits have none.
    size_t size;
  } const cases[] = {{1, 48}, {8, 1064}, {24, 40}, {32, 40}, {kFormatMask8, 1064}};
  for (const Case& c : cases) {
    auto bitmap = PatternBitmap(5, 3, c.format);
    // Alpha 0x80 is set on purpose: the colour table must show 0 in the reserved byte, not the
    // alpha.
    if (c.format == 8) bitmap->SetPaletteEntry(7, 0x80102030);
    size_t size = 0;
    // The block comes from the library's own allocator and has to go back through MemFreeDeleter,
    // not through delete.
    std::unique_ptr<BITMAPINFO, MemFreeDeleter> info(MakeBitmapInfo(*bitmap, &size));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(size, c.size) << c.format;
    const BITMAPINFOHEADER& header = info->bmiHeader;
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 5);
    // A negative height is how a Windows bitmap header marks rows stored top first, as this bitmap
    // keeps them.
    EXPECT_EQ(header.biHeight, -3);
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biBitCount, FormatBitsPerPixel(c.format));
    EXPECT_EQ(header.biCompression, BI_RGB);
    RGBQUAD colors[256];
    // The colour table follows the header directly; at its largest, 1064 - 40 = 1024 bytes fill
    // the array exactly.
    std::memcpy(colors, reinterpret_cast<const uint8_t*>(info.get()) + 40, size - 40);
    if (c.format == 1) {
      EXPECT_EQ(colors[1].rgbRed, 0xFF);
    }
    if (c.format == 8) {
      EXPECT_EQ(colors[7].rgbRed, 0x10);
      EXPECT_EQ(colors[7].rgbReserved, 0);
      // Entry 8 was not set and still holds its default grey, so its green is 8.
      EXPECT_EQ(colors[8].rgbGreen, 8);
    }
  }
}

TEST(RasterBitmap, BitmapFromInfoTurnsBottomUpRowsTopDown) {
  // 3 × 3 at 8 bits: rows of 4 bytes, stored last row first.
  std::vector<uint8_t> block(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
  auto* info = reinterpret_cast<BITMAPINFO*>(block.data());
  // The positive height of 3 says that the rows are stored bottom first, and a count of 0 used
  // colours means the full 256 at 8 bits.
  info->bmiHeader = {40, 3, 3, 1, 8, BI_RGB, 0, 0, 0, 0, 0};
  RGBQUAD* colors = reinterpret_cast<RGBQUAD*>(block.data() + 40);
  for (int i = 0; i < 256; ++i) {
    // The members run blue, green, red, reserved. Entry 3 is blue 3, green 252 and red 9, which
    // must come back as 0xFF09FC03, opaque although its reserved byte is 0.
    colors[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), 9, 0};
  }
  // The row stored first, 20 to 22, is the bottom one. After turning, pixel (x, y) holds 10·y + x;
  // the fourth byte of each row is padding.
  const uint8_t bits[12] = {20, 21, 22, 0, 10, 11, 12, 0, 0, 1, 2, 0};
  std::unique_ptr<RasterBitmap> bitmap(BitmapFromInfo(info, bits));
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->GetFormat(), 8);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(bitmap->RowPointer(y)[x], 10 * y + x);
  }
  EXPECT_EQ(bitmap->GetPaletteArgb(3), 0xFF09FC03);

  // Top-down rows come back as they are, and survive the round trip.
  auto original = PatternBitmap(5, 3, 24);
  std::unique_ptr<BITMAPINFO, MemFreeDeleter> top_down(MakeBitmapInfo(*original));
  std::unique_ptr<RasterBitmap> copy(BitmapFromInfo(top_down.get(), original->BufferPointer()));
  ASSERT_NE(copy, nullptr);
  // 5 pixels at 24 bits make 15 bytes, rounded up to 16, so the comparison covers the padding of
  // all three rows too.
  EXPECT_EQ(0, std::memcmp(copy->BufferPointer(), original->BufferPointer(), 16 * 3));

  info->bmiHeader.biBitCount = 16;
  // The same block with 16 bits per pixel is refused, a depth that Allocate does not take either.
  EXPECT_EQ(BitmapFromInfo(info, bits), nullptr);
}

TEST(RasterBitmap, ResampleRowPicksTheNearestPixel) {
  auto rgb = PatternBitmap(9, 2, 24);
  uint8_t out[7 * 3];
  rgb->ResampleRow(out, 1, 4);
  for (int x = 0; x < 4; ++x) {
    // Source column x · 9 / 4, rounded down: the four target pixels take columns 0, 2, 4 and 6.
    EXPECT_EQ(0, std::memcmp(out + 3 * x, rgb->RowPointer(1) + 3 * (x * 9 / 4), 3)) << x;
  }
  rgb->ResampleRow(out, 0, 7);
  for (int x = 0; x < 7; ++x) {
    // With 7 target pixels the columns are 0, 1, 2, 3, 5, 6 and 7, so the skipped ones are spread
    // unevenly by the rounding.
    EXPECT_EQ(0, std::memcmp(out + 3 * x, rgb->RowPointer(0) + 3 * (x * 9 / 7), 3)) << x;
  }

  auto bilevel = PatternBitmap(9, 2, 1);
  // Starts with every bit set, so the clear pixels must really be written.
  uint8_t bits[2] = {0xFF, 0xFF};
  bilevel->ResampleRow(bits, 0, 12);
  for (int x = 0; x < 12; ++x) {
    // Here the row is stretched from 9 to 12 pixels, so some source columns appear twice: x = 0
    // and x = 1 both take column 0.
    bool expected = (x * 9 / 12) % 3 == 0;
    EXPECT_EQ(((bits[x / 8] >> (7 - x % 8)) & 1) != 0, expected) << x;
  }
  // 12 pixels end in the middle of the second byte; its four unused low bits must be cleared
  // rather than keep their earlier ones.
  EXPECT_EQ(bits[1] & 0x0F, 0);
}

}  // namespace
