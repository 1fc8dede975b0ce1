/*
 * Checks how colour spaces are built from PDF arrays and how they turn components into RGB, for
 * single colours and for rows of image bytes. A test parses array text or builds a small document,
 * asks the document's resource cache for the space, and compares the result with values worked out
 * by hand or by formula. The cache remembers its answers, failures too, so some tests look up one
 * array twice. Where page modules are needed they are the first local, so they outlive the loader
 * or document.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_object_table.h"
#include "pdf/page/color_space.h"
#include "pdf/page/doc_resource_cache.h"
#include "pdf/page/pdf_color.h"
#include "pdf/page/xyz_to_srgb.h"
#include "tests/pdf/page/function_test_support.h"
#include "tests/pdf/page/page_test_support.h"
#include "tests/support/memory_guard.h"

namespace {

using Floats = std::vector<float>;
using Bytes = std::vector<uint8_t>;
using pagetest::StreamText;

// Maps tint t to 1 - t, so 0.25 gives 0.75; a space that merely passed the tint through would
// fail.
const std::string kTint = "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>";

// The rgb values are compared even when ok is false, so a refused colour must still write its
// outputs, as 0 0 0.
struct RgbCase {
  std::string space;
  Floats components;
  bool ok;
  Floats rgb;
  float tolerance = 1e-5f;
};

// Loads spaces from array text against an empty document. The parsed arrays are kept for the
// loader's whole life, because the cache is handed raw pointers to them; the returned spaces are
// left to the cache.
class SpaceLoader {
 public:
  SpaceLoader() { cache_ = DocResourceCache::Of(&document_); }
  PdfColorSpace* Load(const std::string& text) {
    objects_.push_back(pdftest::Parse(text));
    return cache_->GetColorSpace(objects_.back().get(), nullptr);
  }
  DocResourceCache* cache() { return cache_; }

 private:
  PdfDocument document_;
  DocResourceCache* cache_;
  std::vector<pdftest::ObjectPtr> objects_;
};

TEST(ColorSpace, GetRgbOfEveryFamily) {
  pagetest::PageModules modules;
  SpaceLoader loader;
  const std::string sep_rgb = "[/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] "
                              "/C0 [1 1 1] /C1 [1 0 0] /N 1 >>]";
  // The Indexed data FF0000 00FF00 holds two entries of three bytes. Index 1 reads the second one,
  // green; 2 is above the declared top index 1 and -1 is below zero, so both are refused. Under a
  // top index of 3, index 3 is within the limit, but its entry would start at byte 9 of a 6-byte
  // table, so it is refused too. The DeviceN program averages its inputs: (0.2 + 0.6) / 2 = 0.4.
  const RgbCase cases[] = {
      {"[/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>]", {0.4f}, true, {0.4f, 0.4f, 0.4f}},
      {"[/CalRGB << /WhitePoint [0.9505 1 1.089] >>]", {0.2f, 0.3f, 0.1f}, true,
       [] {
         // Without Gamma and Matrix the components serve directly as X, Y and Z, so the expected
         // colour is that of XyzToSrgb on the same numbers.
         Floats rgb(3);
         XyzToSrgb(0.2f, 0.3f, 0.1f, rgb[0], rgb[1], rgb[2]);
         return rgb;
       }()},
      // A negative component under Gamma is NaN, which clamps to 0.
      {"[/CalRGB << /WhitePoint [1 1 1] /Gamma [0.5 0.5 0.5] /Matrix [1 0 0 0 1 0 0 0 1] >>]",
       {-1, -1, -1}, true, {0, 0, 0}},
      {"[/Lab << /WhitePoint [0.9505 1 1.089] >>]", {100, 0, 0}, true, {1, 1, 1}, 0.02f},
      {"[/Lab << /WhitePoint [0.9505 1 1.089] >>]", {0, 0, 0}, true, {0, 0, 0}, 0.01f},
      {"[/Indexed /DeviceRGB 1 <FF000000FF00>]", {1}, true, {0, 1, 0}},
      {"[/Indexed /DeviceRGB 1 <FF000000FF00>]", {2}, false, {0, 0, 0}},
      {"[/Indexed /DeviceRGB 1 <FF000000FF00>]", {-1}, false, {0, 0, 0}},
      {"[/Indexed /DeviceRGB 3 <FF000000FF00>]", {3}, false, {0, 0, 0}},
      {"[/I /DeviceGray 0 <80>]", {0}, true, {128 / 255.0f, 128 / 255.0f, 128 / 255.0f}},
      {"[/Indexed /DeviceGray 0 " + StreamText("", "\x40") + "]", {0}, true,
       {64 / 255.0f, 64 / 255.0f, 64 / 255.0f}},
      {"[/Separation /None /DeviceGray " + kTint + "]", {1}, false, {0, 0, 0}},
      {"[/Separation /Spot /DeviceGray " + kTint + "]", {0.25f}, true, {0.75f, 0.75f, 0.75f}},
      {sep_rgb, {1}, true, {1, 0, 0}},
      {"[/Separation /Spot /DeviceGray /Identity]", {0.3f}, true, {0.3f, 0.3f, 0.3f}},
      // A 1-output transform over CMYK leaves components unset: no colour.
      {"[/Separation /Spot /DeviceCMYK " + kTint + "]", {0.5f}, false, {0, 0, 0}},
      // A 4-output transform over grey uses the first output.
      {"[/Separation /Spot /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [0 1 1 1] "
       "/C1 [1 1 1 1] /N 1 >>]",
       {0.6f}, true, {0.6f, 0.6f, 0.6f}},
      {"[/DeviceN [/A /B] /DeviceGray " +
           StreamText("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]", "{ add 2 div }") + "]",
       {0.2f, 0.6f}, true, {0.4f, 0.4f, 0.4f}},
      {"[/Pattern /DeviceRGB]", {0.1f, 0.2f, 0.3f}, true, {0.1f, 0.2f, 0.3f}},
      {"[/ICCBased " + StreamText("/N 3 /Alternate /DeviceRGB", "not a profile") + "]",
       {0.1f, 0.2f, 0.3f}, true, {0.1f, 0.2f, 0.3f}},
      // An alternate of another width is not used: grey for N 1.
      {"[/ICCBased " + StreamText("/N 1 /Alternate /DeviceRGB", "not a profile") + "]", {0.3f},
       true, {0.3f, 0.3f, 0.3f}},
  };
  for (const RgbCase& c : cases) {
    SCOPED_TRACE(c.space);
    PdfColorSpace* space = loader.Load(c.space);
    ASSERT_NE(space, nullptr);
    // -1 is no valid result, so an output that GetRGB leaves unwritten fails the comparisons
    // below.
    float r = -1, g = -1, b = -1;
    EXPECT_EQ(space->GetRGB(c.components.data(), r, g, b), c.ok);
    EXPECT_NEAR(r, c.rgb[0], c.tolerance);
    EXPECT_NEAR(g, c.rgb[1], c.tolerance);
    EXPECT_NEAR(b, c.rgb[2], c.tolerance);
  }
}

TEST(ColorSpace, ArraysThatDoNotLoad) {
  pagetest::PageModules modules;
  SpaceLoader loader;
  // Indexed lacks its table or has a base that names no space, DeviceN lacks its function or its
  // names, and ICCBased has no stream or an N other than 1, 3 or 4. The last array does not start
  // with a name.
  const std::string bad[] = {
      "[/Unknown /DeviceRGB]",
      "[/CalGray /DeviceRGB]",
      "[/Indexed /DeviceRGB 1]",
      "[/Indexed /NoSpace 1 <00>]",
      "[/DeviceN [/A] /DeviceGray]",
      "[/DeviceN [] /DeviceGray " + kTint + "]",
      "[/ICCBased /DeviceRGB]",
      "[/ICCBased " + StreamText("/N 0", "x") + "]",
      "[/ICCBased " + StreamText("/N 2", "x") + "]",
      "[/ICCBased " + StreamText("/N 6", "x") + "]",
      "[/ICCBased " + StreamText("/N 1000", "x") + "]",
      "[1 2]",
  };
  for (const std::string& text : bad) {
    SCOPED_TRACE(text);
    EXPECT_EQ(loader.Load(text), nullptr);
  }
}

TEST(ColorSpace, TranslateImageLinePerFamily) {
  pagetest::PageModules modules;
  SpaceLoader loader;
  // Output pixels are in blue, green, red order: the CalRGB bytes 1 2 3 come out as 3 2 1. Indexed
  // input is one index per byte, so 1 0 gives green as 0 255 0, then red as 0 0 255.
  struct LineCase {
    std::string space;
    Bytes in;
    Bytes out;
  };
  const LineCase cases[] = {
      {"[/CalGray << /WhitePoint [1 1 1] >>]", {10, 200}, {10, 10, 10, 200, 200, 200}},
      {"[/CalRGB << /WhitePoint [1 1 1] >>]", {1, 2, 3}, {3, 2, 1}},
      {"[/Indexed /DeviceRGB 1 <FF000000FF00>]", {1, 0}, {0, 255, 0, 0, 0, 255}},
      {"[/Separation /Spot /DeviceGray " + kTint + "]", {0, 255}, {255, 255, 255, 0, 0, 0}},
      {"[/Separation /None /DeviceGray " + kTint + "]", {255}, {0, 0, 0}},
      // The base's components come first; the pattern's own is not read.
      {"[/Pattern /DeviceRGB]", {255, 0, 0, 9}, {0, 0, 255}},
      {"[/ICCBased " + StreamText("/N 3", "junk") + "]", {1, 2, 3}, {3, 2, 1}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.space);
    PdfColorSpace* space = loader.Load(c.space);
    ASSERT_NE(space, nullptr);
    // Pattern counts its base's components plus one, so its four input bytes make one pixel.
    const int pixels = static_cast<int>(c.in.size()) / space->CountComponents();
    // The 0xEE fill shows bytes that the call leaves alone. Separation None has no colour, yet its
    // pixel must be written as 0 0 0.
    Bytes out(3 * pixels, 0xEE);
    space->TranslateImageLine(out.data(), c.in.data(), pixels, pixels, 1);
    EXPECT_EQ(out, c.out);
  }
  // Lab rows go through GetRGB from L = byte × 100 / 255 and a, b = byte - 128.
  PdfColorSpace* lab = loader.Load("[/Lab << /WhitePoint [0.9505 1 1.089] >>]");
  // The first pixel is L = 100 with a = b = 0. The second has L of about 50.2, a = 200 - 128 = 72
  // and b = 60 - 128 = -68.
  const Bytes lab_in = {255, 128, 128, 128, 200, 60};
  Bytes lab_out(6);
  lab->TranslateImageLine(lab_out.data(), lab_in.data(), 2, 2, 1);
  for (int pixel = 0; pixel < 2; ++pixel) {
    const float components[3] = {lab_in[3 * pixel] * 100.0f / 255, lab_in[3 * pixel + 1] - 128.0f,
                                 lab_in[3 * pixel + 2] - 128.0f};
    float r = 0, g = 0, b = 0;
    lab->GetRGB(components, r, g, b);
    EXPECT_EQ(lab_out[3 * pixel], ComponentToByte(b));
    EXPECT_EQ(lab_out[3 * pixel + 1], ComponentToByte(g));
    EXPECT_EQ(lab_out[3 * pixel + 2], ComponentToByte(r));
  }
}

TEST(ColorSpace, DefaultValues) {
  pagetest::PageModules modules;
  SpaceLoader loader;
  float value = -1, min = -1, max = -1;
  loader.Load("[/Separation /Spot /DeviceGray " + kTint + "]")->GetDefaultValue(0, value, min, max);
  EXPECT_EQ(value, 1);
  // The default of a and b is the value of their Range nearest to 0: 10 for 10 to 20, and 0 for -5
  // to 5. L runs to 100 whatever the Range. The array has no WhitePoint and is still expected to
  // load.
  PdfColorSpace* lab = loader.Load("[/Lab << /Range [10 20 -5 5] >>]");
  lab->GetDefaultValue(0, value, min, max);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(max, 100);
  lab->GetDefaultValue(1, value, min, max);
  EXPECT_EQ(value, 10);
  lab->GetDefaultValue(2, value, min, max);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(min, -5);
}

TEST(ColorSpace, SrgbTablesEqualTheFormula) {
  // Gives the sRGB byte of the linear value index / 1023. Indexes 0 to 3 fall on the straight
  // part: 3 gives about 9.66, so 10. Index 1023 gives 255.
  auto srgb_byte = [](int index) {
    const double v = index / 1023.0;
    const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return static_cast<int>(std::lround(255 * encoded));
  };
  for (int i = 0; i < kSrgbFineSteps; ++i) EXPECT_EQ(kSrgbFineTable[i], srgb_byte(i)) << i;
  // The coarse table takes steps four times as wide: its entry 10 is the formula at 40 / 1023,
  // which is 56.
  for (int i = 0; i < kSrgbCoarseSteps; ++i) EXPECT_EQ(kSrgbCoarseTable[i], srgb_byte(4 * i)) << i;
  float r = -1, g = -1, b = -1;
  XyzToSrgb(NAN, NAN, NAN, r, g, b);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(b, 0);
}

// Spaces that pass components through give colours of any value: the bytes
// of a colour stay in 0-255 (NaN counts as 0).
TEST(ColorSpace, ColorBytesOfValuesOutsideTheRange) {
  pagetest::PageModules modules;
  SpaceLoader loader;
  PdfColorSpace* gray = loader.Load("[/CalGray << /WhitePoint [1 1 1] >>]");
  ASSERT_NE(gray, nullptr);
  // 0.5 × 255 = 127.5 is cut to 127, not rounded up. Values such as 1e30 have to be clamped before
  // they become an int, since converting a float outside the range of int is undefined in C++.
  const std::pair<float, int> cases[] = {
      {0.5f, 127}, {2, 255}, {1e30f, 255}, {-1e30f, 0}, {std::nanf(""), 0},
  };
  for (const auto& [value, byte] : cases) {
    SCOPED_TRACE(value);
    PdfColor color;
    color.SetColorSpace(gray);
    color.SetValue(&value);
    int r = -1, g = -1, b = -1;
    ASSERT_TRUE(color.GetRGB(r, g, b));
    EXPECT_EQ(r, byte);
    EXPECT_EQ(g, byte);
    EXPECT_EQ(b, byte);
  }
}

// A pattern colour keeps 16 components: a Pattern base that takes more has
// no colour, rather than being read past the colour's values.
TEST(ColorSpace, PatternBaseWiderThanAPatternColor) {
  pagetest::PageModules modules;
  SpaceLoader loader;
  // The two widths sit on either side of the limit. Both spaces load, so the missing colour of the
  // wider one comes from PdfColor and not from a failed load.
  for (int width : {PdfColor::kMaxPatternComponents, PdfColor::kMaxPatternComponents + 1}) {
    SCOPED_TRACE(width);
    std::string names, domain;
    for (int i = 0; i < width; ++i) {
      names += " /C" + std::to_string(i);
      domain += " 0 1";
    }
    PdfColorSpace* space = loader.Load(
        "[/Pattern [/DeviceN [" + names + "] /DeviceGray " +
        StreamText("/FunctionType 4 /Domain [" + domain + "] /Range [0 1]", "{ }") + "]]");
    ASSERT_NE(space, nullptr);
    // The Pattern adds one component of its own, so the limit applies to the width of the base and
    // not to this count.
    ASSERT_EQ(space->CountComponents(), width + 1);
    PdfColor color;
    color.SetColorSpace(space);
    int r = -1, g = -1, b = -1;
    EXPECT_EQ(color.GetRGB(r, g, b), width <= PdfColor::kMaxPatternComponents);
  }
}

// A space that does not load is not loaded again: a wide tint transform of
// a DeviceN without its alternate would load for every cs naming it.
TEST(ColorSpace, FailedSpacesLoadOnce) {
  pagetest::PageModules modules;
  SpaceLoader loader;
  // Parsed once and passed twice: SpaceLoader::Load would parse a new array for the second call,
  // and the cache would be asked about a different object.
  pdftest::ObjectPtr array = pdftest::Parse("[/DeviceN [/A] /NoSpace " + kTint + "]");
  EXPECT_EQ(loader.cache()->GetColorSpace(array.get(), nullptr), nullptr);
  // Counting starts after the first failure, so zero requests means that the second call loaded
  // nothing. Locals end in reverse order, which removes the guard before its allocator and before
  // the loader.
  kqtest::CountingAllocator allocator;
  kqtest::MemoryManagerGuard guard(allocator.table());
  EXPECT_EQ(loader.cache()->GetColorSpace(array.get(), nullptr), nullptr);
  EXPECT_EQ(allocator.requests, 0);
}

// Arrays that name each other as bases end with null, not with the stack.
TEST(ColorSpace, CyclesOfArraysDoNotLoad) {
  pagetest::PageModules modules;
  kqtest::PdfFileBuilder builder = pagetest::CatalogBuilder();
  // 3 and 4 name each other, while 5 and 6 name themselves. An Indexed space has no colours
  // without its base, so 3 and 5 end as null.
  builder.AddObject(3, "[/Indexed 4 0 R 1 <0000>]");
  builder.AddObject(4, "[/Indexed 3 0 R 1 <0000>]");
  builder.AddObject(5, "[/Indexed 5 0 R 1 <0000>]");
  builder.AddObject(6, "[/Separation /A 6 0 R " + kTint + "]");
  // A cycle through a direct array loads each array more than once: every
  // space made is still freed once (LeakSanitizer checks).
  builder.AddObject(7, "[/Separation /A [/Separation /B 7 0 R " + kTint + "] " + kTint + "]");
  builder.EndSection();
  pagetest::ParsedDocument parsed(builder.Finish());
  ASSERT_TRUE(parsed.opened());
  DocResourceCache* cache = DocResourceCache::Of(parsed.document());
  PdfObjectTable* table = parsed.document()->GetTable();
  EXPECT_EQ(cache->GetColorSpace(table->GetIndirectObject(3), nullptr), nullptr);
  EXPECT_EQ(cache->GetColorSpace(table->GetIndirectObject(5), nullptr), nullptr);
  // A Separation over itself loads without an alternate, and paints nothing.
  PdfColorSpace* separation = cache->GetColorSpace(table->GetIndirectObject(6), nullptr);
  ASSERT_NE(separation, nullptr);
  const float tint = 1;
  float r = 0, g = 0, b = 0;
  EXPECT_FALSE(separation->GetRGB(&tint, r, g, b));
  PdfColorSpace* nested = cache->GetColorSpace(table->GetIndirectObject(7), nullptr);
  ASSERT_NE(nested, nullptr);
  // The same pointer must come back: having been part of a cycle does not keep the finished space
  // out of the cache.
  EXPECT_EQ(cache->GetColorSpace(table->GetIndirectObject(7), nullptr), nested);
}

// Spaces loaded from arrays belong to the cache alone: an array alternate
// shared by two spaces is freed once (LeakSanitizer and ASan check).
TEST(ColorSpace, SharedAlternatesAreOwnedByTheCache) {
  pagetest::PageModules modules;
  kqtest::PdfFileBuilder builder = pagetest::CatalogBuilder();
  builder.AddObject(3, "[/CalRGB << /WhitePoint [1 1 1] >>]");
  builder.AddObject(4, "[/Separation /A 3 0 R << /FunctionType 2 /Domain [0 1] /C0 [0 0 0] "
                       "/C1 [1 1 1] /N 1 >>]");
  // The program pushes a third value above the two tints: 0.2 and 0.6 give 0.2 0.6 0, as many
  // outputs as CalRGB has components.
  builder.AddObject(5, "[/DeviceN [/A /B] 3 0 R " +
                           StreamText("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]",
                                      "{ 0 }") +
                           "]");
  builder.EndSection();
  pagetest::ParsedDocument parsed(builder.Finish());
  ASSERT_TRUE(parsed.opened());
  DocResourceCache* cache = DocResourceCache::Of(parsed.document());
  PdfObjectTable* table = parsed.document()->GetTable();
  PdfColorSpace* separation = cache->GetColorSpace(table->GetIndirectObject(4), nullptr);
  PdfColorSpace* device_n = cache->GetColorSpace(table->GetIndirectObject(5), nullptr);
  ASSERT_NE(separation, nullptr);
  ASSERT_NE(device_n, nullptr);
  // Counts the names A and B, not the three outputs of the function.
  EXPECT_EQ(device_n->CountComponents(), 2);
  EXPECT_EQ(cache->GetColorSpace(table->GetIndirectObject(3), nullptr)->GetFamily(),
            kFamilyCalRGB);
}

}  // namespace
