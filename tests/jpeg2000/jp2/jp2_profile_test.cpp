// Embedded profiles made by Little CMS: the tone curves and colorants the
// decoder reads from them agree with what Little CMS reads.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <optional>
#include <string>
#include <vector>

#include "jpeg2000/jp2/jp2_source.h"
#include "platform/core/byte_order.h"
#include "tests/jpeg2000/j2k_test_support.h"
#include "tests/jpeg2000/jp2/jp2_test_support.h"
#include "tests/support/jp2_box_builder.h"
#include "tests/support/mutation.h"

namespace {

using namespace kqtest;

// The caller owns the returned handle; the tests here pass it to SavedProfile, which closes it.
// One curve serves all three channels and is freed once, after the profile has taken its own copy.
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
  // The code-stream is just its start marker, since nothing beyond the header is read. Header() is
  // static because it runs before reader_ exists.
  explicit ReadProfile(const std::string& profile, uint16_t components)
      : reader_(Jp2File(Header(components) + ColrProfileBox(2, profile), "\xFF\x4F"), true) {}

  // Gives null when the header can't be read or holds no usable profile, and lets the int thrown
  // on an error pass to the caller. The profile is reached through reader_, so keep this object
  // alive while using the pointer, and call this once per object, as each call opens the source.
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

// Every curve of `c` as the decoder reads it, at 8 and 12 bits, against
// Little CMS's evaluation of the same tags.
void ExpectCurvesAgreeWithLittleCms(const ProfileCase& c) {
  // The number of curve tags doubles as the component count of the image header: 1 for grey, 3 for
  // RGB.
  ReadProfile read(c.bytes, uint16_t(c.curves.size()));
  const j2_icc_profile* profile = read.Get();
  ASSERT_NE(profile, nullptr);
  cmsHPROFILE oracle = cmsOpenProfileFromMem(c.bytes.data(), cmsUInt32Number(c.bytes.size()));
  ASSERT_NE(oracle, nullptr);
  for (size_t channel = 0; channel < c.curves.size(); ++channel) {
    // The curve belongs to the open profile, so it is not freed here and must not be used after
    // the profile is closed.
    const auto* curve = static_cast<const cmsToneCurve*>(cmsReadTag(oracle, c.curves[channel]));
    ASSERT_NE(curve, nullptr);
    // Little CMS also gives an estimate for curves without a stored table, so the count is
    // compared just for cases that name one.
    if (c.table_entries) {
      EXPECT_EQ(cmsGetToneCurveEstimatedTableEntries(curve), c.table_entries);
    }
    for (int bits : {8, 12}) {
      const int count = 1 << bits;
      // Filled with -1, which no curve here yields, so an entry that get_tone_curve leaves
      // unwritten fails the comparison.
      std::vector<float> values(size_t(count), -1.0F);
      ASSERT_TRUE(profile->get_tone_curve(int(channel), values.data(), bits));
      for (int i = 0; i < count; ++i) {
        // Entries spread evenly over 0 .. 1 with both ends included: at 8 bits entry 0 is 0, entry
        // 51 is 51 / 255 = 0.2 and entry 255 is 1. Dividing by count would shift every entry but
        // the first.
        const float x = float(i) / float(count - 1);
        ASSERT_NEAR(values[size_t(i)], cmsEvalToneCurveFloat(curve, x), 1e-4)
            << "channel " << channel << ", " << bits << " bits, entry " << i;
      }
    }
  }
  cmsCloseProfile(oracle);
}

// Covers the two forms of a version-2 curve, a single gamma value and a sampled table. Storing
// gamma 2.2 rounds it to 563 / 256 = 2.1992, but both readers start from the stored number, so the
// rounding does not count against the tolerance.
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
    ExpectCurvesAgreeWithLittleCms(c);
  }
}

// The element of tag `signature` in `profile`, empty when it has none.
std::string TagElement(const std::string& profile, const char* signature) {
  // 0 can mean "none" because the first entry of a tag table stands at byte 132.
  const size_t entry = IccTagEntry(profile, signature);
  if (entry == 0) return "";
  // A table entry is the signature, the element's offset and its size, four bytes each, hence + 4
  // and + 8.
  return profile.substr(LoadBigEndian32(ByteAt(profile, entry + 4)),
                        LoadBigEndian32(ByteAt(profile, entry + 8)));
}

