// One code-block's share of a packet header, decoded from hand-made bit
// strings: tag trees, pass counts, segment lengths and their limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jpeg2000/codestream/block_buffer.h"
#include "jpeg2000/codestream/block_packet_header.h"
#include "jpeg2000/codestream/packed_header_input.h"
#include "tests/support/mutation.h"

namespace {

// Packs a string of '0' and '1' (spaces ignored) as a header is written:
// a byte after 0xFF carries 7 bits.
std::vector<uint8_t> PackBits(const std::string& bits) {
  std::vector<uint8_t> out;
  int capacity = 8;
  int used = 0;
  uint8_t byte = 0;
  for (char bit : bits) {
    if (bit == ' ') continue;
    byte = uint8_t((byte << 1) | (bit == '1'));
    if (++used == capacity) {
      out.push_back(byte);
      capacity = byte == 0xFF ? 7 : 8;
      used = 0;
      byte = 0;
    }
  }
  if (used > 0) out.push_back(uint8_t(byte << (capacity - used)));
  return out;
}

std::string Repeat(char bit, int count) { return std::string(size_t(count), bit); }

// More body bytes left in the tile-part than any case here asks for.
constexpr uint32_t kManyBytes = uint32_t(1) << 30;

// A header source holding `bits`, and the server the records come from.
struct HeaderFixture {
  explicit HeaderFixture(const std::string& bits) : input(server) {
    const std::vector<uint8_t> bytes = PackBits(bits);
    input.append(bytes.data(), int(bytes.size()));
    in.start();
  }
  ~HeaderFixture() { block.records.release(server); }
  uint32_t Decode(int layer, uint32_t byte_bound = kManyBytes) {
    return decode_block_packet_header(&block, in, server, layer, byte_bound);
  }
  // The first `count` bytes of the block's layer records.
  std::vector<uint8_t> Records(size_t count) const {
    std::vector<uint8_t> bytes;
    for (const j2k_buffer* b = block.records.first(); b && bytes.size() < count; b = b->next) {
      for (int i = 0; i < kJ2kBufferBytes && bytes.size() < count; ++i)
        bytes.push_back(b->bytes[i]);
    }
    return bytes;
  }

