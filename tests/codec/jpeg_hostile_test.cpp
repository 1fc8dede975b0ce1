// Hostile JPEG data through every entry of the JPEG module: a clean failure
// or rows, never a read past the data, never a huge request, libjpeg's own
// included (run under ASan and UBSan).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "codec/jpeg_module.h"
#include "codec/scanline_decoder.h"
#include "tests/codec/codec_test_util.h"
#include "tests/codec/jpeg_fixtures.h"
#include "tests/codec/piece_feeder.h"
#include "tests/support/largest_request_watcher.h"
#include "tests/support/mutation.h"

namespace {

using kqtest::Bytes;
using kqtest::LargestRequestWatcher;

// Rows read of an image that may claim a huge size: enough to run every
// decoding path, few enough to keep the test short.
constexpr int kRowsToRead = 40;

Bytes Fixture(int components, bool progressive) {
  kqtest::LibjpegOptions options;
  options.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  options.progressive = progressive;
  return kqtest::LibjpegCompress(kqtest::PhotoPixels(48, 40, components, 1), 48, 40, components,
                                 options);
}

// The fixture with the frame header's height and width replaced.
Bytes WithClaimedSize(Bytes jpeg, uint16_t width, uint16_t height) {
  for (size_t i = 0; i + 9 < jpeg.size(); i++) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = uint8_t(height >> 8);
      jpeg[i + 6] = uint8_t(height);
      jpeg[i + 7] = uint8_t(width >> 8);
      jpeg[i + 8] = uint8_t(width);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

// Every entry on `data`; returns how many rows the row decoder gave.
int RunEveryEntry(const uint8_t* data, uint32_t size) {
  JpegModule module;
  int width = 0, height = 0, n_comps = 0, bpc = 0, transform = 0;
  module.LoadInfo(data, size, &width, &height, &n_comps, &bpc, &transform);

  int rows = 0;
  std::unique_ptr<ScanlineDecoder> decoder(module.CreateDecoder(data, size, 1, 1, 1, 1));
  if (decoder) {
    const int limit = std::min(decoder->GetHeight(), kRowsToRead);
    for (int y = 0; y < limit; y++) rows += decoder->GetScanline(y) != nullptr;
    decoder->DownScale(decoder->GetWidth() / 4, 1 << 30);
    for (int y = 0; y < std::min(decoder->GetHeight(), kRowsToRead); y++) decoder->GetScanline(y);
    EXPECT_LE(decoder->GetSrcOffset(), int32_t(size));
  }

  JpegContext* context = module.Start();
  EXPECT_NE(context, nullptr);
  module.Input(context, data, size);
  if (module.ReadHeader(context, &width, &height, &n_comps) == 0 &&
      module.StartScanline(context, 2)) {
    Bytes row(size_t((width + 1) / 2) * n_comps + 16);
    for (int y = 0; y < kRowsToRead && module.ReadScanline(context, row.data()); y++) {
    }
  }
  const uint8_t* left = nullptr;
  EXPECT_LE(module.GetAvailInput(context, &left), size);
  module.Finish(context);
  return rows;
}

TEST(JpegHostile, HugeClaimedSizes) {
  struct Case {
    const char* name;
    bool progressive;
    bool rows_expected;  // a single-scan image decodes row by row from little data
  };
  const Case cases[] = {
      {"progressive 60000 x 60000", true, false},
      {"baseline 60000 x 60000", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes jpeg = WithClaimedSize(Fixture(3, c.progressive), 60000, 60000);
    LargestRequestWatcher watcher;
    EXPECT_EQ(RunEveryEntry(jpeg.data(), uint32_t(jpeg.size())) > 0, c.rows_expected);
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_TRUE(LargestRequestWatcher::SeesHeap());
#endif
    EXPECT_LT(watcher.largest(), LargestRequestWatcher::kHugeRequest);
  }
}

TEST(JpegHostile, MutantsThroughEveryEntry) {
  const Bytes fixtures[] = {Fixture(3, false), Fixture(3, true), Fixture(1, false)};
  LargestRequestWatcher watcher;
  uint64_t seed = 40;
  for (const Bytes& fixture : fixtures) {
    for (const kqtest::Mutant& mutant :
         kqtest::MakeMutants(std::string(fixture.begin(), fixture.end()), seed++, 200)) {
      SCOPED_TRACE(mutant.description);
      // A block of exactly the mutant, so that ASan sees any read beyond.
      const size_t size = mutant.bytes.size();
      std::unique_ptr<uint8_t[]> data(new uint8_t[size + (size == 0)]);
      std::copy(mutant.bytes.begin(), mutant.bytes.end(), data.get());
      RunEveryEntry(data.get(), uint32_t(size));
      ASSERT_LT(watcher.largest(), LargestRequestWatcher::kHugeRequest);
    }
  }
}

// An arithmetic-coded frame whose scan runs into a second frame header: the
// error leaves libjpeg's decoder half way through a row, where another call
// would spin for ever. The caller, who cannot tell the error from a wait for
// input, feeds on and must get failures.
TEST(JpegHostile, ContextFailsEveryEntryAfterAnError) {
  const Bytes jpeg = {
      0xFF, 0xD8, 0x01, 0x00, 0x00, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x08, 0x06, 0x06, 0x07, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x11, 0xFF, 0xFF,
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x06, 0x05, 0x08, 0x07,
      0x22, 0x2C, 0x23, 0x1C, 0x1C, 0x28, 0x2E, 0x33, 0x34, 0x32, 0xFF, 0xDB, 0x00, 0x43, 0x01, 0x09,
      0x09, 0x09, 0x0C, 0x0B, 0x0C, 0x18, 0x0D, 0x0D, 0x18, 0x32, 0x21, 0x1C, 0x21, 0x32, 0x32, 0x32,
      0x32, 0xFF, 0xC9, 0x00, 0x11, 0x08, 0x00, 0x11, 0x00, 0x17, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11,
      0x01, 0x03, 0x11, 0x01, 0x10, 0x05, 0x01, 0x10, 0x11, 0x05, 0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01,
      0x00, 0x02, 0x11, 0x03, 0x11, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xAE, 0x32, 0x32, 0xFF,
      0xC9, 0x00, 0x11, 0x08, 0x00, 0x11, 0x00, 0x17, 0x03, 0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03,
      0x11, 0x01, 0x10, 0x05, 0x01, 0x10, 0x11, 0x05, 0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02,
      0x11, 0x03, 0x11, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xAE,
  };
  JpegModule module;
  JpegContext* context = module.Start();
  ASSERT_NE(context, nullptr);
  kqtest::PieceFeeder feeder(jpeg, 4);
  const auto feed_more = [&] {
    const uint8_t* left = nullptr;
    const uint32_t left_size = module.GetAvailInput(context, &left);
    if (!feeder.Refill(left, left_size)) return false;
    module.Input(context, feeder.data(), feeder.size());
    return true;
  };
  int width = 0, height = 0, n_comps = 0;
  int header = 2;
  while (header == 2 && feed_more()) header = module.ReadHeader(context, &width, &height, &n_comps);
  ASSERT_EQ(header, 0);
  bool started = false;
  while (!(started = module.StartScanline(context, 1)) && feed_more()) {
  }
  ASSERT_TRUE(started);
  Bytes row(size_t(width) * n_comps);
  int rows = 0;
  while (rows < height && (module.ReadScanline(context, row.data()) ? ++rows : feed_more())) {
  }
  EXPECT_EQ(rows, 0);
  EXPECT_FALSE(module.ReadScanline(context, row.data()));
  EXPECT_FALSE(module.StartScanline(context, 1));
  EXPECT_EQ(module.ReadHeader(context, &width, &height, &n_comps), 1);
  module.Finish(context);
}

}  // namespace
