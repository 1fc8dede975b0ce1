/*
 * Checks an ICC colour module against Little CMS called directly, against the transicc program and
 * against fixed expected values. Profiles come from the kqtest builders as byte buffers, and the
 * transform made from them is run on single colours as floats or on rows of bytes. The Transform
 * struct frees a transform when its scope ends. Other tests pass in unusable or damaged profiles,
 * where a null transform has to go through translation and destruction without effect.
 */
#include "codec/icc_module.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "tests/codec/codec_test_util.h"
#include "tests/codec/icc_test_profiles.h"
#include "tests/support/largest_request_watcher.h"
#include "tests/support/mutation.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using kqtest::Bytes;

uint32_t SizeOf(const Bytes& bytes) { return uint32_t(bytes.size()); }

// Owns a transform made by the module.
struct Transform {
  // A reference, so the module must outlive this object. The tests declare the module first, and
  // reverse destruction then frees the transform before the module goes.
  IccModule& module;
  IccTransform* transform;
  // Runs even when an ASSERT leaves the test early, and after a failed creation too, because
  // DestroyTransform accepts null.
  ~Transform() { module.DestroyTransform(transform); }
};

// The bytes Little CMS itself gives for one pixel of bytes, through its own
// default context, with the source format the module uses (no colour space).
Bytes DirectTransform(const Bytes& src_profile, const Bytes* dst_profile,
                      cmsUInt32Number dst_format, const Bytes& pixel) {
  // The colour space bits stay zero, which makes Little CMS skip its check of the format against
  // the profile. The pixel's length is the channel count: 4 bytes give four one-byte channels.
  const cmsUInt32Number src_format = CHANNELS_SH(pixel.size()) | BYTES_SH(1);
  cmsHPROFILE src = cmsOpenProfileFromMem(src_profile.data(), SizeOf(src_profile));
  cmsHPROFILE dst = dst_profile ? cmsOpenProfileFromMem(dst_profile->data(), SizeOf(*dst_profile))
                                : cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform = cmsCreateTransform(src, src_format, dst, dst_format, 0, 0);
  Bytes out(T_CHANNELS(dst_format));
  cmsDoTransform(transform, pixel.data(), out.data(), 1);
  cmsDeleteTransform(transform);
  cmsCloseProfile(src);
  cmsCloseProfile(dst);
  return out;
}

Bytes FloatsToBytes(const float* values, int count) {
  Bytes bytes;
  // Rounds rather than truncates, since a byte divided by 255 and multiplied again may land a
  // little below itself: 50.99999 still gives 51.
  for (int i = 0; i < count; ++i) bytes.push_back(uint8_t(std::lround(values[i] * 255.0f)));
  return bytes;
}

// The profile with one byte changed.
Bytes WithByte(Bytes profile, size_t offset, uint8_t value) {
  profile.at(offset) = value;
  return profile;
}

TEST(IccModule, ProfileColorSpaces) {
  const Bytes srgb = kqtest::SrgbProfile();
  Bytes header_cut(srgb.begin(), srgb.begin() + 100);
  // The header is whole here, but the profile size it records is 10 bytes more than the data
  // supplied.
  Bytes tags_cut(srgb.begin(), srgb.end() - 10);
  // In the header the class fills bytes 12-15, the colour space 16-19 and the connection space
  // 20-23. The altered bytes are the first of the first two codes and the last of the third.
  struct Case {
    const char* name;
    Bytes profile;
    int expected;
  } cases[] = {
      {"sRGB", srgb, kIccSpaceRgb},
      {"grey, gamma 2.2", kqtest::GrayProfile(), kIccSpaceGray},
      {"Lab v2", kqtest::LabProfile(2), kIccSpaceLab},
      {"Lab v4", kqtest::LabProfile(4), kIccSpaceLab},
      {"XYZ", kqtest::XyzProfile(), kIccSpaceXyz},
      {"CMYK", kqtest::CmykProfile(), kIccSpaceCmyk},
      {"garbage", kqtest::RandomBytes(600, 7), kIccSpaceUnknown},
      {"cut in the header", header_cut, kIccSpaceUnknown},
      {"cut in the tags", tags_cut, kIccSpaceUnknown},
      // Class, colour space and connection space are four-character codes.
      {"class not a code", WithByte(srgb, 12, 0xFF), kIccSpaceUnknown},
      {"colour space not a code", WithByte(srgb, 16, 0xFF), kIccSpaceUnknown},
      {"connection space not a code", WithByte(srgb, 23, 0x80), kIccSpaceUnknown},
      {"empty", Bytes(), kIccSpaceUnknown},
  };
  IccModule module;
  for (const Case& c : cases) {
    EXPECT_EQ(module.GetProfileColorSpace(c.profile.data(), SizeOf(c.profile)), c.expected)
        << c.name;
  }
  // A length without data has to be refused before anything is read.
  EXPECT_EQ(module.GetProfileColorSpace(nullptr, 500), kIccSpaceUnknown);
}