// Version-4 profiles, as most writers make them today, give their tone
// curves as one of the five parametric functions.
TEST(Jp2Profile, ParametricCurvesOfVersion4AgreeWithLittleCms) {
  struct Case {
    const char* name;
    uint16_t function;
    std::vector<double> parameters;  // g, a, b, c, d, e, f as far as the function has them
    bool grey;
  };
  // Each set of parameters keeps its curve within 0 .. 1, so limiting the output can't cause a
  // difference. Function 1 is zero up to 0.1 / 1.1 = 0.0909. Function 4 gives 0.03 * 0.05 + 0.001
  // = 0.0025 at 0.05, on its linear part, and 1 - 0.01 = 0.99 at 1.
  const Case cases[] = {
      {"function 0, a gamma", 0, {2.2}, false},
      {"function 1, zero below -b/a", 1, {2.0, 1.1, -0.1}, false},
      {"function 2, c below -b/a", 2, {2.0, 0.9, -0.1, 0.05}, false},
      {"function 3, the sRGB curve", 3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}, false},
      {"function 4, grey", 4, {2.2, 0.95, 0.05, 0.03, 0.1, -0.01, 0.001}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Little CMS counts these functions from 1 and the profile format from 0, so function 3 is
    // built as type 4.
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, c.function + 1, c.parameters.data());
    ASSERT_NE(curve, nullptr);
    cmsHPROFILE profile = nullptr;
    if (c.grey) {
      profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    } else {
      cmsCIExyY white;
      cmsWhitePointFromTemp(&white, 6504);
      const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
      cmsToneCurve* curves[3] = {curve, curve, curve};
      profile = cmsCreateRGBProfile(&white, &primaries, curves);
    }
    cmsFreeToneCurve(curve);
    // Version 4.3 is what lets the curve be saved in parametric form; the curve list starts as
    // grey and is replaced for RGB on the next line.
    ProfileCase saved{c.name, SavedProfile(profile, 4.3), {cmsSigGrayTRCTag}, 0};
    if (!c.grey) saved.curves = {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag};
    const std::string element = TagElement(saved.bytes, c.grey ? "kTRC" : "rTRC");
    // Makes sure the saved tag really is parametric and of the intended function. Without this the
    // comparison could pass on a curve stored in another form. The function type follows the
    // four-byte signature and four reserved bytes.
    ASSERT_EQ(element.substr(0, 4), "para");
    ASSERT_EQ(LoadBigEndian16(ByteAt(element, 8)), c.function);
    ExpectCurvesAgreeWithLittleCms(saved);
  }
}

// The matrix profile of SrgbMatrixProfileFields with its red curve tag
// `element`, stated as `length` bytes when given.
std::string WithRedCurve(const std::string& element,
                         std::optional<uint32_t> length = std::nullopt) {
  // Relies on rTRC being the first tag of SrgbMatrixProfileFields. Green and blue keep their valid
  // curves, so whatever a test sees comes from the red one.
  IccProfileFields fields = SrgbMatrixProfileFields("mntr");
  fields.tags[0].data = element;
  fields.tags[0].length = length;
  return IccProfile(fields);
}

