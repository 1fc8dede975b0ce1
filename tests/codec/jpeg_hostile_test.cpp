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

}  // namespace
