// Image files into bitmaps: through the imaging library from files and from
// memory, and through the Windows loader when the library is missing.
#include "tests/graphics/image_loading_test.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "graphics/graphics_module.h"
#include "graphics/load_bitmap_file.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/memory_guard.h"

namespace image_loading_test {

TEST_F(ImageLoading, EveryFixtureLoadsWithItsDepthPaletteAndPixels) {
  const GdiplusBinding binding = Bound();
  ASSERT_TRUE(binding.IsBound());
  for (const kqtest::ImageFixture& fixture : kqtest::SharedImageFixtures()) {
    SCOPED_TRACE(fixture.name);
    // The loader returns a raw pointer that the caller owns, hence the unique_ptr around each
    // call.
    const std::unique_ptr<RasterBitmap> bitmap(LoadBitmapFile(Wide(fixture.path).c_str(), binding));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetBitsPerPixel(), fixture.depth);
    EXPECT_EQ(bitmap->GetWidth(), fixture.width);
    EXPECT_EQ(bitmap->GetHeight(), fixture.height);
    // Colours are compared after palette lookup, exactly or within 12 per channel for fixtures
    // marked kNear.
    ExpectFixturePixels(fixture, *bitmap);
    if (fixture.depth <= 8) {
      ASSERT_NE(bitmap->GetPalette(), nullptr);
      for (int i = 0; i < bitmap->GetPaletteSize(); ++i) {
        EXPECT_EQ(bitmap->GetPaletteArgb(i) >> 24, 0xFFu) << "palettes are opaque";
      }
    }
  }
}

TEST_F(ImageLoading, MemoryGivesWhatTheFileGives) {
  const GdiplusBinding binding = Bound();
  for (const kqtest::ImageFixture& fixture : kqtest::SharedImageFixtures()) {
    SCOPED_TRACE(fixture.name);
    const std::string bytes = kqtest::ReadFileBytes(fixture.path);
    // Kind 1 reads the bytes and their length, kDecodeFile reads the path; the arguments of the
    // other kind are passed as null or 0.
    const std::unique_ptr<RasterBitmap> from_memory(DecodeWithGdiplus(
        binding, 1, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nullptr));
    const std::unique_ptr<RasterBitmap> from_file(
        DecodeWithGdiplus(binding, kDecodeFile, nullptr, 0, Wide(fixture.path).c_str()));
    ASSERT_NE(from_memory, nullptr);
    ASSERT_NE(from_file, nullptr);
    EXPECT_EQ(from_memory->GetFormat(), from_file->GetFormat());
    EXPECT_EQ(BgraOf(*from_memory), BgraOf(*from_file));
  }
  // Null data with a length of 10 and real data with a length of 0 are both refused with null.
  EXPECT_EQ(DecodeWithGdiplus(binding, 1, nullptr, 10, nullptr), nullptr);
  EXPECT_EQ(DecodeWithGdiplus(binding, 1, reinterpret_cast<const uint8_t*>("x"), 0, nullptr),
            nullptr);
}

// The library writes every byte of the rows it is given, so they are not
// cleared first: loaded into memory filled with 0x00 or with 0x5A, every
// fixture's bitmap holds the same bytes, row padding included.
TEST_F(ImageLoading, EveryByteOfTheRowsIsWrittenWithoutClearingFirst) {
  const GdiplusBinding binding = Bound();
  for (const kqtest::ImageFixture& fixture : kqtest::SharedImageFixtures()) {
    SCOPED_TRACE(fixture.name);
    std::string rows[2];
    const int fills[2] = {0x00, 0x5A};
    // A byte the loader left unwritten would keep the allocator's fill and so differ between the
    // two passes, 0x00 in one and 0x5A in the other.
    for (int i = 0; i < 2; ++i) {
      kqtest::TestAllocator allocator;
      allocator.fill = fills[i];
      // Declared before the bitmap and so destroyed after it: the bitmap is freed while the
      // allocator that served it is still installed.
      const kqtest::MemoryManagerGuard guard(allocator.table());
      const std::unique_ptr<RasterBitmap> bitmap(
          LoadBitmapFile(Wide(fixture.path).c_str(), binding));
      ASSERT_NE(bitmap, nullptr);
      const auto* bytes = reinterpret_cast<const char*>(bitmap->BufferPointer());
      // The rows are copied out because the bitmap dies with this pass. Pitch times height takes
      // in the padding at the end of each row but not the spare bytes after the last one.
      rows[i].assign(bytes, size_t(bitmap->GetPitch()) * size_t(bitmap->GetHeight()));
    }
    EXPECT_TRUE(rows[0] == rows[1]);
  }
}

