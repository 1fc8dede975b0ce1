#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/core/pdf_document.h"
#include "pdf/page/color_space.h"
#include "pdf/page/doc_resource_cache.h"
#include "pdf/page/icc_profile.h"
#include "tests/codec/icc_test_profiles.h"
#include "tests/pdf/page/function_test_support.h"
#include "tests/pdf/page/page_test_support.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace {

using kqtest::Bytes;

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class IccSpaces {
 public:
  IccSpaces() : cache_(DocResourceCache::Of(&document_)) {}
  PdfColorSpace* Load(const std::string& profile, int n, const std::string& extra = "") {
    objects_.push_back(pdftest::Parse("[/ICCBased " +
                                      pagetest::StreamText("/N " + std::to_string(n) + extra,
                                                           profile) +
                                      "]"));
    return cache_->GetColorSpace(objects_.back().get(), nullptr);
  }

 private:
  PdfDocument document_;
  DocResourceCache* cache_;
  std::vector<pdftest::ObjectPtr> objects_;
};

// A blob of the standard profile's size that describes itself as sRGB.
std::string SrgbLookalike(size_t size) {
  std::string blob(size, '\0');
  const std::string description = "sRGB IEC61966-2.1";
  if (size >= 400 + description.size()) blob.replace(400, description.size(), description);
  return blob;
}

TEST(ColorSpace, IccRecognisesTheStandardSrgbProfileBySize) {
  pagetest::PageModules modules;
  const std::string exact = SrgbLookalike(3144);
  const std::string short_one = SrgbLookalike(3143);
  EXPECT_TRUE(IsStandardSrgbProfile(reinterpret_cast<const uint8_t*>(exact.data()), 3144));
  EXPECT_FALSE(IsStandardSrgbProfile(reinterpret_cast<const uint8_t*>(short_one.data()), 3143));
  IccSpaces spaces;
  const float components[3] = {0.2f, 1.5f, 0.7f};
  float r = 0, g = 0, b = 0;
  // Copied as they are: no clamping, no transform.
  ASSERT_TRUE(spaces.Load(exact, 3)->GetRGB(components, r, g, b));
  EXPECT_EQ(g, 1.5f);
  // Not a profile: the stock RGB alternate clamps.
  ASSERT_TRUE(spaces.Load(short_one, 3)->GetRGB(components, r, g, b));
  EXPECT_EQ(g, 1.0f);
  // The sRGB profile under a one-component space is no copy of three values.
  const float grey = 0.25f;
  ASSERT_TRUE(spaces.Load(exact, 1)->GetRGB(&grey, r, g, b));
  EXPECT_EQ(b, 0.25f);
}

// transicc's sRGB values (0-255) of one colour.
bool TransiccRgb(const Bytes& profile, const std::string& values, float rgb[3]) {
  kqtest::TempDir dir;
  const std::string path = dir.Join("in.icc");
  std::ofstream(path, std::ios::binary) << AsText(profile);
  kqtest::ProcessOptions options;
  options.input = values + "\n";
  const kqtest::ProcessResult result =
      kqtest::RunProgram(kqtest::FindOnPath("transicc"),
                         {"-i" + path, "-o*sRGB", "-t0", "-n"}, options);
  std::istringstream numbers(result.out);
  return static_cast<bool>(numbers >> rgb[0] >> rgb[1] >> rgb[2]);
}

TEST(ColorSpace, IccProfilesAgreeWithTransicc) {
  pagetest::PageModules modules;
  if (kqtest::FindOnPath("transicc").empty()) GTEST_SKIP() << "transicc is not installed";
  struct Case {
    const char* name;
    Bytes profile;
    int n;
    std::vector<float> components;  // as the space takes them
    std::string transicc_input;     // as transicc takes them
  };
  const Case cases[] = {
      {"sRGB", kqtest::SrgbProfile(), 3, {0.2f, 0.4f, 0.6f}, "51 102 153"},
      {"grey 2.2", kqtest::GrayProfile(), 1, {128 / 255.0f}, "128"},
      {"Lab", kqtest::LabProfile(4), 3, {50, 20, -30}, "50 20 -30"},
  };
  IccSpaces spaces;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string extra = c.n == 3 && std::string(c.name) == "Lab"
                                  ? " /Range [0 100 -128 127 -128 127]"
                                  : "";
    PdfColorSpace* space = spaces.Load(AsText(c.profile), c.n, extra);
    ASSERT_NE(space, nullptr);
    float ours[3] = {};
    ASSERT_TRUE(space->GetRGB(c.components.data(), ours[0], ours[1], ours[2]));
    float theirs[3] = {};
    ASSERT_TRUE(TransiccRgb(c.profile, c.transicc_input, theirs));
    // Our transform delivers bytes: half a step of rounding, one of slack.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(ours[i] * 255, theirs[i], 1.5) << i;
  }
}

// An image of at least half as many pixels as the cache has colours goes
// through the cache; on colours the cache holds exactly it equals the
// direct translation.
TEST(ColorSpace, IccImageCacheEqualsTheDirectPath) {
  pagetest::PageModules modules;
  IccSpaces spaces;
  struct Case {
    Bytes profile;
    int n;
    int threshold;  // 52^n / 2
  };
  const Case cases[] = {{kqtest::GrayProfile(), 1, 26}, {kqtest::SrgbProfile(), 3, 70304}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    PdfColorSpace* space = spaces.Load(AsText(c.profile), c.n);
    ASSERT_NE(space, nullptr);
    const int pixels = 52 * 4;
    std::vector<uint8_t> in(pixels * c.n);
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>((i * 7 % 52) * 5);
    std::vector<uint8_t> direct(3 * pixels), cached(3 * pixels);
    space->TranslateImageLine(direct.data(), in.data(), pixels, pixels, 1);
    space->TranslateImageLine(cached.data(), in.data(), pixels, c.threshold, 1);
    EXPECT_EQ(cached, direct);
  }
}

}  // namespace
