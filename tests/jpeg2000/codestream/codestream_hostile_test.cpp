// Damaged main headers of the independent encoder's code-streams: opening
// ends in a core error or an open state, asks for no huge block, and close
// gives back every block, whatever the damage and wherever memory runs out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jpeg2000/codestream/j2k_codestream.h"
#include "jpeg2000/codestream/marker_codes.h"
#include "tests/jpeg2000/codestream/codestream_test_support.h"
#include "tests/jpeg2000/opj_oracle.h"
#include "tests/support/j2k_codestream_tools.h"
#include "tests/support/largest_request_watcher.h"
#include "tests/support/memory_guard.h"
#include "tests/support/mutation.h"
#include "tests/support/temp_dir.h"

namespace kqtest {
namespace {

// The main and first tile-part headers, and a little data.
std::string Headers(const std::string& codestream) {
  return codestream.substr(0, SplitJ2kHeaders(codestream).data_offset + 40);
}

// Main headers with tiles, TLM, comments, PPM and a reserved code.
const std::vector<std::string>& Fixtures() {
  static const std::vector<std::string> fixtures = [] {
    TempDir dir;
    const std::string gray = WriteGrayPgm(dir);
    const std::string colour = WriteColourPpm(dir);
    const std::string tiled = OpjCompress(dir, gray, {"-t", "64,48", "-TLM", "-PLT"});
    const std::string ppm = J2kMarkerSegment(kMarkerPPM, std::string{0, 0, 0, 0, 3, 1, 2, 3}) +
                            std::string("\xFF\x30", 2);
    return std::vector<std::string>{
        Headers(tiled),
        Headers(
            OpjCompress(dir, colour, {"-C", "hostile", "-d", "3,5", "-T", "1,2", "-t", "50,50"})),
        InsertBeforeFirstSot(Headers(OpjCompress(dir, colour, {"-s", "2,2", "-n", "3"})), ppm),
    };
  }();
  return fixtures;
}

// Every query the region decompressor asks of an open code-stream.
void QueryEverything(j2k_codestream& cs) {
  RegionDims region;
  cs.get_image_region(-1, region);
  cs.get_tile_range(region);
  cs.get_level_count();
  for (int c = 0; c < cs.get_component_count(); ++c) {
    RegionCoords coords;
    cs.get_image_region(c, region);
    cs.get_component_subsampling(c, coords);
    cs.get_component_registration(c, {1, 1}, coords);
    cs.get_component_precision(c);
    cs.get_component_signed(c);
    cs.map_region_to_canvas(c, region, region);
  }
  RegionDims part{{1, 1}, {7, 9}};
  cs.apply_input_restrictions(0, 1, 1, 1, &part);
  cs.get_tile_range(region);
}

TEST(J2kCodestreamHostile, MutantsEndInAnErrorOrAnOpenState) {
  LargestRequestWatcher watcher;
  uint64_t seed = 40;
  for (const std::string& fixture : Fixtures()) {
    for (const Mutant& mutant : MakeMutants(fixture, seed++, 150)) {
      for (bool seekable : {false, true}) {
        SCOPED_TRACE(mutant.description);
        OpenedCodestream opened(mutant.bytes, seekable);
        if (opened.error.empty()) {
          MessageCapture quiet;
          try {
            QueryEverything(opened.codestream);
          } catch (int) {
          }
        }
        ASSERT_LT(watcher.largest(), LargestRequestWatcher::kHugeRequest);
      }
    }
  }
}

// Opens `bytes` under `allocator`; answers the core error ("" when it
// opened) after close, with every block given back.
std::string OpenAndClose(const std::string& bytes, bool seekable, TestAllocator& allocator) {
  std::string error;
  {
    MemoryManagerGuard guard(allocator.table());
    OpenedCodestream opened(bytes, seekable);
    error = opened.error;
  }
  EXPECT_EQ(allocator.live_blocks, 0);
  return error;
}

TEST(J2kCodestreamHostile, CutHeadersLeakNothing) {
  for (const std::string& fixture : Fixtures()) {
    for (size_t length = 0; length < fixture.size(); ++length) {
      for (bool seekable : {false, true}) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        TestAllocator allocator;
        OpenAndClose(fixture.substr(0, length), seekable, allocator);
      }
    }
  }
}

TEST(J2kCodestreamHostile, EveryFailedAllocationIsTheHeapError) {
  for (const std::string& fixture : Fixtures()) {
    bool completed = false;
    for (long fail_at = 0; !completed; ++fail_at) {
      SCOPED_TRACE("failing request " + std::to_string(fail_at));
      TestAllocator allocator;
      allocator.fail_only = fail_at;
      const std::string error = OpenAndClose(fixture, true, allocator);
      completed = allocator.failures == 0;
      if (completed) {
        EXPECT_EQ(error, "");
      } else {
        EXPECT_EQ(error, std::string(kJ2kCoreErrorLeadIn) +
                             "Heap exhausted.  Unable to allocate sufficient memory.");
      }
      ASSERT_LT(fail_at, 10000) << "opening never completes";
    }
  }
}

}  // namespace
}  // namespace kqtest
