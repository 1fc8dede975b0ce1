// Conversion to sRGB of JP2 colour descriptions, on 16-bit rows of 13
// fraction bits: 8-bit sample x stands as 32 × x - 4096.
#include "jpeg2000/render/srgb_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "jpeg2000/transform/colour_transform.h"
#include "tests/jpeg2000/coding/line_set.h"
#include "tests/jpeg2000/jp2/jp2_test_support.h"
#include "tests/support/jp2_box_builder.h"

namespace kqtest {
namespace {

// The converter of a JP2 header's colour description, built from a file of
// three (or `components`) 8-bit components.
struct Converter {
  explicit Converter(const std::string& colr, uint16_t components = 3)
      : reader(Jp2File(Header(components) + colr, ""), true) {
    EXPECT_TRUE(reader.OpenAndReadHeader());
    created = converter.create(reader.source.get_colour());
  }
  static std::string Header(uint16_t components) {
    IhdrFields ihdr;
    ihdr.components = components;
    return IhdrBox(ihdr);
  }
  // The 8-bit result of converting one pixel of 8-bit samples.
  std::vector<int> Pixel(std::vector<int> samples) {
    LineSet rows(3, 1, false, true);
    for (size_t c = 0; c < samples.size(); ++c) rows[c].words16()[0] = int16_t(samples[c] * 32 - 4096);
    if (samples.size() == 1) {
      EXPECT_TRUE(converter.convert_grey(rows[0], 1));
    } else {
      EXPECT_TRUE(converter.convert_colour(rows[0], rows[1], rows[2], 1));
    }
    std::vector<int> out;
    for (size_t c = 0; c < samples.size(); ++c) {
      out.push_back(std::clamp((rows[c].words16()[0] + 16 + 4096) >> 5, 0, 255));
    }
    return out;
  }
  Jp2Reader reader;
  jp2_srgb_converter converter;
  bool created = false;
};

void ExpectNear(const std::vector<int>& got, const std::vector<int>& want, int tolerance,
                const std::string& what) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t c = 0; c < got.size(); ++c) {
    EXPECT_NEAR(got[c], want[c], tolerance) << what << ", channel " << c;
  }
}

TEST(J2kSrgb, SrgbAndGreyNeedNothing) {
  Converter srgb(ColrEnumeratedBox(16));
  Converter grey(ColrEnumeratedBox(17), 1);
  for (Converter* c : {&srgb, &grey}) {
    EXPECT_TRUE(c->created);
    EXPECT_FALSE(c->converter.conversion_needed());
  }
  ExpectNear(grey.Pixel({77}), {77}, 0, "grey");
  // The wrong colour count changes nothing.
  LineSet rows(3, 1, false, true);
  EXPECT_FALSE(grey.converter.convert_colour(rows[0], rows[1], rows[2], 1));
  EXPECT_FALSE(srgb.converter.convert_grey(rows[0], 1));
}

TEST(J2kSrgb, BilevelInvertsAroundTheMiddle) {
  Converter bilevel(ColrEnumeratedBox(0), 1);
  ASSERT_TRUE(bilevel.created);
  EXPECT_TRUE(bilevel.converter.conversion_needed());
  LineSet row(1, 2, false, true);
  row[0].words16()[0] = -1;
  row[0].words16()[1] = 0;
  ASSERT_TRUE(bilevel.converter.convert_grey(row[0], -1));
  EXPECT_EQ(row[0].words16()[0], 4095);
  EXPECT_EQ(row[0].words16()[1], -4096);
}

TEST(J2kSrgb, SyccIsTheIrreversibleColourTransform) {
  Converter sycc(ColrEnumeratedBox(18));
  ASSERT_TRUE(sycc.created);
  LineSet ours(3, 4, false, true), reference(3, 4, false, true);
  const int16_t samples[3][4] = {{-4096, 0, 1000, 4095}, {0, 2000, -1500, 100}, {0, -900, 1200, -4096}};
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < 4; ++i) ours[c].words16()[i] = reference[c].words16()[i] = samples[c][i];
  }
  ASSERT_TRUE(sycc.converter.convert_colour(ours[0], ours[1], ours[2], 4));
  inverse_colour_transform(reference[0], reference[1], reference[2], 4);
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ours[c].words16()[i], reference[c].words16()[i]);
  }
}

// Lab parameters: range and offset of L, a, b, then the illuminant.
std::vector<uint32_t> LabParameters(uint32_t illuminant) {
  return {100, 0, 170, 128, 200, 96, illuminant};
}

TEST(J2kSrgb, CieLabWhiteBlackAndGrey) {
  const struct {
    const char* name;
    std::vector<uint32_t> parameters;
  } cases[] = {
      {"D50", LabParameters(0x00443530)},
      {"D65", LabParameters(0x00443635)},
      {"colour temperature 6500", LabParameters(0x43540000 | 6500)},
      {"no parameters", {}},
  };
  for (const auto& test : cases) {
    Converter lab(ColrEnumeratedBox(14, test.parameters));
    ASSERT_TRUE(lab.created) << test.name;
    EXPECT_TRUE(lab.converter.conversion_needed());
    ExpectNear(lab.Pixel({255, 128, 96}), {255, 255, 255}, 3, std::string(test.name) + " white");
    ExpectNear(lab.Pixel({0, 128, 96}), {0, 0, 0}, 2, std::string(test.name) + " black");
    const std::vector<int> grey = lab.Pixel({128, 128, 96});
    ExpectNear(grey, {grey[1], grey[1], grey[1]}, 2, std::string(test.name) + " grey is neutral");
    EXPECT_NEAR(grey[1], 119, 3) << test.name;  // L* 50 is 46% of white in sRGB
  }
}

