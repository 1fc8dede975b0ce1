// Swatches: a page fills one square per colour space, pdftoppm renders it,
// and our colour of each square must match the rendered centre pixel.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/core/pdf_array.h"
#include "pdf/core/pdf_dictionary.h"
#include "pdf/core/pdf_document.h"
#include "pdf/core/pdf_object_table.h"
#include "pdf/page/color_space.h"
#include "pdf/page/doc_resource_cache.h"
#include "tests/codec/icc_test_profiles.h"
#include "tests/pdf/page/page_test_support.h"
#include "tests/support/process_runner.h"
#include "tests/support/temp_dir.h"

namespace {

// Must equal the MediaBox written in the test: one point becomes one pixel, and the flip of y uses
// this value.
constexpr int kPageSize = 300;
constexpr int kSwatch = 20;
// A cell is a 20-point square and a gap of 8. Ten cells end at 4 + 9 × 28 + 20 = 276, so a row
// fits the 300 points of the page.
constexpr int kPitch = 28;
constexpr int kPerRow = 10;

struct Swatch {
  std::string name;
  std::string space;  // the array's text; streams it names are objects below
  std::vector<float> components;
  // Allowed difference per channel in byte levels. A swatch that needs more than the default says
  // why in its reason, which is shown when a comparison fails.
  int tolerance = 2;
  const char* reason = nullptr;
};

// Tint t gives c0 + t × (c1 - c0) per output.
const float kC0[3] = {1, 1, 1};
const float kC1[3] = {0.2f, 0.5f, 0.8f};

std::string Numbers(const float* values, int count) {
  std::ostringstream text;
  for (int i = 0; i < count; ++i) text << (i ? " " : "") << values[i];
  return text.str();
}

std::string RangeText(int outputs) {
  std::string range;
  for (int i = 0; i < outputs; ++i) range += "0 1 ";
  return "[" + range + "]";
}

// N 1 makes the curve a straight line. This type is a plain dictionary, so it can stand inside the
// space's array, where types 0 and 4 need a stream object.
std::string Exponential(int outputs) {
  return "<< /FunctionType 2 /Domain [0 1] /C0 [" + Numbers(kC0, outputs) + "] /C1 [" +
         Numbers(kC1, outputs) + "] /N 1 >>";
}

// The stream functions (types 0 and 4) become objects of the builder.
class SwatchFile {
 public:
  explicit SwatchFile(kqtest::PdfFileBuilder& builder) : builder_(builder) {}

  // Sampled: only the first input counts; two grid points, c0 and c1.
  std::string Sampled(int inputs, int outputs) {
    std::string samples;
    // The first input varies fastest in the sample data, so with two inputs the points run c0 c1
    // c0 c1: an odd point is the first input at 1, and the second input makes no difference.
    const int points = inputs == 1 ? 2 : 4;
    for (int point = 0; point < points; ++point) {
      const float* values = point % 2 == 0 ? kC0 : kC1;
      // Rounds to a byte: 0.5 × 255 + 0.5 = 128. The step through uint8_t matters where char is
      // signed: a float such as 204.5 does not fit there, and a direct cast would be undefined.
      for (int j = 0; j < outputs; ++j) samples += static_cast<char>(static_cast<uint8_t>(values[j] * 255 + 0.5f));
    }
    return Stream("/FunctionType 0 /Domain [" + std::string(inputs == 1 ? "0 1" : "0 1 0 1") +
                      "] /Range " + RangeText(outputs) + " /Size [" +
                      (inputs == 1 ? "2" : "2 2") + "] /BitsPerSample 8",
                  samples);
  }

  // Calculator: the first input is the tint; a second is popped.
  std::string Calculator(int inputs, int outputs) {
    std::ostringstream program;
    // The second input lies on top of the stack, so one pop leaves the tint.
    program << "{ " << (inputs == 2 ? "pop " : "");
    // Keeps the tint on top between outputs: dup copies it, mul and add turn the copy into an
    // output, and exch brings the tint up again. The last output uses up the tint itself, so just
    // the outputs remain, the first one deepest.
    for (int j = 0; j < outputs; ++j) {
      if (j + 1 < outputs) program << "dup ";
      program << kC1[j] - kC0[j] << " mul " << kC0[j] << " add ";
      if (j + 1 < outputs) program << "exch ";
    }
    program << "}";
    return Stream("/FunctionType 4 /Domain [" + std::string(inputs == 1 ? "0 1" : "0 1 0 1") +
                      "] /Range " + RangeText(outputs),
                  program.str());
  }

