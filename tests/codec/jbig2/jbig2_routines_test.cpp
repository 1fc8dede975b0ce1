// The fast region routines against the general ones: the same coded bytes
// must give the same pixels, whatever the sizes, AT pixels and padding.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "codec/jbig2/jbig2_generic_region.h"
#include "tests/codec/codec_test_util.h"
#include "tests/codec/jbig2/recording_allocator.h"
#include "tests/codec/jbig2/test_bitmap.h"

namespace kqtest {
namespace {

// Decodes `coded` with a fresh MQ decoder and contexts through `decode`.
template <typename Decode>
TestBitmap DecodeBytes(Jbig2Allocator* host, const Bytes& coded, uint32_t contexts, Decode decode) {
  Jbig2Stream stream{host, coded.data(), uint32_t(coded.size()), 0, 0, uint32_t(coded.size())};
  Jbig2MqDecoder decoder;
  decoder.Start(&stream);
  Jbig2ArithContext* context_block = Jbig2NewContexts(host, contexts);
  Jbig2Bitmap* bitmap = decode(&decoder, context_block);
  host->Free(context_block);
  TestBitmap result = bitmap ? FromJbig2(*bitmap) : TestBitmap();
  Jbig2Bitmap::Release(bitmap);
  return result;
}

// AT placements, A1 first (the only one of templates 1 to 3): the edges of
// the legal ranges, the nearest and farthest pixels of the current row, the
// last current-row pixel not yet stored in the row and the first that is,
// a pattern dictionary's A1 a cell of 255 pixels left, and placements of
// public streams.
constexpr int kPlacements[][8] = {
    {-1, 0, -128, 0, 127, -1, -128, -128},  {-128, 0, -64, 0, -65, 0, 127, -128},
    {-64, 0, 0, -1, -128, -1, 1, -2},       {-65, 0, 3, -1, -2, -2, 2, -2},
    {127, -1, -3, -1, 0, -128, -2, -2},     {-128, -128, -1, -1, 2, -2, -4, 0},
    {127, -128, 127, -128, -128, 0, -1, 0}, {6, -1, -7, 0, 5, -3, 0, -4},
    {3, -1, -3, -1, 2, -2, -2, -2},         {2, -1, -3, -1, 2, -2, -2, -2},
    {-255, 0, -3, -1, 2, -2, -2, -2},       {-33, 0, -32, -1, 31, -1, -31, -3}};

TEST(Jbig2Routines, FastGenericEqualsGeneral) {
  RecordingAllocator host;
  std::mt19937 random(11);
  const int nominal[4][8] = {{3, -1, -3, -1, 2, -2, -2, -2}, {3, -1}, {2, -1}, {2, -1}};
  int round = 0;
  for (int gb_template = 0; gb_template < 4; gb_template++) {
    // The nominal pixels, then each placement, twice over.
    std::vector<const int*> placements(12, nominal[gb_template]);
    for (const int* at : kPlacements) placements.insert(placements.end(), 2, at);
    for (const int* at : placements) {
      Jbig2GenericRegionParams params;
      params.allocator = &host;
      params.gb_template = uint8_t(gb_template);
      // Small regions, and (each placement's second round) ones tall and
      // wide enough for every AT pixel to reach inside.
      const bool large = round % 2 == 1;
      params.width = large ? 130 + random() % 170 : 1 + random() % 90;
      params.height = large ? 130 + random() % 20 : 1 + random() % 20;
      params.typical_prediction = random() & 1;
      std::copy(at, at + 8, params.at);
      // Every other round skips runs of pixels, as halftone grids do.
      Jbig2Bitmap* skip = nullptr;
      if (round % 8 >= 4) {
        skip = Jbig2Bitmap::Create(&host, params.width, params.height);
        skip->Fill(0);
        for (uint32_t y = 0; y < params.height; y++) {
          const uint32_t first = random() % params.width, run = random() % 40;
          for (uint32_t x = first; x < params.width && x < first + run; x++)
            skip->SetPixel(x, y, 1);
        }
        params.use_skip = 1;
        params.skip = skip;
      }
      // Skewed bytes give long runs as well as noise; enough of them that
      // the data does not run out before the last rows.
      Bytes coded =
          RandomBytes(std::max<size_t>(400, params.width * params.height / 2), uint32_t(round));
      for (size_t i = 0; i < coded.size(); i += 1 + random() % 5)
        coded[i] = uint8_t(random() % 2 ? 0 : coded[i]);
      const uint32_t contexts = Jbig2GenericContextCount(params.gb_template);
      auto with = [&](Jbig2Routine routine) {
        return DecodeBytes(&host, coded, contexts,
                           [&](Jbig2MqDecoder* decoder, Jbig2ArithContext* block) {
                             return Jbig2DecodeGenericRegionWith(params, decoder, block, routine);
                           });
      };
      std::string label = "template " + std::to_string(gb_template) + " " +
                          std::to_string(params.width) + "x" + std::to_string(params.height) +
                          (skip ? " skipping" : "") + " AT";
      for (int i = 0; i < (gb_template == 0 ? 8 : 2); i++) label += " " + std::to_string(at[i]);
      EXPECT_TRUE(Jbig2GenericFastRoutineFits(params)) << label;
      ASSERT_TRUE(with(Jbig2Routine::kFast) == with(Jbig2Routine::kGeneral)) << label;
      Jbig2Bitmap::Release(skip);
      round++;
    }
  }
}

// AT pixels the standard does not allow (on the current row at or right of
// x, or below it) are left to the general routine.
TEST(Jbig2Routines, FastGenericLeavesUnreachablePixelsToTheGeneral) {
  const int unreachable[][2] = {{0, 0}, {1, 0}, {127, 0}, {-1, 1}, {0, 127}};
  for (int gb_template = 0; gb_template < 4; gb_template++) {
    for (const auto& pixel : unreachable) {
      for (int moved = 0; moved < (gb_template == 0 ? 4 : 1); moved++) {
        Jbig2GenericRegionParams params;
        params.gb_template = uint8_t(gb_template);
        const int legal[8] = {-1, -1, -2, -1, -3, -1, -4, -1};
        std::copy(legal, legal + 8, params.at);
        params.at[2 * moved] = pixel[0];
        params.at[2 * moved + 1] = pixel[1];
        EXPECT_FALSE(Jbig2GenericFastRoutineFits(params))
            << "template " << gb_template << " A" << moved + 1 << " at " << pixel[0] << ", "
            << pixel[1];
      }
    }
  }
}

// Skipped pixels are not decoded and stay 0; the others decode as they
// would with the same contexts.
TEST(Jbig2Routines, SkippedPixelsStayZero) {
  RecordingAllocator host;
  const Bytes coded = RandomBytes(300, 5);
  Jbig2GenericRegionParams params;
  params.allocator = &host;
  params.gb_template = 2;
  params.width = 37;
  params.height = 9;
  params.at[0] = 2;
  params.at[1] = -1;
  Jbig2Bitmap* skip = Jbig2Bitmap::Create(&host, 37, 9);
  auto decode = [&]() {
    return DecodeBytes(&host, coded, 1024, [&](Jbig2MqDecoder* decoder, Jbig2ArithContext* block) {
      return Jbig2DecodeGenericRegion(params, decoder, block);
    });
  };
  const TestBitmap plain = decode();
  params.use_skip = 1;
  params.skip = skip;
  skip->Fill(0);
  EXPECT_TRUE(decode() == plain);
  skip->Fill(1);
  EXPECT_TRUE(decode() == TestBitmap(37, 9));
  Jbig2Bitmap::Release(skip);
}

TEST(Jbig2Routines, FastRefinementEqualsGeneral) {
  RecordingAllocator host;
  std::mt19937 random(12);
  for (int round = 0; round < 32; round++) {
    const int width = 1 + int(random() % 90), height = 1 + int(random() % 20);
    // The reference's padding bits are set, as after Fill(1).
    Jbig2Bitmap* reference = Jbig2Bitmap::Create(&host, uint64_t(width), uint64_t(height));
    reference->Fill(1);
    const TestBitmap pixels = MakeTestBitmap(TestPattern::kText, width, height, uint32_t(round));
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) reference->SetPixel(x, y, pixels.Get(x, y));
    }
    Jbig2RefinementRegionParams params;
    params.allocator = &host;
    params.width = uint32_t(width);
    params.height = uint32_t(height);
    params.gr_template = round % 2;
    params.reference = reference;
    params.reference_dy = int(random() % 5) - 2;
    params.typical_prediction = random() & 1;
    std::fill(params.at, params.at + 4, -1);
    const Bytes coded = RandomBytes(300, uint32_t(round + 100));
    auto with = [&](Jbig2Routine routine) {
      return DecodeBytes(&host, coded, Jbig2RefinementContextCount(params.gr_template),
                         [&](Jbig2MqDecoder* decoder, Jbig2ArithContext* block) {
                           return Jbig2DecodeRefinementRegionWith(params, decoder, block, routine);
                         });
    };
    EXPECT_TRUE(with(Jbig2Routine::kFast) == with(Jbig2Routine::kGeneral))
        << "template " << params.gr_template << " " << width << "x" << height << " dy "
        << params.reference_dy;
    Jbig2Bitmap::Release(reference);
  }
}

}  // namespace
}  // namespace kqtest
