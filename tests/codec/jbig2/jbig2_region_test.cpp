// Generic and refinement regions through whole streams: our pixels must
// equal the source image and jbig2dec's.
#include <gtest/gtest.h>

#include "tests/codec/jbig2/jbig2_fixtures.h"
#include "tests/codec/jbig2/jbig2dec_oracle.h"

namespace kqtest {
namespace {

constexpr TestPattern kPatterns[] = {TestPattern::kRandom, TestPattern::kText, TestPattern::kRepeatedRows};
constexpr int kWidths[] = {1, 31, 32, 33, 300};

void ExpectAllAgree(const ByteVector& stream, const TestBitmap& expected, const std::string& label) {
  const Jbig2Outcome ours = DecodeOurs(stream);
  ASSERT_EQ(ours.result, 0) << label;
  EXPECT_TRUE(ours.page == expected) << label << ": ours differs from the source";
  if (Jbig2decEmbedded(stream) == expected) return;
  EXPECT_TRUE(PdftoppmEmbedded(stream, {}, expected.width, expected.height) == expected)
      << label << ": jbig2dec and pdftoppm differ from the source";
  ADD_FAILURE() << label << ": jbig2dec differs from the source (pdftoppm agrees with it: "
                << (PdftoppmEmbedded(stream, {}, expected.width, expected.height) == expected) << ")";
}

TEST(Jbig2GenericRegion, AllTemplatesAgreeWithSourceAndJbig2dec) {
  for (TestPattern pattern : kPatterns) {
    for (int width : kWidths) {
      const TestBitmap image = MakeTestBitmap(pattern, width, 29, uint32_t(width));
      for (int gb_template = 0; gb_template < 4; gb_template++) {
        for (bool tpgdon : {false, true}) {
          for (bool moved_at : {false, true}) {
            GenericOptions options = NominalGeneric(gb_template, tpgdon);
            if (moved_at) {
              const int moved[8] = {-2, -1, 1, -2, -4, -1, 3, -3};
              std::copy(moved, moved + 8, options.at);
            }
            const std::string label = PatternName(pattern) + " width " + std::to_string(width) + " template " +
                                      std::to_string(gb_template) + (tpgdon ? " TPGDON" : "") +
                                      (moved_at ? " moved AT" : "");
            ExpectAllAgree(GenericPageStream(image, options), image, label);
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace kqtest
