// The engine font over fontTools-made programs, its width arithmetic, and
// FreeType's memory going through the library's memory manager.
#include "graphics/engine_font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <ft2build.h>
#include FT_MODULE_H

#include "graphics/font_manager.h"
#include "graphics/freetype_memory.h"
#include "graphics/glyph_width.h"
#include "graphics/graphics_module.h"
#include "graphics/subst_font_record.h"
#include "tests/graphics/font_fixtures.h"
#include "tests/support/memory_guard.h"

namespace {

using kqtest::SharedFontFixtures;

// The ends of the 32-bit range. The arithmetic tests below expect a result that would pass either
// end to stop exactly there instead of wrapping.
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// The fixture carries the name of the class under test and hides it inside these tests, which is
// why they write ::EngineFont for the engine's own class.
class EngineFont : public testing::Test {
 protected:
  // Fonts get a face only while a graphics module exists, as NothingGetsAFace shows further down,
  // so the module has to be there before a test body loads anything.
  void SetUp() override { kqtest::EnsureGraphicsModule(); }
};

TEST_F(EngineFont, MeasuresEmbeddedProgramsInThousandths) {
  struct Case {
    const char* what;
    // A reference into the shared fixtures, not a copy: the loaded font works on these very bytes,
    // and they live until the process ends.
    const std::string& program;
    // In thousandths of an em: 1229 * 1000 / 2048 is 600.09, cut to 600, and 600 * 1000 / 1000 is
    // 600, so both programs agree.
    int32_t width;  // of "A", glyph 1
  } const cases[] = {
      {"TrueType, 2048 units, advance 1229", SharedFontFixtures().truetype_2048, 600},
      {"bare CFF, 1000 units, advance 600", SharedFontFixtures().cff_1000, 600},
  };
  for (const Case& c : cases) {
    ::EngineFont font;
    ASSERT_TRUE(
        font.LoadEmbedded(reinterpret_cast<const uint8_t*>(c.program.data()), c.program.size()))
        << c.what;
    EXPECT_TRUE(font.IsEmbedded());
    EXPECT_EQ(font.GetSubstFont(), nullptr);
    // Pointers are compared here, not contents: the font reports the caller's own buffer, so a
    // caller must keep that buffer alive while the font uses it.
    EXPECT_EQ(font.GetFontData(), reinterpret_cast<const uint8_t*>(c.program.data()));
    EXPECT_EQ(font.GetGlyphWidth(1), c.width) << c.what;
    EXPECT_EQ(font.GetGlyphWidth(999), 0) << c.what << ": no such glyph";
    font.AdjustMultipleMasterWidth(1, 500, 0);  // no multiple master: nothing happens
    EXPECT_EQ(font.GetGlyphWidth(1), c.width) << c.what;
  }
}

TEST_F(EngineFont, WithoutAFaceMeasuresZero) {
  ::EngineFont substitute;
  // A code page of no East Asian charset asks for DEFAULT_CHARSET, which no
  // installed face reports: without an Arial there is no face.
  EXPECT_TRUE(substitute.LoadSubst("Helvetica", false, 0, 400, 0, 1252, 7));
  // LoadSubst returned true all the same. Its result says that the substitute's record was made,
  // not that a face was found, so callers have to look at GetFace as well.
  EXPECT_EQ(substitute.GetFace(), nullptr);
  ASSERT_NE(substitute.GetSubstFont(), nullptr);
  EXPECT_FALSE(substitute.IsEmbedded());
  EXPECT_EQ(substitute.GetRequestFlag(), 7);
  EXPECT_EQ(substitute.GetGlyphWidth(1), 0);

  // The text opens as a Type 1 program does, so the refusal has to come from the lack of anything
  // behind the signature.
  const std::string garbage = "%!PS-AdobeFont-1.0: but nothing follows";
  ::EngineFont embedded;
  EXPECT_FALSE(
      embedded.LoadEmbedded(reinterpret_cast<const uint8_t*>(garbage.data()), garbage.size()));
  // Still true after the refused load, so IsEmbedded cannot serve as a test for a usable face.
  EXPECT_TRUE(embedded.IsEmbedded());
  EXPECT_EQ(embedded.GetGlyphWidth(0), 0);

  ::EngineFont empty;
  EXPECT_EQ(empty.GetGlyphWidth(0), 0);
}

TEST_F(EngineFont, SubstituteThatCannotBeAllocatedFails) {
  ::EngineFont substitute;
  kqtest::TestAllocator allocator;
  allocator.fail_only = 0;  // the substitute's record, the first block asked for
  {
    // The guard covers only the call under test; the block ends it before the checks run.
    const kqtest::MemoryManagerGuard guard(allocator.table());
    EXPECT_FALSE(substitute.LoadSubst("Helvetica", false, 0, 400, 0, 1252, 7));
  }
  // Only request 0 is set to fail, so a count of one proves that the request was really made and
  // refused.
  EXPECT_EQ(allocator.failures, 1);
  EXPECT_EQ(substitute.GetSubstFont(), nullptr);
  EXPECT_EQ(substitute.GetFace(), nullptr);
  EXPECT_EQ(substitute.GetGlyphWidth(1), 0);
}

// Runs in a child process of its own, where no module was ever made.
[[noreturn]] void UseFontsWithoutAModule() {
  const std::string& program = SharedFontFixtures().truetype_2048;
  const auto* data = reinterpret_cast<const uint8_t*>(program.data());
  // EXPECT_EXIT sees only the exit status and what the child prints, so each outcome is folded
  // into this one flag. It starts with the premise: with a module present, the later checks would
  // prove nothing.
  bool no_face = GraphicsModule::Get() == nullptr;
  ::EngineFont embedded;
  no_face &= !embedded.LoadEmbedded(data, program.size()) && !embedded.GetFace();
  ::EngineFont substitute;
  // Loading a substitute succeeds even here, since its record needs no module; only the face is
  // absent.
  no_face &= substitute.LoadSubst("Arial", true, 0, 400, 0, 0, 0) && !substitute.GetFace();
  // std::exit destroys static objects but not automatic ones, so the manager's destructor also
  // runs without a module, while the two fonts above are never destroyed.
  static FontManager manager;
  no_face &= !manager.LoadFaceFromMemory(data, program.size(), 0);
  no_face &= !manager.AddFace("Arial", 400, false, kqtest::CopyToLibraryMemory(program),
                              program.size(), 0);
  // Goes to stderr because that is the stream EXPECT_EXIT matches its pattern against.
  std::fprintf(stderr, "no face=%d\n", no_face);
  std::exit(0);
}

TEST(EngineFontWithoutModule, NothingGetsAFace) {
  EXPECT_EXIT(UseFontsWithoutAModule(), testing::ExitedWithCode(0), "no face=1");
}

TEST_F(EngineFont, WidthArithmeticNeitherOverflowsNorDividesByZero) {
  // Each row is advance * 1000 / units_per_em, clamped to 32 bits. For 2147484 over 2048 the
  // product 2147484000 no longer fits a signed 32-bit integer, yet the quotient 1048576 does. The
  // largest 64-bit advance would overflow even a 64-bit product.
  struct Case {
    int64_t advance;
    int64_t units_per_em;
    int32_t width;
  } const cases[] = {
      {1229, 2048, 600},
      {-1229, 2048, -600},       // truncated toward zero
      {2147484, 1000, 2147484},  // the product passes 2^31
      {2147484, 2048, 1048576},
      {3000000, 1, kMax},
      {int64_t{1} << 40, 2048, kMax},
      {-(int64_t{1} << 40), 2048, kMin},
      {std::numeric_limits<int64_t>::max(), 16, kMax},
      {700, 0, 700},  // no units per em: the raw advance
      {int64_t{1} << 40, 0, kMax},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AdvanceInThousandths(c.advance, c.units_per_em), c.width)
        << c.advance << " / " << c.units_per_em;
  }
}

