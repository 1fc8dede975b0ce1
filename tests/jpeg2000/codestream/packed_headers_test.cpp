/*
 * Builds PPM and PPT segments by hand, adds them to packed_header_segments and takes the packet
 * headers back one tile-part at a time. Collector holds the segments and the buffer server between
 * calls, so each take goes on where the last one stopped. The tests cover segments added out of
 * order and the errors for broken ones, some of which come on adding and others only on taking.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jpeg2000/codestream/buffer_server.h"
#include "jpeg2000/codestream/marker_codes.h"
#include "jpeg2000/codestream/packed_header_input.h"
#include "jpeg2000/codestream/packed_header_segments.h"
#include "tests/jpeg2000/codestream/segment_holder.h"
#include "tests/jpeg2000/j2k_test_support.h"

namespace kqtest {
namespace {

constexpr char kInsufficient[] = "Insufficient packet header data in PPM marker segments!";
constexpr char kIncorrectNppm[] =
    "Insufficient packet header data in PPM marker segments, or else Nppm values must be "
    "incorrect!";
constexpr char kStraddle[] =
    "Encountered malformed PPM marker: 4-byte Nppm values may not straddle multiple PPM marker "
    "segments.  Problem is most likely due to a previously incorrect Nppm value.";

// Makes an Nppm value, most significant byte first: 1 becomes 0, 0, 0, 1.
std::string Be32Bytes(uint32_t value) {
  return ByteString(
      {int(value >> 24), int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF)});
}

// Adds the segments (code, body) and then takes `tparts` tile-parts, each by
// transfer or skip; answers the bytes of each transfer ("-" for a skip).
struct Collector {
  std::vector<std::string> Take(const std::vector<bool>& transfers) {
    std::vector<std::string> got;
    for (bool transfer : transfers) {
      if (!transfer) {
        segments.skip_tpart();
        got.push_back("-");
        continue;
      }
      // Each tile-part gets a new input, so bytes from one can't show up in the result of another.
      // All draw on the same server.
      packed_header_input input(&server);
      segments.transfer_tpart(&input);
      // One read is made per transfer, so a tile-part in these tests must fit in 600 bytes to be
      // seen whole.
      uint8_t out[600];
      got.emplace_back(reinterpret_cast<char*>(out), size_t(input.read(out, sizeof out)));
    }
    return got;
  }
  void Add(uint16_t code, const std::string& body) {
    // The body starts with the index byte, Zppm or Zppt; the holder supplies a reader placed on
    // the segment.
    SegmentHolder held(code, body);
    ASSERT_TRUE(held.read());
    segments.add(held.reader());
  }
  buffer_server server;
  packed_header_segments segments;
};

TEST(J2kPackedHeaders, TakesTilePartsInIndexOrder) {
  Collector c;
  // The segments come in the order 1, 0, 2 but are used by index. Segment 0 holds two tile-parts,
  // "ab" and one with an Nppm of 0, which gives an empty string and still counts as a tile-part.
  // The fifth take finds nothing left and fails.
  c.Add(kMarkerPPM, ByteString({1}) + Be32Bytes(1) + "c");
  c.Add(kMarkerPPM, ByteString({0}) + Be32Bytes(2) + "ab" + Be32Bytes(0));
  c.Add(kMarkerPPM, ByteString({2}) + Be32Bytes(40) + std::string(40, 'x'));
  EXPECT_EQ(c.Take({true, true, true, true}),
            (std::vector<std::string>{"ab", "", "c", std::string(40, 'x')}));
  EXPECT_EQ(CoreErrorOf([&] { c.Take({true}); }), kInsufficient);

  // PPT bodies carry no Nppm, so a single take joins all of them by index.
  Collector ppt;
  ppt.Add(kMarkerPPT, ByteString({1}) + "def");
  ppt.Add(kMarkerPPT, ByteString({0}) + "abc");
  EXPECT_EQ(ppt.Take({true}), (std::vector<std::string>{"abcdef"}));
}

TEST(J2kPackedHeaders, ReportsBrokenSegments) {
  struct Case {
    const char* name;
    std::vector<std::string> bodies;  // PPM bodies, added in order
    std::vector<bool> transfers;
    const char* error;
  };
  // The first two cases fail while adding and so take nothing. An Nppm of 2^31 or more must be
  // seen as too large, not as a negative count, also when its tile-part is only skipped. In the
  // last case two of the four Nppm bytes are there, and no segment follows to supply the rest.
  const std::vector<Case> cases = {
      {"same index twice",
       {ByteString({0, 0, 0, 0, 0}), ByteString({0, 0, 0, 0, 0})},
       {},
       "Found multiple PPM/PPT marker segments with identical Zppt/Zppm indices within the same "
       "header scope (main or tile-part header)!"},
      {"empty body", {""}, {}, "PPM/PPT marker segments must be at least 3 bytes long!"},
      {"Nppm straddles on transfer",
       {ByteString({0, 0, 0, 0}), ByteString({1, 1, 'z'})},
       {true},
       kStraddle},
      {"Nppm past the data", {ByteString({0}) + Be32Bytes(5) + "abc"}, {true}, kIncorrectNppm},
      {"Nppm of 2^31", {ByteString({0}) + Be32Bytes(0x80000000u) + "abc"}, {true}, kIncorrectNppm},
      {"Nppm of 2^32 - 1 skipped",
       {ByteString({0}) + Be32Bytes(0xFFFFFFFFu) + "abc"},
       {false},
       kIncorrectNppm},
      {"Nppm cut while skipping", {ByteString({0, 0, 0})}, {false}, kInsufficient},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Collector collector;
    // Adding and taking share one lambda because the error may come from either.
    EXPECT_EQ(CoreErrorOf([&] {
                for (const std::string& body : c.bodies) collector.Add(kMarkerPPM, body);
                collector.Take(c.transfers);
              }),
              c.error);
  }
  // Skipping lets Nppm straddle segments.
  Collector straddle;
  // The Nppm is made of three zero bytes here and the 1 that follows the index of the next
  // segment. The skip therefore drops only 'z', and the transfer starts cleanly at the next Nppm
  // and gives "y".
  straddle.Add(kMarkerPPM, ByteString({0, 0, 0, 0}));
  straddle.Add(kMarkerPPM, ByteString({1, 1, 'z'}) + Be32Bytes(1) + "y");
  EXPECT_EQ(straddle.Take({false, true}), (std::vector<std::string>{"-", "y"}));
}

}  // namespace
}  // namespace kqtest
