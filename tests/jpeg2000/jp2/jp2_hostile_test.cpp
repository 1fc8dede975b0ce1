// Damaged JP2 files: every mutant ends in an error, false or true, never a
// sanitizer report or a huge request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/jpeg2000/jp2/jp2_test_support.h"
#include "tests/support/jp2_box_builder.h"
#include "tests/support/largest_request_watcher.h"
#include "tests/support/mutation.h"

namespace {

using namespace kqtest;

// The request limit is 16 MiB (16 << 20 = 16777216 bytes), and a request of exactly that size
// still passes.
constexpr size_t kLargestAllowed = size_t{16} << 20;

std::vector<std::string> Originals() {
  // The start and size markers are followed by 40 filler bytes. That is enough because the test
  // reads the header boxes and at most 64 bytes of content, and never decodes an image.
  const std::string codestream = "\xFF\x4F\xFF\x51" + std::string(40, '\x11');
  IhdrFields one_component;
  one_component.components = 1;
  IccProfileFields profile;
  profile.device_class = "scnr";
  profile.tags = {{"rTRC", IccCurv({0, 0x4000, 0xFFFF})},
                  {"gTRC", IccGamma(0x0233)},
                  {"bTRC", IccGamma(0x0100)},
                  {"rXYZ", IccXyz(1, 2, 3)},
                  {"gXYZ", IccXyz(4, 5, 6)},
                  {"bXYZ", IccXyz(7, 8, 9)}};
  const std::string start = Jp2SignatureBox() + Jp2FileTypeBox();
  return {
      Jp2File(BasicHeaderSubBoxes() + ResBox(ResolutionSubBox("resc") + ResolutionSubBox("resd")),
              codestream),
      Jp2File(IhdrBox(one_component) + ColrEnumeratedBox(16) +
                  PclrBox(3, {7, 15, 0x84}, {1, 2, 3, 4, 5, 6, 7, 8, 9}) +
                  CmapBox({{0, 1, 0}, {0, 1, 1}, {0, 1, 2}}) +
                  CdefBox({{0, 0, 1}, {1, 0, 2}, {2, 0, 3}}),
              codestream),
      Jp2File(IhdrBox() + ColrProfileBox(2, IccProfile(profile)), codestream),
      Jp2File(IhdrBox() + ColrEnumeratedBox(14, {100, 0, 170, 128, 200, 96, 0x00443530}) +
                  ColrVendorBox(std::string(16, 'v'), "data"),
              codestream),
      start + Jp2Box("uuid", std::string(20, 'u')) +
          Jp2HeaderBox(BasicHeaderSubBoxes() + Jp2PlaceholderBox(1, 12, "xml ")) +
          Jp2ExtendedBox("jp2c", codestream),
      start + Jp2HeaderBox(BasicHeaderSubBoxes()) + Jp2RubberBox("jp2c", codestream),
  };
}

TEST(Jp2Hostile, MutantsEndCleanly) {
  LargestRequestWatcher watcher;
  int opened = 0;
  // The seed goes up by one per original, so the damage differs between files yet repeats exactly
  // on the next run.
  uint64_t seed = 39;
  for (const std::string& original : Originals()) {
    for (const Mutant& mutant : MakeMutants(original, seed++, 1000)) {
      for (bool seekable : kSourceKinds) {
        SCOPED_TRACE(mutant.description);
        Jp2Reader reader(mutant.bytes, seekable);
        // An int is how the decoder's error path ends here. An exception of another type would
        // escape the handler and fail the test.
        try {
          if (reader.OpenAndReadHeader()) {
            ++opened;
            uint8_t bytes[64];
            // A header that survives its damage is not the end of the check: reading content and
            // asking for the channels run the code that relies on the damaged values. The results
            // themselves do not matter.
            reader.source.read(bytes, sizeof bytes);
            reader.source.get_channels().get_colour_count();
          }
        } catch (int) {
        }
        // Checked after each reader, so the trace names the first mutant whose handling went over
        // the limit.
        ASSERT_LE(watcher.largest(), kLargestAllowed);
      }
    }
  }
  EXPECT_GT(opened, 0);  // some damage leaves the file readable
}

}  // namespace