TEST(Jp2Profile, CurveTagsCutOrOfUnknownFunctionAreRefused) {
  const std::vector<double> srgb = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  struct Case {
    const char* name;
    std::string profile;
    const char* warning;
  };
  // The stated lengths fall just inside a limit. Function 3 takes 12 + 5 * 4 = 32 bytes, so 28
  // loses the last parameter; 8 bytes end before the function type; three curv entries take 12 + 3
  // * 2 = 18, so 17 cuts the last one. Function 5 is one past the last defined, 4.
  const Case cases[] = {
      {"para of function 5", WithRedCurve(IccPara(5, {2.2, 1, 0, 0, 0, 0, 0})),
       "The `para' data type used to represent an embedded ICC profile's tone reproduction curve "
       "has an unknown function type."},
      {"para cut inside its parameters", WithRedCurve(IccPara(3, srgb), 28),
       "The `para' data type used to represent an embedded ICC profile's tone reproduction curve "
       "appears to have been truncated."},
      {"para cut before its function type", WithRedCurve(IccPara(0, {2.2}), 8),
       "Did not find a valid `curv' data type in the embedded ICC profile's tone reproduction "
       "curve tag."},
      {"curv one byte short of its entries", WithRedCurve(IccCurv({0, 0x8000, 0xFFFF}), 17),
       "The `curv' data type used to represent an embedded ICC profile's tone reproduction curve "
       "appears to have been truncated."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadProfile read(c.profile, 3);
    // A bad curve makes the header reading yield no profile, with one warning and no error thrown.
    const std::vector<std::string> warnings = WarningsOf([&] { EXPECT_EQ(read.Get(), nullptr); });
    ASSERT_EQ(warnings.size(), 1u);
    // rfind with position 0 tests for a prefix, so the message may go on after the expected text.
    EXPECT_EQ(warnings[0].rfind(c.warning, 0), 0u) << warnings[0];
  }
}

// Writers pad tags to a multiple of four bytes; what follows the element's
// own entries or parameters is not read.
TEST(Jp2Profile, PaddedCurveTagsReadOnlyTheirElement) {
  struct Case {
    const char* name;
    std::string element;
    std::string padding;
  };
  // The padding is non-zero so that taking it for an entry or a parameter would change the curve.
  // The sizes make whole words: 18 + 2 = 20 bytes for three entries, 14 + 6 = 20 for a gamma.
  const Case cases[] = {
      {"curv of three entries", IccCurv({0, 0x3000, 0xFFFF}), "\xFF\xFF"},
      {"curv of a gamma", IccGamma(0x01CD), std::string(6, '\xFF')},
      {"para of function 3", IccPara(3, {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045}),
       std::string(4, '\x7F')},
      {"para of function 0", IccPara(0, {1.8}), std::string(8, '\x7F')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadProfile plain(WithRedCurve(c.element), 3);
    ReadProfile padded(WithRedCurve(c.element + c.padding), 3);
    const j2_icc_profile* expected = plain.Get();
    const j2_icc_profile* read = padded.Get();
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(read, nullptr);
    float want[256], got[256];
    ASSERT_TRUE(expected->get_tone_curve(0, want, 8));
    ASSERT_TRUE(read->get_tone_curve(0, got, 8));
    // Compared exactly, without a tolerance: the same element must go through the same arithmetic.
    EXPECT_EQ(std::vector<float>(got, got + 256), std::vector<float>(want, want + 256));
  }
}

// Every curve read from a hostile profile stays within 0 .. 1: parameters
// that make powers of negatives or of zero, or huge values, and seeded
// damage of a whole version-4 profile.
TEST(Jp2Profile, HostileCurvesStayWithinZeroAndOne) {
  // Each set breaks the arithmetic in its own way. A gamma of -2 makes 0 infinite; function 1 with
  // 0.5, -1, 0.5 takes the root of -0.5 at input 1; function 3 with its limit at 2 stays on the
  // linear part and reaches -5.
  std::vector<std::string> profiles = {
      WithRedCurve(IccPara(0, {-2})),
      WithRedCurve(IccPara(0, {0})),
      WithRedCurve(IccPara(1, {-1, 0, 0})),
      WithRedCurve(IccPara(1, {0.5, -1, 0.5})),
      WithRedCurve(IccPara(2, {2, 1, 0, -1000})),
      WithRedCurve(IccPara(3, {2.4, 1, 0, -5, 2})),
      WithRedCurve(IccPara(4, {32767, 32767, -32768, 32767, 0.5, 32767, -32768})),
      WithRedCurve(IccPara(4, {-32768, -32768, 32767, -32768, -0.5, -32768, 32767})),
  };
  const std::string version4 = SavedProfile(DisplayRgbWithGamma22(), 4.3);
  for (const Mutant& mutant : MakeMutants(version4, 71, 600)) profiles.push_back(mutant.bytes);
  int curves_read = 0;
  for (size_t p = 0; p < profiles.size(); ++p) {
    SCOPED_TRACE("profile " + std::to_string(p));
    ReadProfile read(profiles[p], 3);
    const j2_icc_profile* profile = nullptr;
    try {
      // Damage may well raise warnings, so they are collected and dropped; what counts here is the
      // profile or the int thrown.
      WarningsOf([&] { profile = read.Get(); });
    } catch (int) {
      continue;  // refused: a clean end
    }
    if (profile == nullptr) continue;
    for (int channel = 0; channel < 3; ++channel) {
      float values[1024];
      // Refusing a single curve is also a valid end; the range is checked on curves reported as
      // read.
      if (!profile->get_tone_curve(channel, values, 10)) continue;
      ++curves_read;
      // Written as two comparisons that must hold, so a NaN fails too.
      for (float value : values) ASSERT_TRUE(value >= 0 && value <= 1) << value;
    }
  }
  // The eight hand-made profiles give at most 8 * 3 = 24 curves, so a higher count proves that
  // curves of damaged profiles were checked as well.
  EXPECT_GT(curves_read, 24);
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
      // The matrix is stored by rows X, Y, Z with one column per colorant, so green's Y is
      // matrix[3 + 1]. The tolerance is finer than the format's step of 1 / 65536, so both readers
      // must have taken the same stored number.
      EXPECT_NEAR(matrix[0 + c], xyz->X, 1e-6);
      EXPECT_NEAR(matrix[3 + c], xyz->Y, 1e-6);
      EXPECT_NEAR(matrix[6 + c], xyz->Z, 1e-6);
    }
    cmsCloseProfile(oracle);
  }
}

}  // namespace