  buffer_server server_object;
  buffer_server* server = &server_object;
  packed_header_input input;
  j2k_header_in in{&input};
  block_coding_state block;
};

TEST(J2kPacketHeader, BitReaderSkipsStuffedBitsAndRunsDry) {
  HeaderFixture f("");
  const uint8_t bytes[] = {0xFF, 0x7F, 0x80, 0xFF, 0x00};
  f.input.append(bytes, 5);
  EXPECT_EQ(f.in.get_bits(8), 0xFFu);
  EXPECT_EQ(f.in.get_bits(7), 0x7Fu) << "the top bit after 0xFF is stuffed";
  EXPECT_EQ(f.in.get_bits(8), 0x80u);
  EXPECT_EQ(f.in.get_bits(8), 0xFFu);
  f.in.finish();  // reads the byte that holds the stuffed bit
  EXPECT_THROW(f.in.get_bit(), header_source_dry);
}

TEST(J2kPacketHeader, FirstInclusionAfterEmptyPackets) {
  // Inclusion value 3 coded over layers 0-2 as zeros, fixed at layer 3;
  // 2 missing MSBs; one pass of 5 bytes in 3 bits.
  HeaderFixture f("0 0 0 1 001 0 0 101");
  for (int layer = 0; layer < 3; ++layer) EXPECT_EQ(f.Decode(layer), 0u) << layer;
  EXPECT_EQ(f.Decode(3), 5u);
  EXPECT_EQ(f.block.missing_msbs.value, 2);
  EXPECT_EQ(f.block.passes_so_far, 1);
  EXPECT_EQ(f.Records(7), (std::vector<uint8_t>{0, 3, 0, 0, 0, 5, 1}));
}

TEST(J2kPacketHeader, HeaderErrors) {
  struct Case {
    const char* name;
    std::string bits;
    int layer;
    const char* error;  // "21", "74", "13", or "none"
    uint32_t byte_bound = kManyBytes;
  };
  const std::string length_32768 = "1 1 0 " + Repeat('1', 13) + "0 1" + Repeat('0', 15);
  const std::string lengths_98301 = "1 1 1100 " + Repeat('1', 12) + "0" + Repeat('1', 45);
  const Case cases[] = {
      {"inclusion value 2 at layer 3", "001", 3, "21"},
      {"75 missing MSBs", "1" + Repeat('0', 75) + "1", 0, "74"},
      {"a length of 32768 over 32767 bytes left", length_32768, 0, "13", 32767},
      {"a length of 32768 with the bytes left for it", length_32768, 0, "none", 32768},
      {"a 40-bit length of 2^32 - 1", "1 1 0 " + Repeat('1', 37) + "0 " + Repeat('0', 8) +
       Repeat('1', 32), 0, "13"},
      {"Lblock past 255", "1 1 0 " + Repeat('1', 253), 0, "13"},
      {"three segments beyond 65535 bytes left", lengths_98301, 0, "13", 65535},
      {"three segments of 98301 bytes with the bytes left", lengths_98301, 0, "none", 98301},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeaderFixture f(c.bits);
    if (std::string(c.name).find("segments") != std::string::npos)
      f.block.modes = kModeTerminateEachPass;
    std::string error = "none";
    try {
      f.Decode(c.layer, c.byte_bound);
    } catch (illegal_inclusion_value&) {
      error = "21";
    } catch (too_many_missing_msbs&) {
      error = "74";
    } catch (unreasonable_header_value&) {
      error = "13";
    } catch (header_source_dry&) {
      error = "dry";
    }
    EXPECT_EQ(error, c.error);
  }
}

TEST(J2kPacketHeader, PassCountsAndLengthFields) {
  {
    SCOPED_TRACE("164 passes, twice");
    // 164 passes in one segment: 3 + floor(log2 164) = 10 length bits. No
    // count of passes is refused: planes decide what is decoded.
    HeaderFixture f("1 1 1111 11111 1111111 0 0000001000 1 1111 11111 1111111 0 0000000100");
    EXPECT_EQ(f.Decode(0), 8u);
    EXPECT_EQ(f.block.passes_so_far, 164);
    EXPECT_EQ(f.Records(7), (std::vector<uint8_t>{0, 0, 0, 0, 0, 8, 164}));
    EXPECT_EQ(f.Decode(1), 4u);
    EXPECT_EQ(f.block.passes_so_far, 328);
  }
  {
    SCOPED_TRACE("74 missing MSBs, a length of 32767");
    HeaderFixture f("1" + Repeat('0', 74) + "1 0 " + Repeat('1', 12) + "0" + Repeat('1', 15));
    EXPECT_EQ(f.Decode(0), 32767u);
    EXPECT_EQ(f.block.missing_msbs.value, 74);
    EXPECT_EQ(f.block.lblock, 15);
  }
  {
    SCOPED_TRACE("a 40-bit length field holding 5");
    HeaderFixture f("1 1 0 " + Repeat('1', 37) + "0 " + Repeat('0', 37) + "101");
    EXPECT_EQ(f.Decode(0), 5u);
  }
}

TEST(J2kPacketHeader, SegmentsFollowTheModes) {
  struct Case {
    const char* name;
    uint8_t modes;
    std::string bits;  // after inclusion and missing MSBs "1 1"
    std::vector<uint8_t> records;
  };
  const Case cases[] = {
      // 12 passes: 10 arithmetic ones, then a raw pair; 3 + 3 and 3 + 1 bits.
      {"bypass", kModeBypass, "1111 00110 0 000111 0010",
       {0, 0, 0x80, 0, 0, 7, 10, 0, 0, 0, 2, 2}},
      {"terminate each pass",
       kModeTerminateEachPass,
       "1100 0 001 010 011",
       {0, 0, 0x80, 0, 0, 1, 1, 0x80, 0, 0, 2, 1, 0, 0, 0, 3, 1}},
      {"one segment", 0, "1100 0 0100", {0, 0, 0, 0, 0, 4, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeaderFixture f("1 1 " + c.bits);
    f.block.modes = c.modes;
    f.Decode(0);
    EXPECT_EQ(f.Records(c.records.size()), c.records);
  }
}

TEST(J2kPacketHeader, ThrownAwayBlocksKeepNoRecords) {
  HeaderFixture f("1 1 0 0 011 1 0 0 100");
  f.block.thrown_away = true;
  EXPECT_EQ(f.Decode(0), 3u);
  EXPECT_EQ(f.Decode(1), 4u) << "the bits are still consumed";
  EXPECT_TRUE(f.block.records.empty());
  EXPECT_EQ(f.block.passes_so_far, 2);
}

TEST(J2kPacketHeader, TagTreesShareTheirParents) {
  EXPECT_EQ(tag_tree_node_count(0, 5), 0u);
  EXPECT_EQ(tag_tree_node_count(1, 1), 1u);
  EXPECT_EQ(tag_tree_node_count(3, 1), 6u);
  EXPECT_EQ(tag_tree_node_count(2, 3), 6u + 2 + 1);
  EXPECT_EQ(tag_tree_node_count(65536, 65536), 5726623061u);

  std::vector<block_coding_state> nodes(tag_tree_node_count(2, 2));
  build_tag_tree(2, 2, nodes.data());
  block_coding_state* root = &nodes[4];
  EXPECT_EQ(root->parent, nullptr);
  for (int leaf = 0; leaf < 4; ++leaf) EXPECT_EQ(nodes[size_t(leaf)].parent, root);
  // Block 0 fixes the shared root at 0 but is not included; block 1 then
  // starts from the root's value and needs one inclusion bit of its own,
  // like its missing-MSB leaf under a root coded once.
  HeaderFixture f("1 0  1 1 1 0 0 000");
  EXPECT_EQ(decode_block_packet_header(&nodes[0], f.in, f.server, 0, kManyBytes), 0u);
  EXPECT_TRUE(root->inclusion.known);
  EXPECT_EQ(root->inclusion.value, 0);
  EXPECT_EQ(nodes[0].inclusion.value, 1);
  EXPECT_EQ(decode_block_packet_header(&nodes[1], f.in, f.server, 0, kManyBytes), 0u);
  EXPECT_EQ(nodes[1].missing_msbs.value, 0);
  EXPECT_EQ(nodes[1].passes_so_far, 1);
  nodes[1].records.release(f.server);
}

// Decodes the block's header for each layer in turn, each followed by its
// body from `body` (which may run short).
void ReadLayers(HeaderFixture& f, int layers, const std::string& body_bytes) {
  packed_header_input body(f.server);
  body.append(reinterpret_cast<const uint8_t*>(body_bytes.data()), int(body_bytes.size()));
  for (int layer = 0; layer < layers; ++layer) {
    read_block_body(&f.block, body, f.server, f.Decode(layer));
  }
}

TEST(J2kPacketHeader, BlockBuffersGatherCompletePasses) {
  // Layer 0: two passes in 3 bytes; layer 1: one pass in 2 bytes.
  const std::string kTwoLayers = "1 1 10 0 0011  1 0 0 010";
  struct Case {
    const char* name;
    std::string bits;
    uint8_t modes;
    int layers, apparent_layers;
    std::string body;
    int passes;
    std::vector<uint32_t> lengths;
    std::vector<uint16_t> slopes;
    std::string bytes;
  };
  const Case cases[] = {
      {"two layers", kTwoLayers, 0, 2, 2, "abcde", 3, {3, 0, 2}, {0, 65535, 65534}, "abcde"},
      {"beyond the apparent layers", kTwoLayers, 0, 2, 1, "abcde", 2, {3, 0}, {0, 65535}, "abc"},
      {"a cut body keeps complete passes",
       "1 1 1100 0 010 010 010",
       kModeTerminateEachPass,
       1,
       1,
       "abcde",
       2,
       {2, 2},
       {0, 0},
       "abcd"},
      {"never included", "0", 0, 1, 1, "", 0, {}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeaderFixture f(c.bits);
    f.block.modes = c.modes;
    ReadLayers(f, c.layers, c.body);
    block_buffer buffer;
    buffer.k_max_plus_roi = 20;
    buffer.unpack(f.block, c.apparent_layers);
    ASSERT_EQ(buffer.passes, c.passes);
    for (int p = 0; p < c.passes; ++p) {
      EXPECT_EQ(buffer.pass_lengths[uint64_t(p)], c.lengths[size_t(p)]) << p;
      EXPECT_EQ(buffer.pass_slopes[uint64_t(p)], c.slopes[size_t(p)]) << p;
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.bytes.data()), c.bytes.size()),
              c.bytes);
  }
}

TEST(J2kPacketHeader, SegmentsBeyondTheMagnitudePlanesAreLeftOut) {
  // Two missing MSBs; layer 0 codes 9 passes in 1 byte, layers 1 and 2 one
  // pass and one byte each.
  const std::string bits = "1 001 1111 00011 0 000001  1 0 0 001  1 0 0 001";
  struct Case {
    const char* name;
    int k_max_plus_roi;
    int passes;
    std::string bytes;
    int last_layer;  // of the last pass kept
  };
  const Case cases[] = {
      {"all planes", 8, 11, "abc", 2},
      // 3 × (6 - 2) - 2 = 10 passes: layer 2 begins beyond them.
      {"the bound at a layer's end", 6, 10, "ab", 1},
      // 7 passes: the segment that crosses the bound stays whole, for the
      // block decoder to stop inside.
      {"the bound inside a segment", 5, 9, "a", 0},
      {"no plane below the missing ones", 2, 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeaderFixture f(bits);
    ReadLayers(f, 3, "abc");
    EXPECT_EQ(f.block.passes_so_far, 11);
    block_buffer buffer;
    buffer.k_max_plus_roi = c.k_max_plus_roi;
    buffer.unpack(f.block, 3);
    ASSERT_EQ(buffer.passes, c.passes);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.bytes.data()), c.bytes.size()),
              c.bytes);
    if (c.passes > 0) {
      EXPECT_EQ(buffer.pass_slopes[uint64_t(c.passes - 1)], 65535 - c.last_layer);
    }
  }
}

