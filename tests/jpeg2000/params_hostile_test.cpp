// Hostile headers: mutated segments, and an allocator that fails at each
// request, must end in a result or a core error; never a sanitizer report,
// a huge request or a leak.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "jpeg2000/params/cod_params.h"
#include "jpeg2000/params/siz_params.h"
#include "platform/core/byte_order.h"
#include "tests/jpeg2000/header_reader.h"
#include "tests/jpeg2000/opj_oracle.h"
#include "tests/support/largest_request_watcher.h"
#include "tests/support/memory_guard.h"
#include "tests/support/mutation.h"

namespace {

// Code-streams with every segment kind the parameters take.
std::vector<std::string> Fixtures() {
  // The code-streams are built through files in this directory but returned as strings of bytes,
  // so they stay usable after it goes out of scope. The first brings in RGN and POC, the second
  // the mode switches and extra guard bits.
  kqtest::TempDir dir;
  const std::string colour = kqtest::WriteColourPpm(dir);
  const std::string gray = kqtest::WriteGrayPgm(dir);
  return {
      kqtest::OpjCompress(dir, colour,
                          {"-I", "-c", "[64,64],[32,32]", "-ROI", "c=1,U=5", "-POC",
                           "T1=0,0,1,3,2,CPRL/T1=3,0,1,6,3,LRCP", "-t", "100,80"}),
      kqtest::OpjCompress(dir, gray, {"-M", "63", "-t", "64,48", "-GuardBits", "3"}),
  };
}

// Runs `action`; a core error is a fine ending, anything else thrown is not.
void EndsCleanly(const std::function<void()>& action) {
  kqtest::MessageCapture quiet;
  try {
    action();
  } catch (int thrown) {
    // Only an int is caught, and it must be 1. An exception of another type passes through and
    // fails the test, so an action that may raise one legitimately has to catch it itself.
    EXPECT_EQ(thrown, 1);
  }
}

TEST(J2kParamsHostile, MutatedSegmentsEndInAResultOrACoreError) {
  // The seed is raised before each batch, so the first uses 39 and no two batches share one.
  uint64_t seed = 38;
  for (const std::string& fixture : Fixtures()) {
    const kqtest::J2kHeaders headers = kqtest::SplitJ2kHeaders(fixture);
    kqtest::HeaderRead original = kqtest::ReadHeaders(fixture);
    // Created after the clean read, so that what it records comes from the work on mutants.
    kqtest::LargestRequestWatcher watcher;
    for (const kqtest::Mutant& mutant : kqtest::MakeMutants(original.siz.body, ++seed, 200)) {
      SCOPED_TRACE("SIZ: " + mutant.description);
      EndsCleanly([&] {
        // A new object for each mutant keeps values from one damaged body out of the next. If
        // parsing throws, finalize() is skipped.
        siz_params siz;
        siz.parse_marker_segment(kMarkerSIZ, int(mutant.bytes.size()),
                                 reinterpret_cast<const uint8_t*>(mutant.bytes.data()), 0);
        siz.finalize();
      });
    }
    for (const kqtest::DispatchedSegment& d : original.segments) {
      for (const kqtest::Mutant& mutant : kqtest::MakeMutants(d.segment.body, ++seed, 100)) {
        SCOPED_TRACE(std::to_string(d.segment.code) + ": " + mutant.description);
        EndsCleanly([&] {
          // The structure comes from the undamaged SIZ, so one segment at a time is bad. Whether
          // Dispatch takes the mutant does not matter here, only how the call ends.
          kqtest::ParamsStructure s(original.siz.body, -1);
          s.Dispatch(d.segment.code, mutant.bytes, d.tile, d.tile_part);
          s.cluster(kCodCluster)->finalize();
        });
      }
    }
    // Whole headers: the structure follows whatever SIZ survived.
    const std::string head = fixture.substr(0, headers.data_offset);
    for (const kqtest::Mutant& mutant : kqtest::MakeMutants(head, ++seed, 300)) {
      SCOPED_TRACE("headers: " + mutant.description);
      EndsCleanly([&] {
        // EndsCleanly does not catch runtime_error, so the splitter's own refusal is absorbed
        // here, while a core error thrown as int still travels on to be checked.
        try {
          kqtest::ReadHeaders(mutant.bytes + fixture.substr(headers.data_offset));
        } catch (const std::runtime_error&) {
          // The test's own splitter gave up on the damaged headers.
        }
      });
    }
    // Checked once per fixture, when the traces above have gone out of scope, so a failure here
    // does not name the mutant that caused it.
    EXPECT_LE(watcher.largest(), kqtest::LargestRequestWatcher::kHugeRequest);
  }
}

TEST(J2kParamsHostile, EveryFailedAllocationIsTheHeapError) {
  const std::string fixture = Fixtures()[0];
  bool completed = false;
  // Each pass refuses one request, moving one further along each time. If a clean read needs N
  // requests, passes 0 to N-1 each lose one and pass N completes and ends the loop.
  for (long fail_at = 0; !completed; ++fail_at) {
    SCOPED_TRACE("failing request " + std::to_string(fail_at));
    kqtest::TestAllocator allocator;
    allocator.fail_only = fail_at;
    std::string error;
    {
      // The inner block destroys the structure and the guard before live blocks are counted. The
      // allocator is declared outside because both still need it while they are being destroyed.
      kqtest::MemoryManagerGuard guard(allocator.table());
      kqtest::MessageCapture capture;
      try {
        kqtest::HeaderRead read = kqtest::ReadHeaders(fixture);
        int taken = 0;
        // Adds one for each segment that found a taker. SIZ is held apart from this list, so it
        // does not count towards the four.
        for (const kqtest::DispatchedSegment& d : read.segments) taken += d.taken;
        EXPECT_EQ(taken, 4) << "COD, QCD, RGN and the tile's POC";
      } catch (int) {
        error = capture.errors.text;
      }
    }
    completed = allocator.failures == 0;
    if (!completed) {
      // A failure that was swallowed leaves the string empty and fails here too, so each refused
      // request has to surface with exactly this text.
      EXPECT_EQ(error, std::string(kJ2kCoreErrorLeadIn) +
                           "Heap exhausted.  Unable to allocate sufficient memory.");
    }
    // Holds for failed passes as well as the complete one: a partly built structure must give back
    // what it had already obtained.
    EXPECT_EQ(allocator.live_blocks, 0);
    ASSERT_LT(fail_at, 100000) << "the reading never completes";
  }
}

using kqtest::IntOf;

// The segment of `headers` with `code`, the first one at or after `from`.
kqtest::J2kSegment& SegmentWith(kqtest::J2kHeaders& headers, uint16_t code, size_t from = 0) {
  for (size_t i = from; i < headers.segments.size(); ++i) {
    if (headers.segments[i].code == code) return headers.segments[i];
  }
  throw std::runtime_error("no such segment");
}

uint32_t Psot(const std::string& codestream) {
  const kqtest::J2kHeaders headers = kqtest::SplitJ2kHeaders(codestream);
  const std::string& sot = headers.segments[headers.TilePartStart()].body;
  // The body starts after the length field: two bytes of tile index, then the four-byte tile-part
  // length, hence the offset of 2.
  return LoadBigEndian32(reinterpret_cast<const uint8_t*>(sot.data()) + 2);
}

TEST(J2kParamsHostile, CraftedSegmentsInARealCodeStreamAreRefused) {
  const std::string fixture = Fixtures()[1];
  struct Case {
    const char* name;
    void (*edit)(kqtest::J2kHeaders&);
    const char* error;
  };
  const Case cases[] = {
      {"no components",
       [](kqtest::J2kHeaders& h) {
         std::string& body = SegmentWith(h, kMarkerSIZ).body;
         // The first 34 bytes are the capabilities and eight four-byte coordinates. A zero count
         // follows, and the component records are dropped so that the body length agrees with it.
         body = body.substr(0, 34) + std::string(2, '\0');
       },
       "Illegal number of image components! Must be in the range 1 to 16384."},
      {"precision 128",
       [](kqtest::J2kHeaders& h) { SegmentWith(h, kMarkerSIZ).body[36] = char(0x7F); },
       "Illegal image sample bit-depth, 128. Legal range is from 1 to 38 bits per sample."},
      {"canvas width 2^32 - 1",
       [](kqtest::J2kHeaders& h) {
         for (int i = 2; i < 6; ++i) SegmentWith(h, kMarkerSIZ).body[size_t(i)] = char(0xFF);
       },
       "Sorry: Cannot process code-streams whose SIZ marker segment holds coordinates larger "
       "than 2^{31}-1."},
      {"code-block width exponent 30",
       [](kqtest::J2kHeaders& h) { SegmentWith(h, kMarkerCOD).body[6] = 30; },
       "Maximum code-block dimensions must be no less than 4 and the maximum code-block area "
       "must not exceed 4096 samples!"},
      {"255 levels", [](kqtest::J2kHeaders& h) { SegmentWith(h, kMarkerCOD).body[5] = char(255); },
       "Illegal number of DWT levels, 255, detected by coding parameter sub-system; legal "
       "code-streams may have no more than 32 DWT levels in any given tile-component."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Split afresh for each case, so that one edit never carries over into the next.
    kqtest::J2kHeaders headers = kqtest::SplitJ2kHeaders(fixture);
    c.edit(headers);
    const std::string crafted = kqtest::JoinJ2kHeaders(headers, fixture);
    EXPECT_EQ(kqtest::CoreErrorOf([&] { kqtest::ReadHeaders(crafted); }), c.error);
  }

  // A COC inserted into the tile-part header alone is read, counted in the
  // tile-part's length, and released with the structure.
  kqtest::J2kHeaders headers = kqtest::SplitJ2kHeaders(fixture);
  const std::string coc = kqtest::ByteString({0, 0, 2, 4, 4, 0, 1});
  // The body names component 0 and gives it 2 levels, 64 × 64 blocks and the reversible kernel. It
  // goes in just before the last header entry.
  headers.segments.insert(headers.segments.end() - 1, {kMarkerCOC, 0, 0, coc});
  const std::string crafted = kqtest::JoinJ2kHeaders(headers, fixture);
  // The tile-part grows by the 7 body bytes plus 2 for the marker and 2 for the length field, 11
  // in all.
  EXPECT_EQ(Psot(crafted), Psot(fixture) + 4 + coc.size());
  kqtest::HeaderRead read = kqtest::ReadHeaders(crafted);
  ASSERT_TRUE(read.segments.back().taken);
  EXPECT_EQ(IntOf(read.params->cluster(kCodCluster)->access_relation(0, 0, 0, true), Clevels), 2);
}

}  // namespace