TEST_F(EngineFont, WidthCoordinateStaysOnTheAxis) {
  // The axis runs from 300 to 700. A wanted width of 450 between measures 400 and 600 lies a
  // quarter of the way along, so the coordinate is 300 + 400 * 50 / 200 = 400. Equal measures
  // would make the divisor zero.
  struct Case {
    int32_t at_minimum, at_maximum, wanted, coordinate;
  } const cases[] = {
      {400, 600, 500, 500},                         // half way along 300..700
      {400, 600, 450, 400},  {500, 500, 450, 700},  // equal measures keep the maximum
      {400, 600, 100, 300},                         // below the narrowest: the minimum
      {400, 600, kMax, 700},                        // a document's huge width: the maximum
      {400, 600, kMin, 300}, {kMin, kMax, 0, 500},  // measures far apart, no overflow
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InterpolateWidthCoordinate(300, 700, c.at_minimum, c.at_maximum, c.wanted),
              c.coordinate)
        << c.at_minimum << " " << c.at_maximum << " " << c.wanted;
  }
}

// Opens, measures and closes a face on a library of its own.
bool OpenMeasureAndClose(const std::string& program) {
  // The library allocates and frees through this object, so it is made first and released last.
  FT_Memory memory = FT_New_Memory();
  FT_Library library = NewFreeTypeLibrary(memory);
  bool opened = false;
  if (library) {
    FT_Face face = nullptr;
    // FreeType reads the program in place and returns 0 for success; the bytes must stay valid
    // until FT_Done_Face.
    opened = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(program.data()),
                                program.size(), 0, &face) == 0;
    if (opened) {
      // The advance itself is ignored: the call is here for the memory that loading a glyph asks
      // for.
      MeasureGlyphAdvance(face, 1);
      FT_Done_Face(face);
    }
    FT_Done_Library(library);
  }
  FreeFreeTypeMemory(memory);
  return opened;
}