TEST_F(ImageLoading, ASixteenColourPaletteLeavesTheOtherEntriesOpaqueBlack) {
  const kqtest::ImageFixture& fixture = kqtest::SharedImageFixture("gif-16");
  ASSERT_EQ(fixture.palette_count, 16);
  const std::unique_ptr<RasterBitmap> bitmap(LoadBitmapFile(Wide(fixture.path).c_str(), Bound()));
  ASSERT_NE(bitmap, nullptr);
  // The file supplies 16 colours, but an 8-bit bitmap has a palette of 256, so entries 16 to 255
  // need a defined value.
  ASSERT_EQ(bitmap->GetPaletteSize(), 256);
  for (int i = 16; i < 256; ++i) EXPECT_EQ(bitmap->GetPaletteArgb(i), 0xFF000000u) << i;
}

TEST_F(ImageLoading, WithoutTheLibraryBmpLoadsAs24BitsAndOtherFormatsFail) {
  // One missing entry must have the same effect as a missing library, because a binding is either
  // complete or unbound.
  for (const char* hidden : {"gdiplus.dll", "gdiplus.dll!GdipDrawString"}) {
    SCOPED_TRACE(hidden);
    WriteSettings(std::string("hidden-modules = ") + hidden + "\n");
    const GdiplusBinding binding = Bound();
    ASSERT_FALSE(binding.IsBound());
    for (const kqtest::ImageFixture& fixture : kqtest::SharedImageFixtures()) {
      SCOPED_TRACE(fixture.name);
      const std::unique_ptr<RasterBitmap> bitmap(
          LoadBitmapFile(Wide(fixture.path).c_str(), binding));
      // Searching backwards from position 0 can match only at the start, so this asks whether the
      // name begins with "bmp".
      if (fixture.name.rfind("bmp", 0) != 0) {
        EXPECT_EQ(bitmap, nullptr);
        continue;
      }
      ASSERT_NE(bitmap, nullptr);
      EXPECT_EQ(bitmap->GetFormat(), kFormat24);
      // A 24-bit bitmap has no alpha and BgraOf reports 0xFF for it, so the expected pixels have
      // their alpha forced to 0xFF before the comparison.
      EXPECT_EQ(BgraOf(*bitmap), Opaque(fixture.bgra));
    }
  }
}

TEST_F(ImageLoading, WithoutArgumentsTheGraphicsModulesBindingIsUsed) {
  const std::u16string png = Wide(kqtest::SharedImageFixture("png-rgb").path);
  const std::u16string bmp = Wide(kqtest::SharedImageFixture("bmp-8").path);
  // The module lasts for the whole process. If an earlier test in the same process has made it,
  // the state without a module can't be seen any more, and this part is skipped.
  if (!GraphicsModule::Get()) {
    EXPECT_EQ(LoadBitmapFile(png.c_str()), nullptr) << "no module, no binding";
    const std::unique_ptr<RasterBitmap> loaded(LoadBitmapFile(bmp.c_str()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetFormat(), kFormat24) << "through the Windows loader";
    // Created only after the checks above, which need Get to return null.
    GraphicsModule::Create();
  }
  const std::unique_ptr<RasterBitmap> loaded(LoadBitmapFile(png.c_str()));
  ASSERT_NE(loaded, nullptr);
  const std::unique_ptr<RasterBitmap> indexed(LoadBitmapFile(bmp.c_str()));
  ASSERT_NE(indexed, nullptr);
  // The Windows loader would have given 24 bits, so 8 bits show that the module's binding did the
  // work.
  EXPECT_EQ(indexed->GetFormat(), kFormat8);
}

TEST_F(ImageLoading, AFailingCallGivesNullAndLeaksNothing) {
  const kqtest::ImageFixture& fixture = kqtest::SharedImageFixture("png-p4");
  // Each call is made to fail in turn with status 3, and a failure at any of these stages must
  // give null rather than a half-filled bitmap. The palette calls matter only for an indexed
  // picture, which is why the fixture has to be one.
  for (const char* call : {"GdipBitmapLockBits", "GdipGetImagePalette", "GdipGetImagePaletteSize",
                           "GdipGetImagePixelFormat", "GdipCreateBitmapFromFileICM"}) {
    SCOPED_TRACE(call);
    WriteSettings(std::string("gdiplus-fail = ") + call + "=3\n");
    // Bound() binds anew in each round, after the settings were written. The temporary binding
    // lives until the end of the full expression, so it outlasts the load.
    EXPECT_EQ(LoadBitmapFile(Wide(fixture.path).c_str(), Bound()), nullptr);
  }
  // The stream entry serves decoding from memory, which the file loads above do not reach, so it
  // gets a case of its own.
  WriteSettings("gdiplus-fail = GdipCreateBitmapFromStreamICM=2\n");
  const std::string bytes = kqtest::ReadFileBytes(fixture.path);
  EXPECT_EQ(DecodeWithGdiplus(Bound(), 1, reinterpret_cast<const uint8_t*>(bytes.data()),
                              bytes.size(), nullptr),
            nullptr);
}

}  // namespace image_loading_test