TEST(J2kSrgb, CieLabOfUnworkableRangesIsRefused) {
  const std::vector<uint32_t> refused[] = {
      {0x7FFFFFFF, 0, 170, 128, 200, 96, 0x00443530},  // matrix entries beyond 32 bits
      {100, 0, 0, 128, 200, 96, 0x00443530},           // a range of 0
      {100, 0, 170, 128, 200, 96, 0x00443735},         // D75
  };
  for (const std::vector<uint32_t>& parameters : refused) {
    Converter lab(ColrEnumeratedBox(14, parameters));
    EXPECT_FALSE(lab.created);
    EXPECT_FALSE(lab.converter.exists());
  }
}

// A grey display profile with the sRGB curve.
std::string SrgbGreyProfile() {
  const double parameters[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, parameters);
  const std::string bytes = SavedProfile(cmsCreateGrayProfile(cmsD50_xyY(), curve), 2.1);
  cmsFreeToneCurve(curve);
  return bytes;
}

TEST(J2kSrgb, IccProfilesOfSrgbKeepGreys) {
  Converter grey(ColrProfileBox(2, SrgbGreyProfile()), 1);
  ASSERT_TRUE(grey.created);
  for (int v = 0; v < 256; v += 15) ExpectNear(grey.Pixel({v}), {v}, 1, "grey " + std::to_string(v));
  Converter rgb(ColrProfileBox(2, SavedProfile(cmsCreate_sRGBProfile(), 2.1)));
  ASSERT_TRUE(rgb.created);
  for (int v = 0; v < 256; v += 15) {
    ExpectNear(rgb.Pixel({v, v, v}), {v, v, v}, 2, "RGB grey " + std::to_string(v));
  }
}

// ICC colorants are adapted to D50 by the Bradford transform: taken back to
// D65 the same way, an sRGB profile keeps its primaries and secondaries, as
// restricted (method 2) and as any profile (method 3).
TEST(J2kSrgb, IccProfilesOfSrgbKeepTheirPrimaries) {
  const std::string srgb = SavedProfile(cmsCreate_sRGBProfile(), 2.1);
  const std::vector<int> colours[] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},  {255, 255, 0},
                                      {0, 255, 255}, {255, 0, 255}, {200, 90, 30}};
  for (const uint8_t method : {2, 3}) {
    Converter rgb(ColrProfileBox(method, srgb));
    ASSERT_TRUE(rgb.created) << "method " << int(method);
    for (const std::vector<int>& colour : colours) {
      ExpectNear(rgb.Pixel(colour), colour, 2,
                 "method " + std::to_string(method) + ", " + std::to_string(colour[0]) + " " +
                     std::to_string(colour[1]) + " " + std::to_string(colour[2]));
    }
  }
}

// Any profile (method 3) is converted only when it is a grey or three-colour
// matrix profile of the input or display class; a restricted one (method 2)
// of two colours is left without conversion, as before.
TEST(J2kSrgb, AnyIccProfileConvertsOnlyGreyAndMatrixProfiles) {
  const std::string gamma = IccGamma(0x0233);
  const IccProfileFields matrix = SrgbMatrixProfileFields("mntr");
  IccProfileFields input = matrix, printer = matrix, space = matrix, lab = matrix;
  input.device_class = "scnr";
  printer.device_class = "prtr";
  space.device_class = "spac";
  lab.pcs = "Lab ";
  IccProfileFields grey;
  grey.colour_space = "GRAY";
  grey.tags = {{"kTRC", gamma}};
  IccProfileFields grey_printer = grey;
  grey_printer.device_class = "prtr";
  IccProfileFields two = grey;
  two.colour_space = "2CLR";
  two.device_class = "scnr";  // a display profile would need a curve per colour
  struct Case {
    const char* name;
    IccProfileFields profile;
    uint16_t components;
    uint8_t method;
    bool created;
  };
  const Case cases[] = {
      {"display matrix", matrix, 3, 3, true},
      {"input matrix", input, 3, 3, true},
      {"display grey", grey, 1, 3, true},
      {"output class matrix", printer, 3, 3, false},
      {"colour space class matrix", space, 3, 3, false},
      {"matrix to Lab", lab, 3, 3, false},
      {"output class grey", grey_printer, 1, 3, false},
      {"two colours", two, 2, 3, false},
      {"two colours, restricted", two, 2, 2, true},
  };
  for (const Case& test : cases) {
    Converter converter(ColrProfileBox(test.method, IccProfile(test.profile)), test.components);
    EXPECT_EQ(converter.created, test.created) << test.name;
    if (test.created && test.components != 2) {
      EXPECT_TRUE(converter.converter.conversion_needed()) << test.name;
    }
  }
}

}  // namespace
}  // namespace kqtest