TEST(FreeTypeMemory, EveryBlockComesFromTheManagerAndGoesBack) {
  for (const std::string* program :
       {&SharedFontFixtures().truetype_2048, &SharedFontFixtures().cff_1000}) {
    kqtest::CountingAllocator counter;
    long requests_for_library = 0;
    {
      kqtest::MemoryManagerGuard guard(counter.table());
      FT_Memory memory = FT_New_Memory();
      FT_Library library = NewFreeTypeLibrary(memory);
      ASSERT_NE(library, nullptr);
      // The cost of a library alone, taken before any face is opened, as the yardstick for the
      // check after the block.
      requests_for_library = counter.requests;
      FT_Done_Library(library);
      FreeFreeTypeMemory(memory);
      EXPECT_EQ(counter.live_blocks, 0);
      ASSERT_TRUE(OpenMeasureAndClose(*program));
    }
    // Two libraries were made in the block, one here and one inside OpenMeasureAndClose. Only
    // requests made for the face can lift the total above twice the cost of one.
    EXPECT_GT(counter.requests, 2 * requests_for_library);  // the face's blocks too
    EXPECT_EQ(counter.live_blocks, 0);
    EXPECT_EQ(counter.live_bytes, 0u);
  }
}

TEST(FreeTypeMemory, FailedRequestsFailOpeningCleanly) {
  const std::string& program = SharedFontFixtures().truetype_2048;
  // A run without failures counts the requests; the loop then repeats the same work once per
  // request, with just that one refused.
  long total = 0;
  {
    kqtest::CountingAllocator counter;
    kqtest::MemoryManagerGuard guard(counter.table());
    ASSERT_TRUE(OpenMeasureAndClose(program));
    total = counter.requests;
  }
  int failed_opens = 0;
  for (long failing = 0; failing < total; ++failing) {
    kqtest::FailingAllocator allocator;
    allocator.fail_only = failing;
    {
      kqtest::MemoryManagerGuard guard(allocator.table());
      // A refused request need not stop the opening, so the result is only tallied. What must hold
      // for every position is that no block stays behind.
      if (!OpenMeasureAndClose(program)) ++failed_opens;
    }
    EXPECT_EQ(allocator.live_blocks, 0) << "request " << failing << " failing";
  }
  // If no opening had failed, the refusals would not have reached FreeType at all and the loop
  // would have shown nothing.
  EXPECT_GT(failed_opens, 0);
}

}  // namespace
