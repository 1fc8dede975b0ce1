// The packet sequencer over hand-made code-streams of empty packets: the
// order of each progression, and the cases where a loose reading of the
// bounds would never end or would index past a component's resolutions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jpeg2000/codestream/block_buffer.h"
#include "jpeg2000/codestream/codestream_state.h"
#include "jpeg2000/codestream/marker_codes.h"
#include "jpeg2000/codestream/packet_sequencer.h"
#include "jpeg2000/codestream/precinct.h"
#include "jpeg2000/codestream/tile_component.h"
#include "jpeg2000/codestream/tile_state.h"
#include "tests/jpeg2000/codestream/codestream_test_support.h"
#include "tests/support/j2k_codestream_tools.h"
#include "tests/support/largest_request_watcher.h"

namespace kqtest {
namespace {

// A COD body: precinct bytes (lowest resolution first) switch precincts on.
std::string CodBody(int order, int layers, int levels, const std::string& precincts = "") {
  std::string cod{char(precincts.empty() ? 0 : 1),
                  char(order),
                  char(layers >> 8),
                  char(layers),
                  0,
                  char(levels),
                  4,
                  4,
                  0,
                  1};
  return cod + precincts;
}

std::string QcdBody(int levels) {
  return std::string(1, char(0x40)) + std::string(size_t(3 * levels + 1), char(10 << 3));
}

// SOC, SIZ, COD, QCD, `more` segments, one tile-part of `packets` empty
// packets and EOC.
std::string EmptyPacketStream(const SizFields& siz, const std::string& cod, int levels, int packets,
                              const std::string& more = "") {
  return std::string("\xFF\x4F", 2) + J2kMarkerSegment(kMarkerSIZ, SizBody(siz)) +
         J2kMarkerSegment(kMarkerCOD, cod) + J2kMarkerSegment(kMarkerQCD, QcdBody(levels)) + more +
         J2kTilePart(0, 0, 1, std::string(size_t(packets), '\0')) + std::string("\xFF\xD9", 2);
}

SizFields Pixels(uint32_t width, uint32_t height, int components) {
  SizFields siz;
  siz.width = siz.tile_width = width;
  siz.height = siz.tile_height = height;
  siz.ssiz.assign(size_t(components), 7);
  return siz;
}

// Steps the sequencer of tile 0 as if each packet were read, and lists
// "layer resolution component precinct-column" of each.
std::vector<std::string> Sequence(const std::string& codestream) {
  OpenedCodestream opened(codestream, true);
  EXPECT_EQ(opened.error, "");
  tile_handle handle = opened.codestream.open_tile({0, 0});
  tile_state& tile = *opened.codestream.state->tile_refs[0].tile;
  std::vector<std::string> order;
  resolution_state* resolution = nullptr;
  RegionCoords index;
  while (precinct_slot* slot = tile.sequencer->next(resolution, index)) {
    precinct* record = slot->live ? slot->live : build_precinct(*resolution, index);
    order.push_back(std::to_string(record->next_layer) + " " + std::to_string(resolution->level) +
                    " " + std::to_string(resolution->component->index) + " " +
                    std::to_string(index.x));
    if (++record->next_layer == tile.num_layers) record->complete = true;
    if (order.size() > 100) break;
  }
  handle.close();
  return order;
}

TEST(J2kSequencer, OrderTables) {
  // Two components, one level, two layers; at resolution 1 two precincts
  // side by side (4 wide), at resolution 0 one.
  const std::string precincts{char(0xFF), char(0xF2)};
  const std::vector<std::vector<std::string>> expected = {
      {"0 0 0 0", "0 0 1 0", "0 1 0 0", "0 1 0 1", "0 1 1 0", "0 1 1 1", "1 0 0 0", "1 0 1 0",
       "1 1 0 0", "1 1 0 1", "1 1 1 0", "1 1 1 1"},
      {"0 0 0 0", "0 0 1 0", "1 0 0 0", "1 0 1 0", "0 1 0 0", "0 1 0 1", "0 1 1 0", "0 1 1 1",
       "1 1 0 0", "1 1 0 1", "1 1 1 0", "1 1 1 1"},
      {"0 0 0 0", "1 0 0 0", "0 0 1 0", "1 0 1 0", "0 1 0 0", "1 1 0 0", "0 1 1 0", "1 1 1 0",
       "0 1 0 1", "1 1 0 1", "0 1 1 1", "1 1 1 1"},
      {"0 0 0 0", "1 0 0 0", "0 1 0 0", "1 1 0 0", "0 0 1 0", "1 0 1 0", "0 1 1 0", "1 1 1 0",
       "0 1 0 1", "1 1 0 1", "0 1 1 1", "1 1 1 1"},
      {"0 0 0 0", "1 0 0 0", "0 1 0 0", "1 1 0 0", "0 1 0 1", "1 1 0 1", "0 0 1 0", "1 0 1 0",
       "0 1 1 0", "1 1 1 0", "0 1 1 1", "1 1 1 1"},
  };
  for (int order = 0; order < 5; ++order) {
    SCOPED_TRACE("order " + std::to_string(order));
    EXPECT_EQ(Sequence(EmptyPacketStream(Pixels(8, 4, 2), CodBody(order, 2, 1, precincts), 1, 12)),
              expected[size_t(order)]);
  }
}

// Opens every block of tile 0 (each must be empty) and answers the packets
// read for them.
int64_t PacketsOfEmptyBlocks(const std::string& codestream) {
  OpenedCodestream opened(codestream, false);
  EXPECT_EQ(opened.error, "");
  if (!opened.error.empty()) return -1;
  MessageCapture capture;
  int64_t packets = -1;
  try {
    tile_handle tile = opened.codestream.open_tile({0, 0});
    for (int c = 0; c < tile.get_num_components(); ++c) {
      for (resolution_handle r = tile.access_component(c).access_resolution(); r.exists();
           r = r.access_next()) {
        for (int b = r.get_res_level() ? 1 : 0; b <= (r.get_res_level() ? 3 : 0); ++b) {
          subband_handle band = r.access_subband(b);
          RegionDims blocks;
          RegionCoords size;
          band.get_valid_blocks(blocks, size);
          for (int y = blocks.pos.y; y < blocks.pos.y + blocks.size.y; ++y) {
            for (int x = blocks.pos.x; x < blocks.pos.x + blocks.size.x; ++x) {
              block_buffer* buffer = band.open_code_block({y, x});
              EXPECT_EQ(buffer->passes, 0);
              band.close_code_block(buffer);
            }
          }
        }
      }
    }
    packets = opened.codestream.state->tile_refs[0].tile->packets_read;
    tile.close();
  } catch (int) {
    ADD_FAILURE() << capture.errors.text;
  }
  return packets;
}

TEST(J2kSequencer, EmptyPacketStreamsEndWithTheExactCount) {
  // A COC gives component 1 two levels where COD gives five.
  const std::string coc = J2kMarkerSegment(kMarkerCOC, std::string{1, 0, 2, 4, 4, 0, 1});
  // Bounds beyond every count, and a progression that starts past the
  // components, which is passed over.
  const std::string poc = J2kMarkerSegment(
      kMarkerPOC, std::string{0, 5, 0, 1, 3, 9, 2, 0, 0, 0, 100, 40, char(200), 2});
  // Blocks anchored at (1, 1) put the first precincts at index -1: the
  // anchor splits resolution 0 into 2 x 2 precincts, and resolution 1 of
  // 8 x 4 into 3 x 2 of 4 x 4.
  std::string anchored = CodBody(2, 1, 1, std::string{char(0xFF), char(0x22)});
  anchored[0] |= 0x18;
  struct Case {
    const char* name;
    std::string codestream;
    int64_t packets;
  };
  const Case cases[] = {
      {"blocks anchored at 1, RPCL", EmptyPacketStream(Pixels(8, 4, 1), anchored, 1, 100), 4 + 6},
      {"COC with fewer levels, RPCL",
       EmptyPacketStream(Pixels(40, 30, 2), CodBody(2, 2, 5), 5, 100, coc), (6 + 3) * 2},
      {"COC with fewer levels, PCRL",
       EmptyPacketStream(Pixels(40, 30, 2), CodBody(3, 2, 5), 5, 100, coc), (6 + 3) * 2},
      {"COC with fewer levels, CPRL",
       EmptyPacketStream(Pixels(40, 30, 2), CodBody(4, 2, 5), 5, 100, coc), (6 + 3) * 2},
      {"20 levels on 3 x 2", EmptyPacketStream(Pixels(3, 2, 1), CodBody(2, 1, 20), 20, 100), 21},
      {"32 levels on 3 x 2", EmptyPacketStream(Pixels(3, 2, 1), CodBody(3, 2, 32), 32, 100), 66},
      {"32 levels, CPRL", EmptyPacketStream(Pixels(3, 2, 1), CodBody(4, 1, 32), 32, 100), 33},
      {"POC bounds beyond the counts",
       EmptyPacketStream(Pixels(40, 30, 2), CodBody(0, 3, 2), 2, 100, poc), 3 * 2 * 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PacketsOfEmptyBlocks(c.codestream), c.packets);
  }
}

TEST(J2kTile, AProfileViolationWarnsOnce) {
  // Profile 0 (Rsiz 1) with 32 × 64 blocks in both components: the first
  // component warns and the profile becomes unrestricted, so the second
  // stays silent.
  SizFields siz = Pixels(16, 16, 2);
  siz.rsiz = 1;
  std::string cod = CodBody(0, 1, 2);
  cod[6] = 3;  // 32 wide
  OpenedCodestream opened(EmptyPacketStream(siz, cod, 2, 6), true);
  ASSERT_EQ(opened.error, "");
  const std::vector<std::string> warnings = WarningsOf([&] {
    opened.codestream.open_tile({0, 0}).close();
  });
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "Profile violation detected (code-stream is technically illegal).  "
                          "Profile-0 code-streams must have nominally square code-block "
                          "dimensions, measuring 32x32 or 64x64.  You should set \"Sprofile\" to "
                          "1 or 2."});
  EXPECT_EQ(opened.codestream.state->profile, 3);
}

TEST(J2kTile, PrecinctCountsPastTheLimitFailBeforeAnyAllocation) {
  // One-sample precincts over 65535 × 65535 samples: 2^32 precincts, whose
  // count wraps to almost nothing in 32 bits.
  LargestRequestWatcher watcher;
  OpenedCodestream opened(
      EmptyPacketStream(Pixels(65535, 65535, 1), CodBody(0, 1, 0, std::string(1, '\0')), 0, 1),
      true);
  ASSERT_EQ(opened.error, "");
  EXPECT_EQ(CoreErrorOf([&] {
              opened.codestream.open_tile({0, 0});
            }),
            "Code-stream has too many precincts in one tile for this decoder.");
  EXPECT_LT(watcher.largest(), LargestRequestWatcher::kHugeRequest);
}

}  // namespace
}  // namespace kqtest
