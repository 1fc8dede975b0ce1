// Embedded profiles made by Little CMS: the tone curves and colorants the
// decoder reads from them agree with what Little CMS reads.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <string>
#include <vector>

#include "jpeg2000/jp2/jp2_source.h"
#include "tests/jpeg2000/j2k_test_support.h"
#include "tests/jpeg2000/jp2/jp2_test_support.h"
#include "tests/support/jp2_box_builder.h"

namespace {

using namespace kqtest;

cmsHPROFILE DisplayRgbWithGamma22() {
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(gamma);
  return profile;
}

cmsHPROFILE GreyWithGamma18() {
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 1.8);
  cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), gamma);
  cmsFreeToneCurve(gamma);
  return profile;
}

// The profile's description as the JP2 header reads it.
class ReadProfile {
 public:
  explicit ReadProfile(const std::string& profile, uint16_t components)
      : reader_(Jp2File(Header(components) + ColrProfileBox(2, profile), "\xFF\x4F"), true) {}

  const j2_icc_profile* Get() {
    if (!reader_.OpenAndReadHeader()) return nullptr;
    return reader_.source.get_colour().get_icc_profile();
  }

 private:
  static std::string Header(uint16_t components) {
    IhdrFields ihdr;
    ihdr.components = components;
    return IhdrBox(ihdr);
  }
  Jp2Reader reader_;
};

struct ProfileCase {
  const char* name;
  std::string bytes;
  std::vector<cmsTagSignature> curves;  // one per colour
  uint32_t table_entries;               // of each curve, 0 for a gamma value
};

TEST(Jp2Profile, ToneCurvesAgreeWithLittleCms) {
  const ProfileCase cases[] = {
      {"RGB display profile, gamma 2.2",
       SavedProfile(DisplayRgbWithGamma22(), 2.1),
       {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag},
       0},
      {"sRGB, 4096-entry curves",
       SavedProfile(cmsCreate_sRGBProfile(), 2.1),
       {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag},
       4096},
      {"grey, gamma 1.8", SavedProfile(GreyWithGamma18(), 2.1), {cmsSigGrayTRCTag}, 0},
  };
  for (const ProfileCase& c : cases) {
    SCOPED_TRACE(c.name);
    ReadProfile read(c.bytes, uint16_t(c.curves.size()));
    const j2_icc_profile* profile = read.Get();
    ASSERT_NE(profile, nullptr);
    cmsHPROFILE oracle = cmsOpenProfileFromMem(c.bytes.data(), cmsUInt32Number(c.bytes.size()));
    ASSERT_NE(oracle, nullptr);
    for (size_t channel = 0; channel < c.curves.size(); ++channel) {
      const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(oracle, c.curves[channel]));
      ASSERT_NE(curve, nullptr);
      if (c.table_entries) {
        EXPECT_EQ(cmsGetToneCurveEstimatedTableEntries(curve), c.table_entries);
      }
      for (int bits : {8, 12}) {
        const int count = 1 << bits;
        std::vector<float> values(size_t(count), -1.0F);
        ASSERT_TRUE(profile->get_tone_curve(int(channel), values.data(), bits));
        for (int i = 0; i < count; ++i) {
          const float x = float(i) / float(count - 1);
          ASSERT_NEAR(values[size_t(i)], cmsEvalToneCurveFloat(curve, x), 1e-4)
              << "channel " << channel << ", " << bits << " bits, entry " << i;
        }
      }
    }
    cmsCloseProfile(oracle);
  }
}

TEST(Jp2Profile, ColorantMatrixHoldsTheColorantsLittleCmsReads) {
  for (const std::string& bytes :
       {SavedProfile(DisplayRgbWithGamma22(), 2.1), SavedProfile(cmsCreate_sRGBProfile(), 2.1)}) {
    ReadProfile read(bytes, 3);
    const j2_icc_profile* profile = read.Get();
    ASSERT_NE(profile, nullptr);
    float matrix[9];
    ASSERT_TRUE(profile->get_colorant_matrix(matrix));
    cmsHPROFILE oracle = cmsOpenProfileFromMem(bytes.data(), cmsUInt32Number(bytes.size()));
    const cmsTagSignature colorants[3] = {cmsSigRedColorantTag, cmsSigGreenColorantTag,
                                          cmsSigBlueColorantTag};
    for (int c = 0; c < 3; ++c) {
      const auto* xyz = static_cast<const cmsCIEXYZ*>(cmsReadTag(oracle, colorants[c]));
      ASSERT_NE(xyz, nullptr);
      EXPECT_NEAR(matrix[0 + c], xyz->X, 1e-6);
      EXPECT_NEAR(matrix[3 + c], xyz->Y, 1e-6);
      EXPECT_NEAR(matrix[6 + c], xyz->Z, 1e-6);
    }
    cmsCloseProfile(oracle);
  }
}

TEST(Jp2Profile, ParametricCurvesOfVersion4AreRefused) {
  // The profile is ignored with this warning, and the image shown as sRGB.
  const std::string bytes = SavedProfile(DisplayRgbWithGamma22(), 4.3);
  ReadProfile read(bytes, 3);
  const std::vector<std::string> warnings = WarningsOf([&] { EXPECT_EQ(read.Get(), nullptr); });
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind(
                "Did not find a valid `curv' data type in the embedded ICC profile's tone "
                "reproduction curve tag.",
                0),
            0u);
}

}  // namespace
