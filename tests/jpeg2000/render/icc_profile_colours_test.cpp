// jpx-decode on JP2 files whose colours an embedded ICC profile gives, under
// colour method 2 (restricted) and 3 (any ICC): a matrix profile whose
// colorants are permuted, of version 2 with curve tables or of version 4
// with parametric curves, must be applied under both, and a method-3 profile
// of a kind that is not converted leaves the samples as they are, with one
// warning.
#include <gtest/gtest.h>

#include "tests/jpeg2000/jp2/jp2_test_support.h"
#include "tests/jpeg2000/opj_oracle.h"
#include "tests/jpeg2000/render/jpx_fixtures.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/jp2_box_builder.h"
#include "tests/support/process_runner.h"

namespace kqtest {
namespace {

// A display profile of gamma 2.2 whose red colorant is the sRGB green, its
// green the sRGB blue and its blue the sRGB red, of device class `class_`.
std::string PermutedProfile(cmsProfileClassSignature class_) {
  const cmsCIExyY d65 = {0.3127, 0.3290, 1};
  const cmsCIExyYTRIPLE permuted = {{0.30, 0.60, 1}, {0.15, 0.06, 1}, {0.64, 0.33, 1}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &permuted, curves);
  cmsFreeToneCurve(gamma);
  cmsSetDeviceClass(profile, class_);
  return SavedProfile(profile, 2.1);
}

// The sRGB profile that python3-pil's ImageCms writes (version 4, with
// parametric tone curves), its colorant tag entries permuted as above: red
// points at the green colorant, green at the blue, blue at the red.
std::string ImageCmsPermutedProfile(const TempDir& dir) {
  const std::string path = dir.Join("imagecms.icc");
  const ProcessResult made = RunProgram(
      "/usr/bin/python3",
      {"-c",
       "import sys\nfrom PIL import ImageCms\n"
       "open(sys.argv[1], 'wb').write(ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB'))"
       ".tobytes())",
       path});
  EXPECT_TRUE(made.ExitedWith(0)) << made.err;
  std::string profile = ReadFileBytes(path);
  EXPECT_TRUE(profile.size() > 8 && profile[8] == 4) << "ImageCms wrote no version-4 profile";
  const size_t entries[3] = {IccTagEntry(profile, "rXYZ"), IccTagEntry(profile, "gXYZ"),
                             IccTagEntry(profile, "bXYZ")};
  EXPECT_TRUE(entries[0] && entries[1] && entries[2]) << "ImageCms wrote no colorants";
  if (!entries[0] || !entries[1] || !entries[2]) return profile;
  const std::string red = profile.substr(entries[0] + 4, 8);
  profile.replace(entries[0] + 4, 8, profile.substr(entries[1] + 4, 8));
  profile.replace(entries[1] + 4, 8, profile.substr(entries[2] + 4, 8));
  profile.replace(entries[2] + 4, 8, red);
  return profile;
}

// A JP2 file of `codestream` described by `colour_box`; the method-3 files
// name the JPX brand beside JP2, as their writers do.
std::string Jp2Of(const std::string& codestream, const std::string& colour_box, bool jpx) {
  const std::vector<std::string> brands =
      jpx ? std::vector<std::string>{"jp2 ", "jpx "} : std::vector<std::string>{"jp2 "};
  return Jp2SignatureBox() + Jp2FileTypeBox("jp2 ", brands) + Jp2HeaderBox(IhdrBox() + colour_box) +
         Jp2CodestreamBox(codestream);
}

struct ToolRun {
  ProcessResult run;
  Pnm image;
};

ToolRun DecodeWithTool(const TempDir& dir, const std::string& file) {
  WriteFileBytes(dir.Join("in.jp2"), file);
  ToolRun result;
  result.run = RunProgram(BuiltProgram("jpx-decode"), {dir.Join("in.jp2"), dir.Join("out.ppm")});
  if (result.run.ExitedWith(0)) result.image = ReadPnm(dir.Join("out.ppm"));
  return result;
}

size_t CountOf(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The independent tool, a JP2 reader, ignores colour boxes of method 3; the
// same profile under method 2 is its reference for both methods.
TEST(JpxIccProfiles, PermutedColorantsAreAppliedUnderBothMethods) {
  TempDir dir;
  const std::string codestream = CompressTo(dir, WriteColourPpm(dir), "colour.j2k", {});
  const auto reference_of = [&](const std::string& profile) {
    WriteFileBytes(dir.Join("method2.jp2"), Jp2Of(codestream, ColrProfileBox(2, profile), false));
    return ReferencePnm(dir, dir.Join("method2.jp2"), {"-threads", "1"});
  };
  const std::string display = PermutedProfile(cmsSigDisplayClass);
  const std::string version4 = ImageCmsPermutedProfile(dir);
  const Pnm reference = reference_of(display);
  const Pnm version4_reference = reference_of(version4);
  // The profiles matter: the samples shown as sRGB are far from them.
  const ToolRun unconverted = DecodeWithTool(dir, Jp2Of(codestream, ColrEnumeratedBox(16), false));
  ASSERT_TRUE(unconverted.run.ExitedWith(0)) << unconverted.run.err;
  EXPECT_LT(Psnr(unconverted.image, reference), 20);
  EXPECT_LT(Psnr(unconverted.image, version4_reference), 20);

  struct Case {
    const char* name;
    int method;
    std::string profile;
    const Pnm& reference;
  };
  const Case cases[] = {
      {"display profile, method 2", 2, display, reference},
      {"display profile, method 3", 3, display, reference},
      {"input profile, method 3", 3, PermutedProfile(cmsSigInputClass), reference},
      {"ImageCms version-4 profile, method 2", 2, version4, version4_reference},
      {"ImageCms version-4 profile, method 3", 3, version4, version4_reference},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const ToolRun ours = DecodeWithTool(
        dir, Jp2Of(codestream, ColrProfileBox(test.method, test.profile), test.method == 3));
    ASSERT_TRUE(ours.run.ExitedWith(0)) << ours.run.err;
    EXPECT_EQ(ours.run.err, "");
    EXPECT_GE(Psnr(ours.image, test.reference), 30);
  }
}

TEST(JpxIccProfiles, AnyProfileNotConvertedKeepsItsSamplesWithAWarning) {
  TempDir dir;
  const std::string codestream = CompressTo(dir, WriteColourPpm(dir), "colour.j2k", {});
  const ToolRun samples = DecodeWithTool(dir, Jp2Of(codestream, ColrEnumeratedBox(16), false));
  ASSERT_TRUE(samples.run.ExitedWith(0)) << samples.run.err;

  // An input profile may lack tags, and is then not converted; a display
  // profile without its curves is ignored.
  IccProfileFields no_blue = SrgbMatrixProfileFields("scnr");
  no_blue.tags.pop_back();
  IccProfileFields lab_pcs = SrgbMatrixProfileFields("mntr");
  lab_pcs.pcs = "Lab ";
  IccProfileFields lut_only;
  lut_only.tags = {{"A2B0", std::string(32, '\0')}};
  struct Case {
    const char* name;
    std::string profile;
    const char* warning;
  };
  const Case cases[] = {
      {"output class", PermutedProfile(cmsSigOutputClass), "not converted"},
      {"colour space class", PermutedProfile(cmsSigColorSpaceClass), "not converted"},
      {"abstract Lab profile", SavedProfile(cmsCreateLab4Profile(nullptr), 2.1), "not converted"},
      {"Lab connection space", IccProfile(lab_pcs), "not converted"},
      {"input class without a colorant", IccProfile(no_blue), "not converted"},
      {"display class without curves", IccProfile(lut_only), "ignored"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const ToolRun ours =
        DecodeWithTool(dir, Jp2Of(codestream, ColrProfileBox(3, test.profile), true));
    ASSERT_TRUE(ours.run.ExitedWith(0)) << ours.run.err;
    EXPECT_EQ(ours.image.samples, samples.image.samples);
    EXPECT_EQ(CountOf(ours.run.err, "Warning"), 1u) << ours.run.err;
    EXPECT_NE(ours.run.err.find(test.warning), std::string::npos) << ours.run.err;
  }
}

}  // namespace
}  // namespace kqtest