  std::string Stream(const std::string& dict, const std::string& data) {
    // Adds the object at once and returns a reference to it as text, so the functions have to be
    // made before the builder's section is ended.
    const uint32_t objnum = next_object_++;
    builder_.AddStream(objnum, dict, data, false);
    return std::to_string(objnum) + " 0 R";
  }

 private:
  kqtest::PdfFileBuilder& builder_;
  // Numbers below 10 stay free for the page tree, the page (3) and its content (4).
  uint32_t next_object_ = 10;
};

std::vector<Swatch> MakeSwatches(SwatchFile& file) {
  std::vector<Swatch> swatches = {
      {"CalGray", "[/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>]", {0.5f}, 14,
       "ours passes grey through; the renderer applies Gamma 2.2 (close to the sRGB curve) and "
       "adapts from WhitePoint, which tints its grey by up to 13 levels"},
      {"CalRGB", "[/CalRGB << /WhitePoint [0.9505 1 1.089] /Gamma [2.2 2.2 2.2] /Matrix "
                 "[0.4124 0.2126 0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 0.9505] >>]",
       {0.3f, 0.6f, 0.8f}, 6,
       "the renderer takes CalRGB as plain RGB; ours goes through gamma 2.2 and the sRGB "
       "curve, which differ by a few levels"},
      {"Lab", "[/Lab << /WhitePoint [0.9505 1 1.089] /Range [-128 127 -128 127] >>]",
       {60, 20, -30}, 12,
       "our Lab formula has its own white built in and ignores WhitePoint; the renderer "
       "adapts from the given white"},
      {"ICCBased", "[/ICCBased " +
                       file.Stream("/N 3", [] {
                         // Copied by iterators, so that zero bytes in the profile are kept.
                         const kqtest::Bytes profile = kqtest::SrgbProfile();
                         return std::string(profile.begin(), profile.end());
                       }()) +
                       "]",
       {0.2f, 0.5f, 0.7f}},
      {"Indexed", "[/Indexed /DeviceRGB 2 <FF0000 336699 00FF00>]", {1}},
  };
  const char* const kTypes[] = {"sampled", "exponential", "stitching", "calculator"};
  for (const char* family : {"Separation", "DeviceN"}) {
    for (const char* alternate : {"DeviceRGB", "DeviceGray"}) {
      const int outputs = std::string(alternate) == "DeviceRGB" ? 3 : 1;
      for (int type = 0; type < 4; ++type) {
        // Functions of types 2 and 3 take a single input by definition, so only the sampled and
        // calculator ones can serve two colorants.
        const bool two_inputs = std::string(family) == "DeviceN" && (type == 0 || type == 3);
        const int inputs = two_inputs ? 2 : 1;
        std::string function;
        switch (type) {
          case 0:
            function = file.Sampled(inputs, outputs);
            break;
          case 1:
            function = Exponential(outputs);
            break;
          case 2:
            // Both parts encode onto their own range, 0 to 0.5 and 0.5 to 1, so the stitched
            // function equals a single exponential: 0.6 enters the second part as 0.6.
            function = "<< /FunctionType 3 /Domain [0 1] /Bounds [0.5] /Encode [0 0.5 0.5 1] "
                       "/Functions [" + Exponential(outputs) + " " + Exponential(outputs) + "] >>";
            break;
          default:
            function = file.Calculator(inputs, outputs);
            break;
        }
        const std::string names =
            std::string(family) == "Separation" ? "/Spot" : (two_inputs ? "[/A /B]" : "[/A]");
        std::vector<float> components = {0.6f};
        // Must not affect the colour: if this input were taken as the tint, the first output would
        // be 0.76 in place of 0.52.
        if (two_inputs) components.push_back(0.3f);
        swatches.push_back({std::string(family) + " over " + alternate + " by " + kTypes[type],
                            "[/" + std::string(family) + " " + names + " /" + alternate + " " +
                                function + "]",
                            components});
      }
    }
  }
  return swatches;
}

struct Pixmap {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

bool ReadPpm(const std::string& path, Pixmap& map) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int max = 0;
  in >> magic >> map.width >> map.height >> max;
  // One whitespace byte ends the header. Skipping more would eat pixels whose bytes look like
  // whitespace.
  in.get();
  map.rgb.resize(static_cast<size_t>(map.width) * map.height * 3);
  return magic == "P6" && in.read(reinterpret_cast<char*>(map.rgb.data()), map.rgb.size());
}

TEST(ColorSwatch, MatchesTheRenderer) {
  pagetest::PageModules modules;
  if (kqtest::FindOnPath("pdftoppm").empty()) GTEST_SKIP() << "pdftoppm is not installed";
  kqtest::PdfFileBuilder builder =
      pagetest::CatalogBuilder("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  SwatchFile file(builder);
  const std::vector<Swatch> swatches = MakeSwatches(file);
  std::string resources, content;
  // Swatch 11 lands at x = 32, y = 32, counted from the bottom left. The index also names its
  // space, CS11, by which it is found again below.
  for (size_t i = 0; i < swatches.size(); ++i) {
    const int x = 4 + static_cast<int>(i % kPerRow) * kPitch;
    const int y = 4 + static_cast<int>(i / kPerRow) * kPitch;
    resources += "/CS" + std::to_string(i) + " " + swatches[i].space + " ";
    std::ostringstream line;
    for (float component : swatches[i].components) line << component << " ";
    content += "/CS" + std::to_string(i) + " cs " + line.str() + "scn " + std::to_string(x) +
               " " + std::to_string(y) + " " + std::to_string(kSwatch) + " " +
               std::to_string(kSwatch) + " re f\n";
  }
  builder.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources "
                       "<< /ColorSpace << " + resources + ">> >> /Contents 4 0 R >>");
  builder.AddStream(4, "", content, false);
  builder.EndSection();
  const std::string bytes = builder.Finish();

  kqtest::TempDir dir;
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // renderer opens it.
  std::ofstream(dir.Join("swatches.pdf"), std::ios::binary) << bytes;
  // 72 dpi gives one pixel per point, and -singlefile leaves the page number out of the output
  // name.
  const kqtest::ProcessResult result = kqtest::RunProgram(
      kqtest::FindOnPath("pdftoppm"),
      {"-r", "72", "-singlefile", dir.Join("swatches.pdf"), dir.Join("swatches")});
  ASSERT_TRUE(result.ExitedWith(0)) << result.err;
  Pixmap map;
  ASSERT_TRUE(ReadPpm(dir.Join("swatches.ppm"), map));
  ASSERT_EQ(map.width, kPageSize);

  pagetest::ParsedDocument parsed(bytes);
  ASSERT_TRUE(parsed.opened());
  DocResourceCache* cache = DocResourceCache::Of(parsed.document());
  const PdfDictionary* spaces = parsed.document()
                                    ->GetTable()
                                    ->GetIndirectObject(3)
                                    ->GetDict()
                                    ->GetDict("Resources")
                                    ->GetDict("ColorSpace");
  ASSERT_NE(spaces, nullptr);
  for (size_t i = 0; i < swatches.size(); ++i) {
    const Swatch& swatch = swatches[i];
    SCOPED_TRACE(swatch.name + (swatch.reason ? std::string(": ") + swatch.reason : ""));
    PdfColorSpace* space =
        cache->GetColorSpace(spaces->GetElement(("CS" + std::to_string(i)).c_str()), nullptr);
    ASSERT_NE(space, nullptr);
    float rgb[3] = {};
    ASSERT_TRUE(space->GetRGB(swatch.components.data(), rgb[0], rgb[1], rgb[2]));
    const int x = 4 + static_cast<int>(i % kPerRow) * kPitch + kSwatch / 2;
    // Image rows run down while PDF y runs up: swatch 0 has its centre 14 points above the bottom,
    // hence in row 300 - 14 = 286.
    const int y = kPageSize - (4 + static_cast<int>(i / kPerRow) * kPitch + kSwatch / 2);
    const uint8_t* pixel = &map.rgb[(static_cast<size_t>(y) * map.width + x) * 3];
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(rgb[c] * 255, pixel[c], swatch.tolerance) << c;
  }
}

}  // namespace