TEST(IccModule, TranslateColorMatchesLittleCms) {
  IccModule module;
  struct Source {
    const char* name;
    Bytes profile;
    cmsUInt32Number format;
  } sources[] = {
      {"sRGB", kqtest::SrgbProfile(), TYPE_RGB_8},
      {"grey", kqtest::GrayProfile(), TYPE_GRAY_8},
      {"CMYK", kqtest::CmykProfile(), TYPE_CMYK_8},
  };
  for (const Source& source : sources) {
    SCOPED_TRACE(source.name);
    const int channels = T_CHANNELS(source.format);
    Transform t{module, module.CreateTransformSrgb(source.profile.data(), SizeOf(source.profile),
                                                   channels, 0)};
    ASSERT_NE(t.transform, nullptr);
    const Bytes pixels = kqtest::RandomBytes(channels * 40, 3);
    for (size_t at = 0; at < pixels.size(); at += channels) {
      const Bytes pixel(pixels.begin() + at, pixels.begin() + at + channels);
      // Four slots suffice for the widest source, CMYK. Byte 200 goes in as 200.5 / 255, so
      // scaling by 255 gives about 200.5 and truncates to 200; 200 / 255 could come back just
      // under 200 and turn into 199.
      float in[4];
      // Exact byte values survive the float × 255 truncation.
      for (int i = 0; i < channels; ++i) in[i] = (pixel[i] + 0.5f) / 255.0f;
      float out[3];
      module.TranslateColor(t.transform, in, out);
      EXPECT_EQ(FloatsToBytes(out, 3), DirectTransform(source.profile, nullptr, TYPE_RGB_8, pixel));
    }
  }
}

TEST(IccModule, FloatsTruncateToBytesAndComeBackInRgbOrder) {
  IccModule module;
  const Bytes srgb = kqtest::SrgbProfile();
  Transform t{module, module.CreateTransformSrgb(srgb.data(), SizeOf(srgb), 3, 0)};
  ASSERT_NE(t.transform, nullptr);
  // 0.9999 × 255 is 254.97, which truncates to 254 where rounding would give 255. The negative
  // value clamps to 0.
  const float in[] = {1.0f, 0.9999f, -0.5f};
  float out[3];
  module.TranslateColor(t.transform, in, out);
  EXPECT_EQ(FloatsToBytes(out, 3), DirectTransform(srgb, nullptr, TYPE_RGB_8, Bytes{255, 254, 0}));
  // 7.0 clamps to 255, NaN becomes 0 and 0.2 × 255 gives 51. NaN needs its own care, since ordered
  // comparisons with it are false and converting it to an integer is undefined.
  const float beyond[] = {7.0f, std::numeric_limits<float>::quiet_NaN(), 0.2f};
  module.TranslateColor(t.transform, beyond, out);
  EXPECT_EQ(FloatsToBytes(out, 3), DirectTransform(srgb, nullptr, TYPE_RGB_8, Bytes{255, 0, 51}));

  // The row interface keeps Little CMS's B, G, R output.
  const uint8_t red[] = {255, 0, 0};
  uint8_t bgr[3];
  module.TranslateScanline(t.transform, bgr, red, 1);
  EXPECT_EQ(Bytes(bgr, bgr + 3), (Bytes{0, 0, 255}));
}

// Lab values arrive in their own units, L from 0 to 100 with a and b around 0. Clamped like the
// RGB floats, an L of 50 would count as full scale.
TEST(IccModule, LabSourcesTakeDoubles) {
  IccModule module;
  for (int version : {2, 4}) {
    SCOPED_TRACE("Lab v" + std::to_string(version));
    const Bytes lab = kqtest::LabProfile(version);
    Transform t{module, module.CreateTransformSrgb(lab.data(), SizeOf(lab), 3, 0)};
    ASSERT_NE(t.transform, nullptr);
    // L 50 without colour is a relative luminance of about 0.184, which the sRGB curve turns into
    // about 0.466, or byte 119.
    const float grey[] = {50.0f, 0.0f, 0.0f};
    float out[3];
    module.TranslateColor(t.transform, grey, out);
    for (float channel : out) EXPECT_NEAR(channel * 255.0f, 119.0f, 1.0f);
    const float white[] = {100.0f, 0.0f, 0.0f};
    module.TranslateColor(t.transform, white, out);
    for (float channel : out) EXPECT_EQ(channel, 1.0f);
  }
}

