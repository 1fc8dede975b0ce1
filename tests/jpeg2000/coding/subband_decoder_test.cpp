// The block sample decoder over whole code-streams: the precision error for
// reversible bands of more than 31 planes, the line memory of a band with
// fewer rows than its blocks, and engines that run out of memory while they
// are built.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/jpeg2000/j2k_test_support.h"
#include "tests/jpeg2000/opj_oracle.h"
#include "tests/jpeg2000/transform/component_dump.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/j2k_codestream_tools.h"
#include "tests/support/largest_request_watcher.h"
#include "tests/support/memory_guard.h"
#include "tests/support/temp_dir.h"

namespace {

// Every band of the reversible stream given 32 magnitude bit-planes: seven
// guard bits and exponents of 26.
std::string WithThirtyTwoPlanes(const std::string& codestream) {
  kqtest::J2kHeaders headers = kqtest::SplitJ2kHeaders(codestream);
  for (kqtest::J2kSegment& segment : headers.segments) {
    if (segment.code != 0xFF5C) continue;
    segment.body[0] = char(7 << 5);
    for (size_t i = 1; i < segment.body.size(); ++i) segment.body[i] = char(26 << 3);
  }
  return kqtest::JoinJ2kHeaders(headers, codestream);
}

TEST(J2kSubbandDecoder, ReversibleBandsBeyondThirtyOnePlanesLackPrecision) {
  kqtest::TempDir dir;
  for (const char* levels : {"1", "3"}) {
    const std::string codestream = WithThirtyTwoPlanes(
        kqtest::OpjCompress(dir, kqtest::WriteGrayPgm(dir), {"-n", levels}));
    for (bool sixteen_bit : {false, true}) {
      EXPECT_EQ(kqtest::CoreErrorOf([&] { kqtest::DumpComponents(codestream, sixteen_bit); }),
                "Insufficient implementation precision available for true reversible "
                "processing!")
          << levels << " resolutions, " << (sixteen_bit ? "16" : "32") << "-bit lines";
    }
  }
}

// Up-shifts of 31 planes and more move the background below every plane the
// block decoder reaches: it comes out as zero coefficients, the up-shifted
// region as decoded, with no shift past the word (the independent decoder
// refuses these streams, so there is no oracle).
TEST(J2kSubbandDecoder, RoiShiftsBeyondTheWordClearTheBackground) {
  kqtest::TempDir dir;
  const std::string gray = kqtest::WriteGrayPgm(dir);
  for (const char* shift : {"31", "40", "255"}) {
    const std::string codestream = kqtest::OpjCompress(
        dir, gray, {"-ROI", std::string("c=0,U=") + shift, "-n", "2", "-I"});
    for (bool sixteen_bit : {false, true}) {
      kqtest::MessageCapture capture;
      std::vector<kqtest::ComponentImage> got;
      try {
        got = kqtest::DumpComponents(codestream, sixteen_bit);
      } catch (int) {
        ADD_FAILURE() << "up-shift " << shift << ": " << capture.errors.text;
        continue;
      }
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].samples.size(), 200u * 150u);
    }
  }
}

TEST(J2kSubbandDecoder, OneRowBandReservesOneRow) {
  // A million samples in one row, in blocks 512 rows high: reserving a
  // line per block row would ask for two gigabytes.
  constexpr int kWidth = 1000000;
  kqtest::TempDir dir;
  std::string pgm = "P5\n" + std::to_string(kWidth) + " 1\n255\n";
  for (int x = 0; x < kWidth; ++x) pgm.push_back(char((x * 7) % 251));
  kqtest::WriteFileBytes(dir.Join("row.pgm"), pgm);
  const std::string codestream =
      kqtest::OpjCompress(dir, dir.Join("row.pgm"), {"-n", "1", "-b", "8,512"});
  kqtest::LargestRequestWatcher watcher;
  const std::vector<kqtest::ComponentImage> got = kqtest::DumpComponents(codestream, false);
  EXPECT_LT(watcher.largest(), size_t(16) * kWidth);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].samples.size(), size_t(kWidth));
  for (int x = 0; x < kWidth; x += 9973) EXPECT_EQ(got[0].samples[size_t(x)], (x * 7) % 251) << x;
}

// Every request for memory of a decode fails in turn: each failure is the
// heap error, and nothing is left behind.
TEST(J2kSubbandDecoder, EveryFailedAllocationIsTheHeapError) {
  kqtest::TempDir dir;
  std::string ppm = "P6\n40 30\n255\n";
  for (int i = 0; i < 40 * 30 * 3; ++i) ppm.push_back(char((i * 37) % 256));
  kqtest::WriteFileBytes(dir.Join("small.ppm"), ppm);
  const std::string codestream =
      kqtest::OpjCompress(dir, dir.Join("small.ppm"), {"-n", "3", "-t", "24,16", "-I"});
  bool completed = false;
  for (long fail_at = 0; !completed; ++fail_at) {
    SCOPED_TRACE("failing request " + std::to_string(fail_at));
    kqtest::TestAllocator allocator;
    allocator.fail_only = fail_at;
    kqtest::MessageCapture capture;
    bool failed = false;
    {
      kqtest::MemoryManagerGuard guard(allocator.table());
      try {
        kqtest::DumpComponents(codestream, true);
      } catch (int) {
        failed = true;
      }
    }
    EXPECT_EQ(allocator.live_blocks, 0);
    completed = allocator.failures == 0;
    EXPECT_EQ(failed, !completed);
    if (failed) {
      EXPECT_NE(capture.errors.text.find("Heap exhausted.  Unable to allocate sufficient memory"),
                std::string::npos) << capture.errors.text;
    }
    ASSERT_LT(fail_at, 20000) << "decoding never completes";
  }
}

}  // namespace
