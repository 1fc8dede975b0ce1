// Bitmaps written as TIFF frames, read back by libtiff and tiffinfo.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <memory>
#include <string>
#include <vector>

#include "codec/tiff_module.h"
#include "graphics/raster_bitmap.h"
#include "tests/codec/tiff_test_files.h"
#include "tests/support/process_runner.h"

namespace {

using kqtest::Bytes;

// One pixel format to write; `palette` makes NoiseBitmap set palette entries and makes ExpectFrame
// demand a colour map.
struct Format {
  const char* name;
  int format;
  bool palette;
};

const Format kFormats[] = {
    {"1-bit", kFormatBilevel, false},
    {"1-bit palette", kFormatBilevel, true},
    {"8-bit", kFormat8, false},
    {"8-bit palette", kFormat8, true},
    {"24-bit", kFormat24, false},
    {"32-bit", kFormat32, false},
    {"32-bit alpha", kFormatArgb32, false},
};

// Noise covers pitch times height bytes, so row padding is filled too. The seed settles both
// pixels and palette, which makes a failure repeatable.
std::unique_ptr<RasterBitmap> NoiseBitmap(const Format& format, int width, uint32_t seed) {
  auto bitmap = std::make_unique<RasterBitmap>();
  const int height = 9;
  uint8_t* buffer = bitmap->Allocate(width, height, format.format);
  const Bytes noise = kqtest::RandomBytes(size_t(bitmap->GetPitch()) * height, seed);
  std::copy(noise.begin(), noise.end(), buffer);
  if (format.palette) {
    for (int i = 0; i < bitmap->GetPaletteSize(); ++i) {
      // The sum wraps in unsigned arithmetic and is cut to 24 bits. Since 104729 is odd, the
      // entries of one palette all differ, so a shifted index shows up. Seed 10, entry 1: 79190 +
      // 104729 = 183919, stored as 0xFF02CE6F.
      bitmap->SetPaletteEntry(i, 0xFF000000u | (uint32_t(seed * 7919u + i * 104729u) & 0xFFFFFF));
    }
  }
  return bitmap;
}

// T must be exactly the type libtiff stores for the tag, because TIFFGetField writes through an
// unchecked variadic pointer. A missing tag fails the test but returns zero, so the remaining
// checks still run.
template <typename T>
T Tag(TIFF* tiff, uint32_t tag) {
  T value{};
  EXPECT_TRUE(TIFFGetField(tiff, tag, &value)) << "tag " << tag;
  return value;
}

// Checks the current directory of `tiff`, so the caller must select it first. A failed ASSERT
// leaves this function alone, not the calling test.
void ExpectFrame(TIFF* tiff, const RasterBitmap& bitmap, const Format& format, int index,
                 int count) {
  const int bits = format.format == kFormatBilevel ? 1 : 8;
  // 24 / 8 gives 3 samples, 32 / 8 gives 4, and the 1-bit and 8-bit formats give 1.
  const int samples = bitmap.GetBitsPerPixel() / bits;
  EXPECT_EQ(Tag<uint32_t>(tiff, TIFFTAG_IMAGEWIDTH), uint32_t(bitmap.GetWidth()));
  EXPECT_EQ(Tag<uint32_t>(tiff, TIFFTAG_IMAGELENGTH), uint32_t(bitmap.GetHeight()));
  EXPECT_EQ(Tag<uint16_t>(tiff, TIFFTAG_SAMPLESPERPIXEL), samples);
  EXPECT_EQ(Tag<uint16_t>(tiff, TIFFTAG_BITSPERSAMPLE), bits);
  EXPECT_EQ(Tag<uint16_t>(tiff, TIFFTAG_PHOTOMETRIC), samples >= 3     ? PHOTOMETRIC_RGB
                                                      : format.palette ? PHOTOMETRIC_PALETTE
                                                                       : PHOTOMETRIC_MINISBLACK);
  EXPECT_EQ(Tag<uint16_t>(tiff, TIFFTAG_PLANARCONFIG), PLANARCONFIG_CONTIG);
  EXPECT_EQ(Tag<uint16_t>(tiff, TIFFTAG_ORIENTATION), ORIENTATION_TOPLEFT);
  EXPECT_EQ(Tag<uint16_t>(tiff, TIFFTAG_RESOLUTIONUNIT), RESUNIT_INCH);
  EXPECT_EQ(Tag<float>(tiff, TIFFTAG_XRESOLUTION), 72.0f);
  EXPECT_EQ(Tag<float>(tiff, TIFFTAG_YRESOLUTION), 72.0f);
  // libtiff undoes both the compression and the predictor when reading, so the scanlines further
  // down compare as plain samples.
  if (bits == 1) {
    EXPECT_EQ(Tag<uint16_t>(tiff, TIFFTAG_COMPRESSION), COMPRESSION_PACKBITS);
  } else {
    EXPECT_EQ(Tag<uint16_t>(tiff, TIFFTAG_COMPRESSION), COMPRESSION_LZW);
    EXPECT_EQ(Tag<uint16_t>(tiff, TIFFTAG_PREDICTOR), PREDICTOR_HORIZONTAL);
  }

  uint16_t extra_count = 0;
  uint16_t* extra = nullptr;
  // The result is ignored because an absent tag leaves the count at 0, which is what formats
  // without a fourth sample expect. The array belongs to libtiff.
  TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extra_count, &extra);
  if (samples == 4) {
    ASSERT_EQ(extra_count, 1);
    EXPECT_EQ(extra[0],
              format.format == kFormatArgb32 ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNSPECIFIED);
  } else {
    EXPECT_EQ(extra_count, 0);
  }

  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  const bool has_map = TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue);
  EXPECT_EQ(has_map, format.palette);
  for (int i = 0; has_map && i < bitmap.GetPaletteSize(); ++i) {
    const ArgbChannels argb = ArgbDecode(bitmap.GetPaletteArgb(i));
    // TIFF colour maps hold 16-bit values. The 8-bit channel is multiplied by 256, not 257, so 255
    // is stored as 65280.
    ASSERT_EQ(red[i], argb.red * 256) << "entry " << i;
    ASSERT_EQ(green[i], argb.green * 256) << "entry " << i;
    ASSERT_EQ(blue[i], argb.blue * 256) << "entry " << i;
  }

  // 99 matches neither expected value, so a lookup that writes nothing fails. The defaulted getter
  // gives 0 when a single-frame file has no such tag.
  uint32_t subfile = 99;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SUBFILETYPE, &subfile);
  EXPECT_EQ(subfile, count > 1 ? uint32_t(FILETYPE_PAGE) : 0u);
  uint16_t page = 0, pages = 0;
  const bool has_page = TIFFGetField(tiff, TIFFTAG_PAGENUMBER, &page, &pages);
  EXPECT_EQ(has_page, count > 1);
  if (has_page) {
    // Pages count from 1: the first of three frames stores the pair 1, 3.
    EXPECT_EQ(page, index + 1);
    EXPECT_EQ(pages, count);
  }

  // The scanline size leaves out the bitmap's row padding: 13 pixels take 2 bytes at 1 bit and 39
  // bytes at 24 bits. At 1 bit the three spare bits of the last byte are compared as well.
  const tmsize_t row_bytes = TIFFScanlineSize(tiff);
  Bytes row(static_cast<size_t>(row_bytes));
  for (int y = 0; y < bitmap.GetHeight(); ++y) {
    ASSERT_EQ(TIFFReadScanline(tiff, row.data(), uint32_t(y), 0), 1);
    Bytes expected(bitmap.RowPointer(y), bitmap.RowPointer(y) + row_bytes);
    // The bitmap holds B, G, R and the file R, G, B, so the outer two swap; a fourth byte stays in
    // place.
    for (size_t x = 0; samples >= 3 && x < expected.size(); x += samples) {
      std::swap(expected[x], expected[x + 2]);
    }
    ASSERT_EQ(row, expected) << "row " << y;
  }
}