TEST(IccModule, TransformsToGivenProfiles) {
  IccModule module;
  const Bytes srgb = kqtest::SrgbProfile();
  struct Destination {
    const char* name;
    Bytes profile;
    cmsUInt32Number direct_format;
  } destinations[] = {
      {"grey", kqtest::GrayProfile(), TYPE_GRAY_8},
      {"RGB", kqtest::SrgbProfile(), TYPE_RGB_8},
      {"CMYK", kqtest::CmykProfile(), TYPE_CMYK_8},
  };
  const Bytes pixel = {200, 40, 90};
  for (const Destination& d : destinations) {
    SCOPED_TRACE(d.name);
    Transform t{module, module.CreateTransform(srgb.data(), SizeOf(srgb), 3, d.profile.data(),
                                               SizeOf(d.profile), 0)};
    ASSERT_NE(t.transform, nullptr);
    const int outputs = T_CHANNELS(d.direct_format);
    EXPECT_EQ(t.transform->dst_components, outputs);
    const float in[] = {200.5f / 255, 40.5f / 255, 90.5f / 255};
    // Five slots: at most four components, for CMYK, and one more to catch an overrun. Converted
    // components lie in 0-1, so a remaining -1 means the slot was not written.
    float out[5] = {-1, -1, -1, -1, -1};
    module.TranslateColor(t.transform, in, out);
    EXPECT_EQ(FloatsToBytes(out, outputs),
              DirectTransform(srgb, &d.profile, d.direct_format, pixel));
    EXPECT_EQ(out[outputs], -1) << "wrote beyond the destination's components";
  }
}

TEST(IccModule, RefusesWhatDoesNotOpenOrFit) {
  IccModule module;
  const Bytes srgb = kqtest::SrgbProfile();
  const Bytes cmyk = kqtest::CmykProfile();
  const Bytes lab = kqtest::LabProfile(4);
  const Bytes garbage = kqtest::RandomBytes(400, 9);
  // Little CMS packs the channel count in four bits, so 20 would read back as 4, CMYK's true
  // count; it must be tested before it is packed. Lab, accepted as a source with 3 components, is
  // refused as a destination.
  struct Case {
    const char* name;
    const Bytes* src;
    int n_comps;
    const Bytes* dst;  // null: to sRGB
  } cases[] = {
      {"RGB with 4 components", &srgb, 4, nullptr}, {"CMYK with 3", &cmyk, 3, nullptr},
      {"CMYK with 0", &cmyk, 0, nullptr},           {"CMYK with 20", &cmyk, 20, nullptr},
      {"CMYK with -4", &cmyk, -4, nullptr},         {"Lab with 4", &lab, 4, nullptr},
      {"garbage source", &garbage, 3, nullptr},     {"garbage destination", &srgb, 3, &garbage},
      {"Lab destination", &srgb, 3, &lab},
  };
  for (const Case& c : cases) {
    IccTransform* transform =
        c.dst ? module.CreateTransform(c.src->data(), SizeOf(*c.src), c.n_comps, c.dst->data(),
                                       SizeOf(*c.dst), 0)
              : module.CreateTransformSrgb(c.src->data(), SizeOf(*c.src), c.n_comps, 0);
    EXPECT_EQ(transform, nullptr) << c.name;
    module.DestroyTransform(transform);
  }
  // A null destination is an error here, not a request for sRGB, which has its own call.
  EXPECT_EQ(module.CreateTransform(srgb.data(), SizeOf(srgb), 3, nullptr, 0, 0), nullptr);

  // A null transform converts nothing.
  const float in[3] = {0.5f, 0.5f, 0.5f};
  float out[3] = {-1, -1, -1};
  module.TranslateColor(nullptr, in, out);
  uint8_t row[3] = {7, 7, 7};
  module.TranslateScanline(nullptr, row, row, 1);
  EXPECT_EQ(out[0], -1);
  EXPECT_EQ(row[0], 7);
  module.DestroyTransform(nullptr);
}

