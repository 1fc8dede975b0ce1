/*
 * Checks the device and pattern colour spaces: conversion of single colours, translation of image
 * rows to blue-green-red bytes, the value handling of PdfColor, and loading a space from a PDF
 * object. Each test builds a PageModules before it looks up or loads a space and keeps it until
 * its end. Expected CMYK results are taken from the codec's own conversion functions, so these
 * tests verify that the spaces use them, not the figures they yield.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec/cmyk_to_rgb.h"
#include "pdf/page/color_space.h"
#include "pdf/page/pdf_color.h"
#include "tests/pdf/page/page_test_support.h"

namespace {

using Floats = std::vector<float>;

// The trace of a failing case prints the operation as its number, counted from 0 in this order.
enum class Op { kGetRGB, kSetRGB, kGetCMYK, kSetCMYK };

struct ConversionCase {
  const char* space;
  Op op;
  Floats in;
  bool ok;
  Floats out;
};

Floats Convert(const PdfColorSpace& space, Op op, const Floats& in, bool& ok) {
  // -9 lies outside the range of colour values, so a slot that a conversion left alone is
  // recognisable: a refused SetRGB on DeviceGray yields {-9}. Resizing then cuts the result to the
  // slots that the operation can fill.
  Floats out(4, -9);
  switch (op) {
    case Op::kGetRGB:
      ok = space.GetRGB(in.data(), out[0], out[1], out[2]);
      out.resize(3);
      break;
    case Op::kSetRGB:
      ok = space.SetRGB(out.data(), in[0], in[1], in[2]);
      out.resize(space.CountComponents());
      break;
    case Op::kGetCMYK:
      ok = space.GetCMYK(in.data(), out[0], out[1], out[2], out[3]);
      break;
    case Op::kSetCMYK:
      ok = space.SetCMYK(out.data(), in[0], in[1], in[2], in[3]);
      out.resize(space.CountComponents());
      break;
  }
  return out;
}

Floats CmykFloat(float c, float m, float y, float k) {
  Floats rgb(3);
  CmykToRgbFloat(c, m, y, k, &rgb[0], &rgb[1], &rgb[2]);
  return rgb;
}

TEST(DeviceColor, ConversionsOfTheDeviceSpaces) {
  pagetest::PageModules modules;
  // GetRGB clamps each component: 1.5 becomes 1 and -1 becomes 0. DeviceGray accepts an RGB colour
  // only when all three parts are equal. For DeviceCMYK, 0.2 0.4 0.6 gives the complements 0.8 0.6
  // 0.4 and their minimum 0.4 as black, which is not subtracted from the other three. Pattern
  // reports failure from GetRGB but still writes the grey 0.75.
  const ConversionCase cases[] = {
      {"DeviceGray", Op::kGetRGB, {0.25f}, true, {0.25f, 0.25f, 0.25f}},
      {"DeviceGray", Op::kGetRGB, {1.5f}, true, {1, 1, 1}},
      {"DeviceRGB", Op::kGetRGB, {0.1f, -1, 2}, true, {0.1f, 0, 1}},
      {"DeviceCMYK",
       Op::kGetRGB,
       {0.1f, 0.5f, 0.9f, 0.2f},
       true,
       CmykFloat(0.1f, 0.5f, 0.9f, 0.2f)},
      {"DeviceCMYK", Op::kGetRGB, {0, 0, 0, 1}, true, CmykFloat(0, 0, 0, 1)},
      {"DeviceGray", Op::kSetRGB, {0.3f, 0.3f, 0.3f}, true, {0.3f}},
      {"DeviceGray", Op::kSetRGB, {0.3f, 0.4f, 0.3f}, false, {-9}},
      {"DeviceRGB", Op::kSetRGB, {0.2f, 0.4f, 0.6f}, true, {0.2f, 0.4f, 0.6f}},
      {"DeviceCMYK", Op::kSetRGB, {0.2f, 0.4f, 0.6f}, true, {0.8f, 0.6f, 0.4f, 0.4f}},
      {"DeviceCMYK", Op::kGetCMYK, {0.1f, 0.2f, 0.3f, 0.4f}, true, {0.1f, 0.2f, 0.3f, 0.4f}},
      {"DeviceRGB", Op::kGetCMYK, {0.1f, 0.2f, 0.3f}, false, {-9, -9, -9, -9}},
      {"DeviceCMYK", Op::kSetCMYK, {0.1f, 0.2f, 0.3f, 0.4f}, true, {0.1f, 0.2f, 0.3f, 0.4f}},
      {"DeviceRGB",
       Op::kSetCMYK,
       {0.1f, 0.2f, 0.3f, 0.4f},
       true,
       CmykFloat(0.1f, 0.2f, 0.3f, 0.4f)},
      {"DeviceGray", Op::kSetCMYK, {0.1f, 0.2f, 0.3f, 0.4f}, false, {-9}},
      {"Pattern", Op::kGetRGB, {0}, false, {0.75f, 0.75f, 0.75f}},
      {"Pattern", Op::kSetRGB, {0.2f, 0.4f, 0.6f}, false, {-9}},
  };
  for (const ConversionCase& c : cases) {
    SCOPED_TRACE(std::string(c.space) + " operation " + std::to_string(static_cast<int>(c.op)));
    const PdfColorSpace* space = ColorSpaceByName(c.space);
    // These two ASSERT checks stop the test, because the space is dereferenced next and the loop
    // below indexes both lists by the size of one.
    ASSERT_NE(space, nullptr);
    bool ok = false;
    const Floats out = Convert(*space, c.op, c.in, ok);
    EXPECT_EQ(ok, c.ok);
    ASSERT_EQ(out.size(), c.out.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.out[i], 1e-6) << i;
  }
}

std::vector<uint8_t> Translate(const PdfColorSpace& space, const std::vector<uint8_t>& in,
                               int pixels) {
  // The output has three bytes per pixel whatever the source space; the 0xEE filling makes a byte
  // that was not written show up in the comparison.
  std::vector<uint8_t> out(3 * pixels, 0xEE);
  space.TranslateImageLine(out.data(), in.data(), pixels, pixels, 1);
  return out;
}

TEST(DeviceColor, ImageRowsBecomeBlueGreenRed) {
  pagetest::PageModules modules;
  EXPECT_EQ(Translate(*ColorSpaceByName("G"), {10, 200}, 2),
            (std::vector<uint8_t>{10, 10, 10, 200, 200, 200}));
  EXPECT_EQ(Translate(*ColorSpaceByName("RGB"), {1, 2, 3, 4, 5, 6}, 2),
            (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
  // The pattern space has no colour: its grey comes through GetRGB.
  EXPECT_EQ(Translate(*ColorSpaceByName("Pattern"), {7}, 1), (std::vector<uint8_t>(3, 191)));

  // Source and target are the same buffer, so red must be saved before blue overwrites it; a plain
  // byte-by-byte copy would turn 1 2 3 into 3 2 3.
  std::vector<uint8_t> in_place = {1, 2, 3, 4, 5, 6};
  ColorSpaceByName("DeviceRGB")->TranslateImageLine(in_place.data(), in_place.data(), 2, 2, 1);
  EXPECT_EQ(in_place, (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));

  // Four pixels of four bytes each: no ink, full cyan, a mix, and full black. The output order is
  // reversed, so blue is compared at offset 0 and red at offset 2.
  const std::vector<uint8_t> cmyk = {0, 0, 0, 0, 255, 0, 0, 0, 30, 60, 90, 120, 0, 0, 0, 255};
  const std::vector<uint8_t> bgr = Translate(*ColorSpaceByName("CMYK"), cmyk, 4);
  for (int i = 0; i < 4; ++i) {
    uint8_t r = 0, g = 0, b = 0;
    CmykToRgbTable(cmyk[4 * i], cmyk[4 * i + 1], cmyk[4 * i + 2], cmyk[4 * i + 3], &r, &g, &b);
    EXPECT_EQ(bgr[3 * i], b) << i;
    EXPECT_EQ(bgr[3 * i + 1], g) << i;
    EXPECT_EQ(bgr[3 * i + 2], r) << i;
  }
}

TEST(DeviceColor, ColorValues) {
  pagetest::PageModules modules;
  // Without a colour space there are no values to convert, so GetRGB reports failure.
  PdfColor empty;
  int r = -1, g = -1, b = -1;
  EXPECT_FALSE(empty.HasValues());
  EXPECT_FALSE(empty.GetRGB(r, g, b));

  PdfColor cmyk;
  cmyk.SetColorSpace(ColorSpaceByName("DeviceCMYK"));
  ASSERT_TRUE(cmyk.HasValues());
  // Setting a space also supplies initial values, here all zero, before any SetValue call.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(cmyk.GetValues()[i], 0);
  EXPECT_EQ(cmyk.GetPattern(), nullptr);
  EXPECT_EQ(cmyk.GetPatternComponents(), nullptr);

  PdfColor rgb;
  rgb.SetColorSpace(ColorSpaceByName("DeviceRGB"));
  const float orange[3] = {1, 0.5f, 0};
  rgb.SetValue(orange);
  ASSERT_TRUE(rgb.GetRGB(r, g, b));
  EXPECT_EQ(r, 255);
  // 0.5 * 255 is 127.5, and the fraction is cut off rather than rounded up to 128.
  EXPECT_EQ(g, 127);
  EXPECT_EQ(b, 0);

  PdfColor copy(rgb);
  EXPECT_TRUE(copy.IsEqual(rgb));
  // The copy has a value buffer of its own, so the SetValue below changes the copy and leaves the
  // original as it was.
  EXPECT_NE(copy.GetValues(), rgb.GetValues());
  const float other[3] = {1, 0.5f, 0.01f};
  copy.SetValue(other);
  EXPECT_FALSE(copy.IsEqual(rgb));
  PdfColor gray;
  gray.SetColorSpace(ColorSpaceByName("DeviceGray"));
  PdfColor black_rgb;
  black_rgb.SetColorSpace(ColorSpaceByName("DeviceRGB"));
  // Neither colour has had a value set, so it is the differing spaces that make them unequal.
  EXPECT_FALSE(gray.IsEqual(black_rgb));
  EXPECT_TRUE(empty.IsEqual(PdfColor()));
}

TEST(DeviceColor, PatternColorKeepsSixteenComponents) {
  pagetest::PageModules modules;
  std::vector<float> components(20);
  for (int i = 0; i < 20; ++i) components[i] = static_cast<float>(i + 1);
  auto* pattern = reinterpret_cast<PdfPattern*>(&components);  // compared, never used

  PdfColor color;
  // SetPattern selects the Pattern space by itself. Of the 20 components given, the first 16 are
  // kept, so index 15 holds 16, the last one. They are reached through GetPatternComponents, while
  // GetValues stays null for a pattern colour.
  color.SetPattern(pattern, components.data(), 20);
  EXPECT_EQ(color.GetColorSpace(), ColorSpaceByName("Pattern"));
  EXPECT_EQ(color.GetPattern(), pattern);
  ASSERT_EQ(color.GetPatternComponentCount(), PdfColor::kMaxPatternComponents);
  EXPECT_EQ(color.GetPatternComponents()[15], 16);
  EXPECT_EQ(color.GetValues(), nullptr);
  int r = 0, g = 0, b = 0;
  EXPECT_FALSE(color.GetRGB(r, g, b));

  PdfColor copy(color);
  EXPECT_TRUE(copy.IsEqual(color));
  copy.SetPattern(nullptr, nullptr, 0);
  EXPECT_EQ(copy.GetPatternComponents(), nullptr);
  EXPECT_FALSE(copy.IsEqual(color));
}

TEST(DeviceColor, LoadNamesAndOneElementArrays) {
  pagetest::PageModules modules;
  // A family of 0 means that no space loads. Names must match in full, so /DeviceRGBX fails, and a
  // string is not taken for a name, not even inside an array. An array with just a device name
  // loads like the bare name.
  const std::pair<const char*, int> cases[] = {
      {"/DeviceGray", kFamilyDeviceGray},
      {"/G", kFamilyDeviceGray},
      {"/DeviceRGB", kFamilyDeviceRGB},
      {"/RGB", kFamilyDeviceRGB},
      {"/DeviceCMYK", kFamilyDeviceCMYK},
      {"/CMYK", kFamilyDeviceCMYK},
      {"/Pattern", kFamilyPattern},
      {"[/DeviceRGB]", kFamilyDeviceRGB},
      {"[/CMYK]", kFamilyDeviceCMYK},
      {"/Lab", 0},
      {"/DeviceRGBX", 0},
      {"[]", 0},
      {"[(DeviceRGB)]", 0},
      // Without a document no base loads: Indexed fails, Pattern has none.
      {"[/I /DeviceGray 0 <00>]", 0},
      {"[/Pattern /DeviceRGB]", kFamilyPattern},
      {"[/Foo /Bar]", 0},
      {"(DeviceRGB)", 0},
      {"12", 0},
  };
  for (const auto& [text, family] : cases) {
    SCOPED_TRACE(text);
    pdftest::ObjectPtr object = pdftest::Parse(text);
    PdfColorSpace* space = PdfColorSpace::Load(nullptr, object.get());
    EXPECT_EQ(space ? space->GetFamily() : 0, family);
    // A space that was not built from an array must be one of the shared stock spaces.
    if (space && !space->GetArray()) {
      EXPECT_TRUE(space->IsStock());
    }
    // Cases that fail to load pass null here.
    PdfColorSpace::Release(space);  // stock spaces stay
  }
  // DeviceGray was loaded and released in the loop, so finding it again shows that Release does
  // not remove a stock space.
  EXPECT_NE(ColorSpaceByName("DeviceGray"), nullptr);
}

}  // namespace