TEST(TiffWrite, EveryFormatReadsBackWithItsTags) {
  const std::string tiffinfo = kqtest::FindOnPath("tiffinfo");
  ASSERT_FALSE(tiffinfo.empty()) << "tiffinfo (libtiff-tools) is missing";
  TiffModule module;
  for (const Format& format : kFormats) {
    // One frame and three frames differ in their tags: subfile type and page number depend on the
    // count.
    for (int count : {1, 3}) {
      SCOPED_TRACE(std::string(format.name) + ", " + std::to_string(count) + " frames");
      std::vector<std::unique_ptr<RasterBitmap>> bitmaps;
      std::vector<RasterBitmap*> pointers;
      for (int i = 0; i < count; ++i) {
        // Widths 13, 18, 23 and separate seeds make frames that were swapped or repeated fail.
        bitmaps.push_back(NoiseBitmap(format, 13 + 5 * i, uint32_t(count * 10 + i)));
        // `bitmaps` owns the objects and `pointers` borrows them; growth of the vector moves the
        // unique_ptrs, not the bitmaps.
        pointers.push_back(bitmaps.back().get());
      }
      kqtest::MemoryTiffStream stream;
      ASSERT_EQ(module.Encode(&stream, pointers.data(), count), 1);

      // Both libtiff and tiffinfo open the file by path, so it has to outlive both reads.
      const kqtest::TempTiffFile file(stream.bytes);
      TIFF* tiff = TIFFOpen(file.path().c_str(), "r");
      ASSERT_NE(tiff, nullptr);
      EXPECT_EQ(TIFFNumberOfDirectories(tiff), tdir_t(count));
      for (int i = 0; i < count; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        ASSERT_TRUE(TIFFSetDirectory(tiff, tdir_t(i)));
        ExpectFrame(tiff, *bitmaps[i], format, i, count);
      }
      TIFFClose(tiff);

      const kqtest::ProcessResult info = kqtest::RunProgram(tiffinfo, {file.path()});
      ASSERT_TRUE(info.ExitedWith(0)) << info.err;
      size_t directories = 0;
      // Stepping `at` one past each match keeps the search from finding the same heading again.
      for (size_t at = 0; (at = info.out.find("TIFF Directory at offset", at)) != std::string::npos;
           ++at) {
        ++directories;
      }
      EXPECT_EQ(directories, size_t(count));
    }
  }
}