// transicc reads CMYK in percent and writes R, G, B as unrounded values,
// clipped to 0-255 with -s.
TEST(IccModule, CmykRowsAgreeWithTransicc) {
  const std::string transicc = kqtest::FindOnPath("transicc");
  ASSERT_FALSE(transicc.empty()) << "transicc (liblcms2-utils) is missing";
  kqtest::TempDir dir;
  const Bytes cmyk = kqtest::CmykProfile();
  // The temporary stream closes at the end of this statement, so the file is complete before
  // transicc opens it.
  std::ofstream(dir.Join("cmyk.icc"), std::ios::binary)
      .write(reinterpret_cast<const char*>(cmyk.data()), cmyk.size());

  // Paper, each ink alone, a mix and all inks.
  const uint8_t ink_pixels[][4] = {{0, 0, 0, 0},        {255, 0, 0, 0}, {0, 255, 0, 0},
                                   {0, 0, 255, 0},      {0, 0, 0, 255}, {51, 102, 153, 204},
                                   {255, 255, 255, 255}};
  const Bytes inks(&ink_pixels[0][0], &ink_pixels[0][0] + sizeof ink_pixels);
  const int pixels = int(std::size(ink_pixels));
  std::string input;
  // Ink bytes become percentages, one per line: 51 gives 20 and 204 gives 80.
  for (uint8_t ink : inks) input += std::to_string(ink * 100.0 / 255) + "\n";
  // -t0 picks the perceptual intent, and -n keeps the output terse, so that the numbers can be
  // read straight from the stream.
  const kqtest::ProcessResult result = kqtest::RunProgram(
      transicc, {"-i", dir.Join("cmyk.icc"), "-o", "*sRGB", "-t0", "-s", "-n"}, {{}, input});
  ASSERT_TRUE(result.ExitedWith(0)) << result.err;

  IccModule module;
  Transform t{module, module.CreateTransformSrgb(cmyk.data(), SizeOf(cmyk), 4, 0)};
  ASSERT_NE(t.transform, nullptr);
  Bytes bgr(pixels * 3);
  module.TranslateScanline(t.transform, bgr.data(), inks.data(), pixels);
  std::istringstream theirs(result.out);
  for (int p = 0; p < pixels; ++p) {
    // transicc prints R first and the module stores B first, so the index runs down: pixel 1 is
    // compared at bytes 5, 4 and 3.
    for (int channel = 2; channel >= 0; --channel) {
      double value = -1;
      theirs >> value;
      EXPECT_NEAR(bgr[p * 3 + channel], value, 1.0) << "pixel " << p;
    }
  }
}

TEST(IccModule, LittleCmsAllocatesThroughTheMemoryManager) {
  IccModule module;
  const Bytes cmyk = kqtest::CmykProfile();
  // The library's context lives on; make it before counting.
  ASSERT_EQ(module.GetProfileColorSpace(cmyk.data(), SizeOf(cmyk)), kIccSpaceCmyk);
  {
    kqtest::InstalledTestAllocator allocator;
    IccTransform* transform = module.CreateTransformSrgb(cmyk.data(), SizeOf(cmyk), 4, 0);
    ASSERT_NE(transform, nullptr);
    // More requests than the transform object itself would need, which shows that the library's
    // own allocations pass through too.
    EXPECT_GT(allocator.requests, 10);
    module.DestroyTransform(transform);
    // Checked while the allocator is still installed, right after the call that has to give the
    // blocks back.
    EXPECT_EQ(allocator.live_blocks, 0);
  }
}

TEST(IccModule, DamagedProfilesFailCleanly) {
  IccModule module;
  kqtest::LargestRequestWatcher watcher;
  uint64_t seed = 77;
  for (const Bytes& profile :
       {kqtest::CmykProfile(), kqtest::SrgbProfile(), kqtest::GrayProfile()}) {
    const std::string original(profile.begin(), profile.end());
    for (const kqtest::Mutant& mutant : kqtest::MakeMutants(original, ++seed, 300)) {
      const Bytes bytes(mutant.bytes.begin(), mutant.bytes.end());
      const int space = module.GetProfileColorSpace(bytes.data(), SizeOf(bytes));
      // The channel count follows the space the damaged profile still reports, so a mutant that
      // opens can get past the count check and into the conversion. Other spaces, unknown
      // included, are tried with 3.
      const int channels = space == kIccSpaceCmyk ? 4 : space == kIccSpaceGray ? 1 : 3;
      IccTransform* transform =
          module.CreateTransformSrgb(bytes.data(), SizeOf(bytes), channels, 0);
      const float in[4] = {0.2f, 0.4f, 0.6f, 0.8f};
      float out[3];
      module.TranslateColor(transform, in, out);
      module.DestroyTransform(transform);
      // The watcher is not reset between mutants, so after one huge request the later ones fail as
      // well; the first failure names the cause.
      EXPECT_LE(watcher.largest(), kqtest::LargestRequestWatcher::kHugeRequest)
          << mutant.description;
    }
  }
}

}  // namespace
