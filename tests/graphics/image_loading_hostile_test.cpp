// Hostile image files through LoadBitmapFile, with and without the imaging
// library: a bitmap or null, never a crash, a sanitizer report or a huge
// request.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "base/codec_limits.h"
#include "tests/graphics/image_loading_test.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/largest_request_watcher.h"
#include "tests/support/mutation.h"
#include "tests/support/temp_dir.h"

namespace image_loading_test {

constexpr size_t kMutantsPerFixture = 150;

// Loads each input from a file through both paths; null or a bitmap will
// do. A small file may still claim a large image that PNG or JPEG could
// really hold, so requests are bounded by the library's limit alone.
void LoadAll(const std::vector<kqtest::Mutant>& inputs) {
  GdiplusBinding bound;
  GdiplusBinding::Bind(&bound);
  const GdiplusBinding unbound;
  ASSERT_TRUE(bound.IsBound());
  ASSERT_FALSE(inputs.empty());
  kqtest::TempDir folder;
  const std::string path = folder.Join("input");
  const std::u16string wide_path = Wide(path);
  kqtest::LargestRequestWatcher requests;
  for (const kqtest::Mutant& input : inputs) {
    SCOPED_TRACE(input.description);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << input.bytes;
    requests.Reset();
    delete LoadBitmapFile(wide_path.c_str(), bound);
    delete LoadBitmapFile(wide_path.c_str(), unbound);
    EXPECT_LE(requests.largest(), kMaxCodecBufferSize + 4);
  }
}

TEST_F(ImageLoading, MutantsOfEveryFixtureKindLoadOrFailCleanly) {
  std::vector<kqtest::Mutant> inputs;
  uint64_t seed = 1;
  for (const kqtest::ImageFixture& fixture : kqtest::SharedImageFixtures()) {
    for (kqtest::Mutant& mutant :
         kqtest::MakeMutants(kqtest::ReadFileBytes(fixture.path), seed++, kMutantsPerFixture)) {
      mutant.description = fixture.name + ": " + mutant.description;
      inputs.push_back(std::move(mutant));
    }
  }
  LoadAll(inputs);
}

std::string Le32(uint32_t value) {
  return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
          static_cast<char>(value >> 24)};
}

TEST_F(ImageLoading, HandMadeHostileHeadersLoadOrFailCleanly) {
  std::vector<kqtest::Mutant> inputs;
  // A BMP that claims 100000 × 100000 pixels and one with a 16-bit colour count.
  std::string bmp = kqtest::ReadFileBytes(kqtest::SharedImageFixture("bmp-8").path);
  std::string huge = bmp;
  huge.replace(18, 8, Le32(100000) + Le32(100000));
  inputs.push_back({"bmp 100000 x 100000", huge});
  std::string colours = bmp;
  colours.replace(46, 4, Le32(0xFFFFFFFF));
  inputs.push_back({"bmp with 4294967295 colours", colours});
  // RLE8 runs past the row and the image, and a delta far past both.
  std::string rle = kqtest::ReadFileBytes(kqtest::SharedImageFixture("bmp-rle8").path);
  const uint32_t offset = static_cast<uint8_t>(rle[10]) | static_cast<uint8_t>(rle[11]) << 8;
  std::string runs = rle.substr(0, offset);
  for (int i = 0; i < 100; ++i) runs += std::string("\xFF\x01\x00\x02\xFF\xFF", 6);
  inputs.push_back({"rle8 runs past the row and the image", runs});
  // A GIF whose image data is garbage for the LZW decoder.
  const std::string gif = kqtest::ReadFileBytes(kqtest::SharedImageFixture("gif-16").path);
  const size_t descriptor = gif.find(',', 13 + 3 * 16);
  std::string garbage = gif.substr(0, descriptor + 10) + "\x02";
  for (int i = 0; i < 20; ++i) garbage += "\xFF" + std::string(255, static_cast<char>(0xA5 + i));
  inputs.push_back({"gif with garbage LZW", garbage + std::string("\x00\x3B", 2)});
  LoadAll(inputs);
}

}  // namespace image_loading_test
