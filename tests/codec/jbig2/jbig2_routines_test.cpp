// The fast region routines against the general ones: the same coded bytes
// must give the same pixels, whatever the sizes, AT pixels and padding.
#include <gtest/gtest.h>

#include <random>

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

TEST(Jbig2Routines, FastGenericEqualsGeneral) {
  RecordingAllocator host;
  std::mt19937 random(11);
  const int nominal[4][8] = {{3, -1, -3, -1, 2, -2, -2, -2}, {3, -1}, {2, -1}, {2, -1}};
  for (int round = 0; round < 48; round++) {
    Jbig2GenericRegionParams params;
    params.allocator = &host;
    params.gb_template = uint8_t(round % 4);
    params.width = 1 + random() % 90;
    params.height = 1 + random() % 20;
    params.typical_prediction = random() & 1;
    std::copy(nominal[params.gb_template], nominal[params.gb_template] + 8, params.at);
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
    // Skewed bytes give long runs as well as noise.
    Bytes coded = RandomBytes(400, uint32_t(round));
    for (size_t i = 0; i < coded.size(); i += 1 + random() % 5)
      coded[i] = uint8_t(random() % 2 ? 0 : coded[i]);
    const uint32_t contexts = Jbig2GenericContextCount(params.gb_template);
    auto with = [&](Jbig2Routine routine) {
      return DecodeBytes(&host, coded, contexts,
                         [&](Jbig2MqDecoder* decoder, Jbig2ArithContext* block) {
                           return Jbig2DecodeGenericRegionWith(params, decoder, block, routine);
                         });
    };
    ASSERT_TRUE(with(Jbig2Routine::kFast) == with(Jbig2Routine::kGeneral))
        << "template " << int(params.gb_template) << " " << params.width << "x" << params.height
        << (skip ? " skipping" : "");
    Jbig2Bitmap::Release(skip);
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