TEST(TiffWrite, MasksAndUnwritableRequestsAreRefused) {
  TiffModule module;
  RasterBitmap mask8, mask1, fine;
  // Allocation has to succeed here, so that a later 0 comes from Encode and not from a bitmap
  // without pixels.
  ASSERT_NE(mask8.Allocate(8, 8, kFormatMask8), nullptr);
  ASSERT_NE(mask1.Allocate(8, 8, kFormatMask1), nullptr);
  ASSERT_NE(fine.Allocate(8, 8, kFormat24), nullptr);
  RasterBitmap empty;
  struct Case {
    const char* name;
    std::vector<RasterBitmap*> bitmaps;
  } cases[] = {
      {"8-bit mask", {&mask8}},
      {"1-bit mask second", {&fine, &mask1}},
      {"no pixels", {&empty}},
      {"null bitmap", {&fine, nullptr}},
  };
  // One bad bitmap refuses the whole request, even when a writable one comes before it.
  for (Case& c : cases) {
    kqtest::MemoryTiffStream stream;
    EXPECT_EQ(module.Encode(&stream, c.bitmaps.data(), int(c.bitmaps.size())), 0) << c.name;
  }
  kqtest::MemoryTiffStream stream;
  RasterBitmap* one[] = {&fine};
  // The bitmap is writable in these last three calls, so the refusal must come from the zero
  // count, the null stream or the failing writes.
  EXPECT_EQ(module.Encode(&stream, one, 0), 0);
  EXPECT_EQ(module.Encode(nullptr, one, 1), 0);
  stream.fail_writes = true;
  EXPECT_EQ(module.Encode(&stream, one, 1), 0);
}

}  // namespace
