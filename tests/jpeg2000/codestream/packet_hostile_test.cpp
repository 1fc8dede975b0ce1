// Packed packet headers rewritten from an encoder's SOP/EPH stream, and
// damaged code-streams opened tile by tile and block by block: each ends in
// a core error or a digest, asks for no huge block and leaks nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jpeg2000/codestream/marker_codes.h"
#include "tests/jpeg2000/codestream/packed_header_streams.h"
#include "tests/jpeg2000/codestream/packet_digest.h"
#include "tests/jpeg2000/j2k_test_support.h"
#include "tests/jpeg2000/opj_oracle.h"
#include "tests/support/j2k_codestream_tools.h"
#include "tests/support/largest_request_watcher.h"
#include "tests/support/memory_guard.h"
#include "tests/support/mutation.h"
#include "tests/support/temp_dir.h"

namespace kqtest {
namespace {

// Folds both outcomes into one string, so that tests can compare results or search them for
// "error". The capture is in place before decoding starts, so the message is there when the
// integer is caught. An exception of another type passes through and fails the test.
std::string CoreErrorOrDigest(const std::string& codestream, bool seekable) {
  MessageCapture capture;
  try {
    return DescribeDigest(DigestCodestream(codestream, seekable));
  } catch (int) {
    return "error: " + capture.errors.text;
  }
}

// Encoded on the first call and then kept, since the digest test and HostileFixtures both start
// from it. The temporary directory goes away when the lambda returns; the stream lives on in the
// static string.
const std::string& SopEphStream() {
  static const std::string stream = [] {
    TempDir dir;
    return OpjCompress(dir, WriteGrayPgm(dir),
                       {"-SOP", "-EPH", "-n", "3", "-c", "[32,32],[16,16]", "-r", "30,10,1"});
  }();
  return stream;
}

TEST(J2kPacketDigest, PackedHeadersGiveTheSameBlocks) {
  const std::string& source = SopEphStream();
  const std::string reference = CoreErrorOrDigest(source, true);
  // Without this check, a source that fails to open would match rewritten streams that fail with
  // the same text.
  ASSERT_EQ(reference.find("error"), std::string::npos) << reference;
  for (bool seekable : {true, false}) {
    EXPECT_EQ(CoreErrorOrDigest(MovePacketHeaders(source, Packed::ppm), seekable), reference);
    EXPECT_EQ(CoreErrorOrDigest(MovePacketHeaders(source, Packed::ppt), seekable), reference);
  }
  EXPECT_EQ(CoreErrorOrDigest(MovePacketHeaders(source, Packed::both), true),
            std::string("error: ") + kJ2kCoreErrorLeadIn +
                "Use of both PPM and PPT marker segments is illegal!");
}

const std::vector<std::string>& HostileFixtures() {
  static const std::vector<std::string> fixtures = [] {
    TempDir dir;
    const std::string gray = WriteGrayPgm(dir);
    std::vector<std::string> options;
    const std::string small = WriteOpjSource(dir, OpjSource::subsampled, options);
    return std::vector<std::string>{
        OpjCompress(dir, gray,
                    {"-t", "64,48", "-c", "[32,32],[16,16]", "-n", "3", "-r", "20,5", "-SOP",
                     "-EPH", "-PLT", "-TLM", "-TP", "R"}),
        MovePacketHeaders(SopEphStream(), Packed::ppt),
        OpjCompress(dir, gray, {"-M", "63", "-b", "16,16", "-n", "2", "-r", "8,2"}),
        OpjCompress(dir, small,
                    OptionsWith(options, {"-p", "RPCL", "-n", "3", "-POC",
                                          "T1=0,0,1,2,3,CPRL/T1=0,0,2,4,3,PCRL"})),
    };
  }();
  return fixtures;
}

TEST(J2kPacketHostile, MutantsEndInAnErrorOrADigest) {
  LargestRequestWatcher watcher;
  uint64_t seed = 410;
  for (const std::string& fixture : HostileFixtures()) {
    ASSERT_EQ(CoreErrorOrDigest(fixture, true).find("error"), std::string::npos);
    for (const Mutant& mutant : MakeMutants(fixture, seed++, 200)) {
      SCOPED_TRACE(mutant.description);
      // The seed has already moved on when its parity is tested here: the first fixture's mutants
      // come from 410 but see 411 and are read in sequence, the second's see 412 and are read as
      // seekable, and so on by turns.
      CoreErrorOrDigest(mutant.bytes, seed % 2 == 0);
      ASSERT_LT(watcher.largest(), LargestRequestWatcher::kHugeRequest);
    }
  }
}

TEST(J2kPacketHostile, CutStreamsLeakNothing) {
  for (const std::string& fixture : HostileFixtures()) {
    // The step is odd, so the parity of the length changes with each cut: 0 is read as seekable,
    // 97 in sequence, 194 as seekable again.
    for (size_t length = 0; length < fixture.size(); length += 97) {
      SCOPED_TRACE("cut at " + std::to_string(length));
      TestAllocator allocator;
      {
        // The inner block ends the guard before the live blocks are counted, while the allocator
        // it points to still exists.
        MemoryManagerGuard guard(allocator.table());
        CoreErrorOrDigest(fixture.substr(0, length), length % 2 == 0);
      }
      EXPECT_EQ(allocator.live_blocks, 0);
    }
  }
}

TEST(J2kPacketHostile, EveryFailedAllocationIsTheHeapErrorAndLeaksNothing) {
  TempDir dir;
  const std::string small = OpjCompress(
      dir, WriteGrayPgm(dir), {"-t", "100,75", "-n", "2", "-r", "10,2", "-TP", "R", "-SOP"});
  // The precinct records' own text names what they hold.
  const std::string heap_error = std::string("error: ") + kJ2kCoreErrorLeadIn +
                                 "Heap exhausted.  Unable to allocate sufficient memory";
  bool completed = false;
  // Fails one request per run and moves on by one. A run without a failure made too few requests
  // to reach number `fail_at`, so the earlier ones have all had their turn and the loop ends.
  for (long fail_at = 0; !completed; ++fail_at) {
    SCOPED_TRACE("failing request " + std::to_string(fail_at));
    TestAllocator allocator;
    allocator.fail_only = fail_at;
    std::string result;
    {
      MemoryManagerGuard guard(allocator.table());
      result = CoreErrorOrDigest(small, true);
    }
    EXPECT_EQ(allocator.live_blocks, 0);
    completed = allocator.failures == 0;
    if (!completed) {
      // Compared as a prefix, because the message may go on to name what was being allocated.
      EXPECT_EQ(result.substr(0, heap_error.size()), heap_error);
    }
    ASSERT_LT(fail_at, 20000) << "reading never completes";
  }
}

}  // namespace
}  // namespace kqtest
