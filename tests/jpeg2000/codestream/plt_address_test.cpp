// PLT precinct addresses on a seekable source: precincts are passed in
// sequence by their addresses and read there when a block needs them, in
// whatever order blocks are opened, and give what reading in sequence
// gives. Lengths that cannot place precincts, or disagree with their
// tile-parts, fall back to reading in sequence.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "jpeg2000/codestream/block_buffer.h"
#include "jpeg2000/codestream/codestream_state.h"
#include "jpeg2000/codestream/marker_codes.h"
#include "jpeg2000/codestream/precinct.h"
#include "jpeg2000/codestream/tile_component.h"
#include "tests/jpeg2000/codestream/codestream_test_support.h"
#include "tests/jpeg2000/codestream/packet_digest.h"
#include "tests/jpeg2000/opj_oracle.h"
#include "tests/support/j2k_codestream_tools.h"
#include "tests/support/largest_request_watcher.h"
#include "tests/support/memory_guard.h"
#include "tests/support/mutation.h"
#include "tests/support/temp_dir.h"

namespace kqtest {
namespace {

// The blocks, or "error: " and the core error's text.
struct Outcome {
  BlockReading reading;
  std::string error;
};

// When ReadBlocks throws, the assignment never happens, so `reading` keeps its empty map and a
// zero count beside the error text. Tests that expect blocks therefore check `error` first or
// compare with a map known to hold blocks.
Outcome Read(const std::string& codestream, bool seekable, OpenOrder order) {
  MessageCapture capture;
  Outcome outcome;
  try {
    outcome.reading = ReadBlocks(codestream, seekable, order);
  } catch (int) {
    outcome.error = "error: " + capture.errors.text;
  }
  return outcome;
}

// The mutant test picks from this array by size modulo 3, so a fourth order would need a wider
// modulus there to be used.
constexpr OpenOrder kOrders[] = {OpenOrder::forward, OpenOrder::reversed, OpenOrder::round_robin};

const char* OrderName(OpenOrder order) {
  return order == OpenOrder::forward    ? "forward"
         : order == OpenOrder::reversed ? "reversed"
                                        : "round robin";
}

// The reference is the same stream read without seeking, first block to last. The seekable source
// must then give an equal map in all three orders, and the count of blocks read at an address
// shows which path was taken, which equal blocks alone would not.
TEST(J2kPacketDigest, PltAddressesGiveTheBlocksOfReadingInSequence) {
  TempDir dir;
  const std::string colour = WriteColourPpm(dir);
  const std::vector<std::string> base = {"-PLT", "-t", "96,64", "-c",   "[64,64],[32,32]",
                                         "-n",   "3",  "-b",    "16,16"};
  const std::vector<std::string> layers = {"-r", "30,10,1"};
  enum Addressed { every, some, none };  // precincts read at their address
  struct Case {
    const char* name;
    std::vector<std::string> options;
    Addressed addressed;
  };
  // A precinct can be read at one address when its packets stand together. Progressions ending in
  // L keep a precinct's layers adjacent. LRCP and RLCP spread them out, unless there is one layer
  // and so one packet per precinct. Tile-parts split by layer pull them apart even under PCRL.
  const Case cases[] = {
      {"RPCL with TLM", OptionsWith(layers, {"-p", "RPCL", "-TLM"}), every},
      {"RPCL, tile-parts by resolution, SOP and EPH",
       OptionsWith(layers, {"-p", "RPCL", "-TP", "R", "-SOP", "-EPH"}), every},
      {"CPRL, tile-parts by component", OptionsWith(layers, {"-p", "CPRL", "-TP", "C"}), every},
      {"PCRL with TLM", OptionsWith(layers, {"-p", "PCRL", "-TLM"}), every},
      {"LRCP, one layer", {"-p", "LRCP"}, every},
      {"RLCP, one layer, tile-parts by resolution", {"-p", "RLCP", "-TP", "R"}, every},
      {"LRCP, three layers", OptionsWith(layers, {"-p", "LRCP"}), none},
      {"PCRL, tile-parts by layer split precincts", OptionsWith(layers, {"-p", "PCRL", "-TP", "L"}),
       none},
      // In the first tile (numbered from 1 here) alone.
      {"progression changes",
       OptionsWith(layers, {"-p", "RPCL", "-POC", "T1=0,0,1,2,3,CPRL/T1=0,0,3,3,3,LRCP"}), some},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string codestream = OpjCompress(dir, colour, OptionsWith(base, c.options));
    const Outcome in_sequence = Read(codestream, false, OpenOrder::forward);
    ASSERT_EQ(in_sequence.error, "");
    // Keeps the comparisons below from passing on empty or tiny maps.
    ASSERT_GT(in_sequence.reading.blocks.size(), 100u);
    EXPECT_EQ(in_sequence.reading.read_at_address, 0);
    for (OpenOrder order : kOrders) {
      SCOPED_TRACE(OrderName(order));
      const Outcome addressed = Read(codestream, true, order);
      ASSERT_EQ(addressed.error, "");
      EXPECT_TRUE(addressed.reading.blocks == in_sequence.reading.blocks);
      const int64_t blocks = int64_t(in_sequence.reading.blocks.size());
      const int64_t read_at_address = addressed.reading.read_at_address;
      if (c.addressed == every) {
        EXPECT_EQ(read_at_address, blocks);
      }
      if (c.addressed == some) {
        // Strictly between the two ends: the tile with progression changes is read in sequence
        // while the other tiles use their addresses.
        EXPECT_TRUE(read_at_address > 0 && read_at_address < blocks);
      }
      if (c.addressed == none) {
        EXPECT_EQ(read_at_address, 0);
      }
    }
  }
}

// Live precincts and precincts passed by address over the tiles built so far.
struct SlotCounts {
  int64_t live = 0;
  int64_t passed = 0;  // by address, never built
};

// Walks tiles, components, resolutions and precinct slots without opening anything, so counting
// does not change what it counts. A slot that is neither live nor addressed goes into neither sum.
SlotCounts CountSlots(const codestream_state& state) {
  SlotCounts counts;
  for (int t = 0; t < state.tile_count(); ++t) {
    const tile_state* tile = state.tile_refs[t].tile;
    // kDiscardedTile is a marker value in place of a real tile, so it is ruled out before any
    // member is read.
    if (!tile || tile == kDiscardedTile) continue;
    for (int c = 0; c < tile->num_components; ++c) {
      const tile_component_state& component = tile->components[c];
      // The bound is inclusive because `levels` counts decompositions: 2 levels give resolutions
      // 0, 1 and 2.
      for (int r = 0; r <= component.coding.levels; ++r) {
        const resolution_state& resolution = component.resolutions[r];
        // Widened before multiplying, so that a large precinct grid does not overflow int.
        const int64_t slots =
            int64_t(resolution.precinct_indices.size.y) * resolution.precinct_indices.size.x;
        for (int64_t n = 0; n < slots; ++n) {
          const precinct_slot& slot = resolution.slots[n];
          if (slot.live) ++counts.live;
          if (!slot.live && slot.addressed()) ++counts.passed;
        }
      }
    }
  }
  return counts;
}

TEST(J2kTile, PltAddressesPassThePrecinctsNoBlockNeeds) {
  // Four tiles of 32 × 32 precincts: opening one block of the last tile
  // builds its precinct alone on a seekable source; in sequence every
  // precinct on the way is read and kept.
  TempDir dir;
  const std::string codestream = OpjCompress(
      dir, WriteGrayPgm(dir),
      {"-PLT", "-t", "100,75", "-n", "3", "-c", "[32,32],[16,16]", "-p", "RPCL", "-r", "20,5,1"});
  uint64_t hashes[2] = {};
  for (bool seekable : {true, false}) {
    SCOPED_TRACE(seekable ? "seekable" : "in sequence");
    OpenedCodestream opened(codestream, seekable);
    ASSERT_EQ(opened.error, "");
    tile_handle last = opened.codestream.open_tile({1, 1});
    RegionDims valid;
    subband_handle band = TopHighBand(last, valid);
    // Takes the last block row and the first column of the band. With rows starting at 4 and 3 of
    // them, the row is 4 + 3 - 1 = 6.
    block_buffer* buffer = band.open_code_block({valid.pos.y + valid.size.y - 1, valid.pos.x});
    EXPECT_GT(buffer->passes, 0);
    // The bool serves as index: slot 1 holds the seekable hash, slot 0 the one read in sequence.
    // They are compared after both passes.
    hashes[seekable] = HashOfBlock(*buffer);
    band.close_code_block(buffer);
    // Counted while the tile is still open, since CountSlots reads the tile's own structures.
    const SlotCounts counts = CountSlots(*opened.codestream.state);
    if (seekable) {
      EXPECT_EQ(counts.live, 1);
      EXPECT_GT(counts.passed, 30);
    } else {
      EXPECT_GT(counts.live, 30);
      EXPECT_EQ(counts.passed, 0);
    }
    last.close();
  }
  EXPECT_EQ(hashes[0], hashes[1]);
}

// Where a PLT segment stands: its tile-part (by place in the stream), the
// offset of its marker and its body.
struct PltPlace {
  size_t part = 0;
  // Counted from the start of the whole code-stream, not of the tile-part, and valid for the
  // stream that was searched, before any edit.
  size_t offset = 0;
  // Begins with the Zplt byte; the marker and the length field, two bytes each, are left out.
  std::string body;
};

// Places come in stream order, which lets the damage test choose tile-parts by index: with three
// per tile, index 1 is the first tile's second and index 9 the last tile's first.
std::vector<PltPlace> FindPlt(const std::string& codestream) {
  std::vector<PltPlace> places;
  const std::vector<J2kTilePartPlace> parts = WalkJ2kTileParts(codestream);
  for (size_t part = 0; part < parts.size(); ++part) {
    for (const J2kSegment& segment : SplitJ2kTilePartHeader(codestream, parts[part]).segments) {
      if (segment.code == kMarkerPLT) places.push_back({part, segment.offset, segment.body});
    }
  }
  return places;
}

// The stream with the segment at `place` given `body` (removed when empty);
// its tile-part's Psot follows.
std::string ReplacePlt(const std::string& codestream, const PltPlace& place,
                       const std::string& body) {
  // `place` must come from this same stream, as its offset is used as it stands. Psot is the one
  // length brought up to date: TLM entries would keep their old values, so the damage test encodes
  // its source without TLM.
  const std::string segment = body.empty() ? "" : J2kMarkerSegment(kMarkerPLT, body);
  // The 4 covers the marker and the length field, which the body does not include.
  const size_t old_size = place.body.size() + 4;
  const J2kTilePartPlace part = WalkJ2kTileParts(codestream)[place.part];
  const std::string out =
      codestream.substr(0, place.offset) + segment + codestream.substr(place.offset + old_size);
  // Psot stands 6 bytes into the tile-part, after the SOT marker, Lsot and Isot, and is 4 bytes
  // wide. The edit lies behind it, so the offset found in the old stream still holds. A 500-byte
  // part that loses a 24-byte segment gets 476.
  return ChangeJ2kField(out, part.offset + 6, uint32_t(part.length + segment.size() - old_size), 4);
}

// Writes each length in groups of 7 bits, highest first, with the top bit set on all bytes but the
// last. 300 becomes 0x82 0x2C: 300 >> 7 is 2, and the low 7 bits are 44. Zero still takes one
// byte.
std::string PltBody(char zplt, const std::vector<uint32_t>& lengths) {
  std::string body(1, zplt);
  for (uint32_t length : lengths) {
    // A 32-bit value needs up to five groups, so the search for the first non-zero one starts at
    // bit 28.
    int shift = 28;
    while (shift > 0 && (length >> shift) == 0) shift -= 7;
    for (; shift > 0; shift -= 7) body += char(0x80 | ((length >> shift) & 0x7F));
    body += char(length & 0x7F);
  }
  return body;
}

// Each case damages PLT segments and leaves the packets alone, so reading in sequence must give
// the source's blocks throughout. On a seekable source the outcome depends on whether the damage
// can be noticed from the lengths.
TEST(J2kPacketDigest, DamagedPltFallsBackToReadingInSequenceOrFails) {
  TempDir dir;
  const std::string source =
      OpjCompress(dir, WriteGrayPgm(dir),
                  {"-PLT", "-SOP", "-t", "100,75", "-n", "3", "-c", "[32,32],[16,16]", "-p", "RPCL",
                   "-r", "20,5,1", "-TP", "R"});
  const std::vector<PltPlace> places = FindPlt(source);
  ASSERT_EQ(places.size(), 12u);  // one per tile-part: four tiles, three resolutions
  // Damage goes to the second tile-part of the first tile unless a case
  // says otherwise; the other tiles keep their addresses.
  const PltPlace& second = places[1];
  const std::vector<uint32_t> lengths = J2kPltLengths(second.body);
  ASSERT_GT(lengths.size(), 6u);
  // The case that moves bytes takes 3 from this length; more than 3 keeps it above zero and stops
  // the unsigned value from wrapping.
  ASSERT_GT(lengths[3], 3u);
  // Works on a copy, so the cases do not build on one another's damage, and writes the result back
  // with Zplt 0 in place of the second tile-part's segment.
  auto with_lengths = [&](const std::function<void(std::vector<uint32_t>&)>& change) {
    std::vector<uint32_t> changed = lengths;
    change(changed);
    return ReplacePlt(source, second, PltBody(0, changed));
  };
  // `fallback` wants the right blocks with part of them still read at addresses, `error` wants an
  // exact message, and `any` accepts blocks or a core error.
  enum class Expect { fallback, any, error };
  struct Case {
    const char* name;
    std::string codestream;
    Expect expect;
    std::string error;
  };
  const Case cases[] = {
      {"a length grown", with_lengths([](auto& l) { ++l.back(); }), Expect::fallback, ""},
      {"a length shrunk", with_lengths([](auto& l) { --l[0]; }), Expect::fallback, ""},
      {"a packet's length missing", with_lengths([](auto& l) { l.pop_back(); }), Expect::fallback,
       ""},
      {"a length too many", with_lengths([](auto& l) { l.push_back(9); }), Expect::fallback, ""},
      {"Zplt out of order", ReplacePlt(source, second, PltBody(1, lengths)), Expect::fallback, ""},
      {"the segment removed", ReplacePlt(source, second, ""), Expect::fallback, ""},
      {"the first tile-part's segment removed", ReplacePlt(source, places[0], ""), Expect::fallback,
       ""},
      // The last tile is read in sequence while the others' precincts are
      // read at their addresses in between.
      {"the last tile's first segment removed", ReplacePlt(source, places[9], ""), Expect::fallback,
       ""},
      {"bytes moved between two precincts", with_lengths([](auto& l) {
         // The sum stays the same, so the total still agrees with the tile-part and gives no sign
         // that the precincts between the two have shifted by 3 bytes. That is why the case
         // accepts any outcome.
         l[0] += 3;
         l[3] -= 3;
       }),
       Expect::any, ""},
      {"a length past every address, in a last tile-part running to the end",
       [&] {
         std::vector<uint32_t> huge = J2kPltLengths(places.back().body);
         // Encoded in five bytes, 0x87 0xFF 0xFF 0xFE 0x00, as the highest group is not zero.
         huge[0] = 0x7FFFFF00;
         const std::string damaged = ReplacePlt(source, places.back(), PltBody(0, huge));
         // A Psot of 0 lets the last tile-part run to the end of the code-stream, so it states no
         // length to hold the huge value against. It is cleared last, because ReplacePlt writes a
         // real Psot.
         return ChangeJ2kField(damaged, WalkJ2kTileParts(damaged).back().offset + 6, 0, 4);
       }(),
       Expect::any, ""},
      {"a length cut short", ReplacePlt(source, second, second.body + "\x81"), Expect::error,
       "Malformed PLT marker segment encountered in tile-part header.  Segment terminates part "
       "of the way through a multi-byte packet length!"},
  };
  const Outcome in_sequence = Read(source, false, OpenOrder::forward);
  ASSERT_EQ(in_sequence.error, "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This also covers the segment cut short: its error is expected from the seekable source
    // alone.
    EXPECT_TRUE(Read(c.codestream, false, OpenOrder::forward).reading.blocks ==
                in_sequence.reading.blocks)
        << "the damage is in the PLT segments alone";
    for (OpenOrder order : kOrders) {
      SCOPED_TRACE(OrderName(order));
      const Outcome got = Read(c.codestream, true, order);
      switch (c.expect) {
        case Expect::fallback:
          ASSERT_EQ(got.error, "");
          EXPECT_TRUE(got.reading.blocks == in_sequence.reading.blocks);
          EXPECT_GT(got.reading.read_at_address, 0) << "the other tiles keep their addresses";
          // Fewer than all blocks, because those of the damaged tile are read in sequence.
          EXPECT_LT(got.reading.read_at_address, int64_t(in_sequence.reading.blocks.size()));
          break;
        case Expect::error:
          EXPECT_EQ(got.error, "error: " + std::string(kJ2kCoreErrorLeadIn) + c.error);
          break;
        case Expect::any:
          // Nothing to compare; what counts is that Read came back, with blocks or with a caught
          // core error.
          break;
      }
    }
  }
}

TEST(J2kPacketHostile, PltMutantsEndInAnErrorOrBlocks) {
  TempDir dir;
  const std::string gray = WriteGrayPgm(dir);
  const std::string fixtures[] = {
      OpjCompress(dir, gray,
                  {"-PLT", "-TLM", "-SOP", "-EPH", "-t", "100,75", "-n", "3", "-c",
                   "[32,32],[16,16]", "-p", "RPCL", "-r", "20,5,1", "-TP", "R"}),
      OpjCompress(dir, gray,
                  {"-PLT", "-t", "64,64", "-n", "2", "-c", "[32,32]", "-p", "CPRL", "-TP", "C"}),
  };
  LargestRequestWatcher watcher;
  uint64_t seed = 4150;
  for (const std::string& fixture : fixtures) {
    // Shows that the undamaged stream does use its addresses; otherwise the mutants would hardly
    // exercise that path.
    ASSERT_GT(Read(fixture, true, OpenOrder::forward).reading.read_at_address, 0);
    for (const Mutant& mutant : MakeMutants(fixture, seed++, 150)) {
      SCOPED_TRACE(mutant.description);
      // Spreads the mutants over the three orders in a repeatable way: 1000 bytes gives 1000 % 3 =
      // 1, the reversed order.
      const OpenOrder order = kOrders[mutant.bytes.size() % 3];
      TestAllocator allocator;
      {
        MemoryManagerGuard guard(allocator.table());
        // The outcome is dropped on purpose: blocks and core errors are both fine, and the checks
        // below look at memory alone.
        Read(mutant.bytes, true, order);
      }
      EXPECT_EQ(allocator.live_blocks, 0);
      ASSERT_LT(watcher.largest(), LargestRequestWatcher::kHugeRequest);
    }
  }
}

}  // namespace
}  // namespace kqtest
