/*
 * Builds TLM marker segments byte by byte, feeds them to a tlm_index and checks the tile-part
 * addresses, warnings and errors that come out. Translate serves both tests: it adds the segments
 * first and converts them once at the end, because an address is the start position plus the
 * lengths of the tile-parts before it. The bodies leave out the marker's length field and begin
 * with the index byte, then Stlm, then the entries.
 */
#include "jpeg2000/codestream/tlm_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jpeg2000/codestream/marker_codes.h"
#include "tests/jpeg2000/codestream/segment_holder.h"
#include "tests/jpeg2000/j2k_test_support.h"

namespace kqtest {
namespace {

using Addresses = std::vector<std::vector<int>>;  // per tile

// The segments added in turn and translated, the first tile-part at 100.
Addresses Translate(const std::vector<std::string>& bodies, int tiles) {
  tlm_index index;
  std::vector<tile_ref> refs(size_t(tiles), tile_ref{});
  for (const std::string& body : bodies) {
    // The holder is destroyed at the end of each turn, before translate runs, so add_segment has
    // to take what the index needs.
    SegmentHolder held(kMarkerTLM, body);
    EXPECT_TRUE(held.read());
    index.add_segment(held.reader());
  }
  index.translate(100, tiles, refs.data());
  EXPECT_TRUE(index.translated());
  Addresses addresses;
  for (const tile_ref& ref : refs) {
    // The list hangs from first alone; last must still be null, as it was set above.
    EXPECT_EQ(ref.last, nullptr);
    addresses.emplace_back();
    for (tpart_address* node = ref.first; node; node = node->next) {
      addresses.back().push_back(node->address);
    }
  }
  return addresses;
}

constexpr char kIllegalLength[] =
    "TLM marker segments contain one or more illegal lengths (< 14 bytes).  Proceeding with "
    "incomplete tile-part length information.";

TEST(J2kTlm, TranslatesLengthsIntoAddresses) {
  struct Case {
    const char* name;
    std::vector<std::string> bodies;
    int tiles;
    Addresses addresses;
    bool warned = false;
  };
  // In the second case segment 0 counts first though it is added last: tile 1 gets 100, then tile
  // 0 gets 100 + 15 = 115 and 115 + 14 = 129. A tile-part of length 13 still gets its own address,
  // 120, but nothing after it does. In the last case 100 + 0x7FFFFFF0 exceeds 2^31 - 1, so only
  // the first address is kept.
  const std::vector<Case> cases = {
      {"implicit tiles, 4-byte lengths",
       {ByteString({0, 0x40, 0, 0, 0, 20, 0, 0, 0, 30})},
       2,
       {{100}, {120}}},
      {"explicit 1-byte tiles in two segments, index order",
       {ByteString({1, 0x10, 0, 0, 16}), ByteString({0, 0x10, 1, 0, 15, 0, 0, 14})},
       2,
       {{115, 129}, {100}}},
      {"2-byte tiles, 2-byte lengths",
       {ByteString({0, 0x20, 0, 1, 0, 50, 0, 0, 0, 50})},
       2,
       {{150}, {100}}},
      {"length 13 stops",
       {ByteString({0, 0x00, 0, 20, 0, 13, 0, 20})},
       3,
       {{100}, {120}, {}},
       true},
      {"address past 2^31 - 1 stops",
       {ByteString({0, 0x40, 0x7F, 0xFF, 0xFF, 0xF0, 0, 0, 0, 20, 0, 0, 0, 20})},
       3,
       {{100}, {}, {}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Addresses addresses;
    EXPECT_EQ(WarningsOf([&] { addresses = Translate(c.bodies, c.tiles); }),
              c.warned ? std::vector<std::string>{kIllegalLength} : std::vector<std::string>{});
    EXPECT_EQ(addresses, c.addresses);
  }
}

TEST(J2kTlm, RejectsMalformedSegments) {
  struct Case {
    const char* name;
    std::vector<std::string> bodies;
    const char* error;
  };
  // Translate is run with two tiles, which makes tile number 2 illegal. The minimum of 6 bytes
  // includes the two-byte length field, so a body needs at least four.
  const std::vector<Case> cases = {
      {"Stlm 0x30",
       {ByteString({0, 0x30, 0, 0, 0, 20})},
       "Illegal Stlm field encountered in TLM marker segment!"},
      {"entries do not fit",
       {ByteString({0, 0x40, 0, 0, 0, 20, 0})},
       "Malformed TLM marker segment encountered in main header.  Segment length is "
       "inconsistent with the number of bytes used to represent pointer info for each "
       "tile-part."},
      {"tile number too large",
       {ByteString({0, 0x10, 2, 0, 20})},
       "Illegal TLM marker segment data encountered in main header.  An illegal tile number "
       "has been identified, either explicitly or implicitly (through the rule that missing "
       "tile identifiers are legal only when tiles appear in order with only one tile-part "
       "each)."},
      {"too short",
       {ByteString({0, 0x00, 0})},
       "TLM marker segments must be at least 6 bytes long!"},
      {"same index twice",
       {ByteString({0, 0, 0, 20}), ByteString({0, 0, 0, 20})},
       "Found multiple TLM marker segments with identical Ztlm indices within the main header!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CoreErrorOf([&] { Translate(c.bodies, 2); }), c.error);
  }
}

}  // namespace
}  // namespace kqtest