TEST(J2kPacketHeader, BlockBuffersGrowWithTheRecords) {
  // 100 layers of one pass and one byte each.
  std::string bits = "1 1 0 0 001";
  for (int layer = 1; layer < 100; ++layer) bits += " 1 0 0 001";
  HeaderFixture f(bits);
  ReadLayers(f, 100, std::string(100, 'x'));
  EXPECT_EQ(f.block.total_bytes, 100u);
  block_buffer buffer;
  buffer.k_max_plus_roi = 40;
  buffer.grow_pass_arrays(4, false);
  buffer.unpack(f.block, 100);
  ASSERT_EQ(buffer.passes, 100);
  EXPECT_GE(buffer.pass_lengths.capacity(), 100u);
  EXPECT_EQ(buffer.pass_lengths[99], 1u);
  EXPECT_EQ(buffer.pass_slopes[99], 65535 - 99);
  EXPECT_EQ(buffer.pass_slopes[0], 65535);
}

TEST(J2kPacketHostile, HeaderBitsOfMutants) {
  // Four blocks of a 2 × 2 precinct over three layers, with stuffing.
  const std::vector<uint8_t> valid = PackBits(
      "1 1 0 1 1100 0 0100  0 1 1 1 0 0 000  1 1 0 011  0 0 1 1 0 1 0 0 101"
      "1 1111 11111 1111111 1 0 00000001000  1 0 0 011" +
      Repeat('1', 40));
  const std::string original(valid.begin(), valid.end());
  for (const kqtest::Mutant& mutant : kqtest::MakeMutants(original, 41, 300)) {
    SCOPED_TRACE(mutant.description);
    buffer_server server;
    packed_header_input input(&server);
    input.append(reinterpret_cast<const uint8_t*>(mutant.bytes.data()), int(mutant.bytes.size()));
    j2k_header_in in(&input);
    in.start();
    std::vector<block_coding_state> nodes(tag_tree_node_count(2, 2));
    build_tag_tree(2, 2, nodes.data());
    const int magnitude_planes = 20;
    const uint32_t byte_bound = 65535;
    try {
      for (int layer = 0; layer < 3; ++layer) {
        for (int b = 0; b < 4; ++b) {
          EXPECT_LE(decode_block_packet_header(&nodes[size_t(b)], in, &server, layer, byte_bound),
                    byte_bound);
        }
      }
    } catch (header_source_dry&) {
    } catch (illegal_inclusion_value&) {
    } catch (too_many_missing_msbs&) {
    } catch (unreasonable_header_value&) {
    }
    block_buffer buffer;
    buffer.k_max_plus_roi = magnitude_planes;
    for (block_coding_state& node : nodes) {
      buffer.unpack(node, 3);
      EXPECT_LE(buffer.passes, node.passes_so_far) << "no bytes, no passes";
      // Up to the planes' passes, and the rest of a segment that crosses them.
      EXPECT_LT(buffer.passes, 3 * magnitude_planes - 2 + 164);
      EXPECT_LE(node.missing_msbs.value, kMaxMissingMsbs + 1);
      node.records.release(&server);
    }
  }
}

}  // namespace
