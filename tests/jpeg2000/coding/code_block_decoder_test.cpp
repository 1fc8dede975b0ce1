// The code-block decoder on lossless code-streams of one resolution made by
// the independent encoder: every block must give back exactly the source
// samples, over the block coding modes, block shapes, heights of every
// stripe remainder and sample depths.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "jpeg2000/codestream/block_buffer.h"
#include "jpeg2000/coding/code_block_decoder.h"
#include "tests/jpeg2000/coding/single_packet_blocks.h"
#include "tests/jpeg2000/opj_oracle.h"
#include "tests/support/encrypted_pdf_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

// A gray image with flat, smooth and noisy parts, so that blocks see run
// mode, sparse and dense significance and many bit-planes.
std::vector<int> TestImage(int width, int height, int bits, uint32_t seed) {
  std::mt19937 rng(seed);
  const int top = (1 << bits) - 1;
  std::vector<int> samples(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      int value;
      if (x < width / 4) {
        value = top / 2;  // flat: all zero after the level shift
      } else if (x < width / 2) {
        value = (x * 37 + y * 91) % (top + 1);
      } else {
        value = int(rng() % uint32_t(top + 1));
      }
      samples[size_t(y) * size_t(width) + size_t(x)] = value;
    }
  }
  return samples;
}

std::string GrayPnm(const std::vector<int>& samples, int width, int height, int bits) {
  std::string pnm = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n" +
                    std::to_string((1 << bits) - 1) + "\n";
  for (int value : samples) {
    if (bits > 8) pnm.push_back(char(value >> 8));
    pnm.push_back(char(value & 0xFF));
  }
  return pnm;
}

struct BlockCase {
  int modes;
  int block_width, block_height;
  int width, height;
  int bits;
};

TEST(J2kCodeBlock, LosslessBlocksDecodeToTheSourceSamples) {
  const std::vector<BlockCase> cases = {
      {0, 64, 64, 61, 37, 8},  {1, 16, 16, 40, 7, 8},   {2, 32, 8, 33, 5, 8},
      {4, 4, 4, 9, 6, 8},      {8, 64, 64, 50, 3, 8},   {16, 16, 16, 31, 2, 16},
      {32, 32, 8, 20, 1, 8},   {63, 64, 64, 70, 66, 16}, {5, 4, 4, 13, 4, 16},
      {9, 16, 16, 45, 9, 16},  {17, 32, 8, 64, 11, 8},  {1, 64, 64, 64, 64, 16},
      {8, 4, 4, 7, 7, 8},      {0, 16, 16, 3, 1, 8},
  };
  kqtest::TempDir dir;
  code_block_decoder decoder;
  block_buffer buffer;
  uint32_t seed = 1;
  for (const BlockCase& c : cases) {
    const std::string label = "-M " + std::to_string(c.modes) + " -b " +
                              std::to_string(c.block_width) + "," + std::to_string(c.block_height) +
                              " " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                              " " + std::to_string(c.bits) + "-bit";
    const std::vector<int> source = TestImage(c.width, c.height, c.bits, seed++);
    const std::string input = dir.Join("source.pgm");
    kqtest::WriteFileBytes(input, GrayPnm(source, c.width, c.height, c.bits));
    const std::string codestream = kqtest::OpjCompress(
        dir, input,
        {"-n", "1", "-M", std::to_string(c.modes), "-b",
         std::to_string(c.block_width) + "," + std::to_string(c.block_height)});
    const kqtest::SinglePacketStream stream = kqtest::ReadSinglePacketStream(codestream);
    ASSERT_EQ(stream.modes, c.modes) << label;
    ASSERT_EQ(stream.components.size(), 1u) << label;
    const kqtest::CodedComponent& component = stream.components[0];
    const int level = 1 << (c.bits - 1);
    int mismatches = 0, passes_seen = 0;
    for (const kqtest::CodedBlock& block : component.blocks) {
      kqtest::LoadBlockBuffer(block, stream.modes, component.k_max, buffer);
      decoder.decode(buffer);
      passes_seen = std::max(passes_seen, block.passes);
      const auto* words = reinterpret_cast<const uint32_t*>(buffer.scratch_a.data());
      for (int y = 0; y < block.height; ++y) {
        for (int x = 0; x < block.width; ++x) {
          const uint32_t word = words[size_t(y) * size_t(block.width) + size_t(x)];
          const int magnitude = int((word & 0x7FFFFFFF) >> (31 - component.k_max));
          const int value = ((word >> 31) ? -magnitude : magnitude) + level;
          const int expected =
              source[size_t(block.y0 + y) * size_t(c.width) + size_t(block.x0 + x)];
          if (value != expected && mismatches++ < 5) {
            ADD_FAILURE() << label << ": sample (" << block.x0 + x << "," << block.y0 + y
                          << ") is " << value << ", not " << expected;
          }
        }
      }
    }
    EXPECT_EQ(mismatches, 0) << label;
    // Raw passes need more than ten passes in a block.
    if (c.modes & 1) {
      EXPECT_GT(passes_seen, 12) << label;
    }
  }
}

}  // namespace

namespace {

// Seeded random blocks: any modes, sizes, pass counts up to a packet's
// most, lengths, bytes, missing bit-planes and K with an ROI shift decode
// without a sanitizer report; blocks with nothing to decode stay zero.
TEST(J2kCodeBlock, HostileBlocksDecodeSafely) {
  std::mt19937 rng(2024);
  code_block_decoder decoder;
  block_buffer buffer;
  static constexpr int kSides[] = {1, 2, 3, 4, 5, 7, 8, 16, 32, 64};
  for (int round = 0; round < 400; ++round) {
    const int width = kSides[rng() % 10], height = kSides[rng() % 10];
    if (width * height > 4096) continue;
    const int passes = int(rng() % 165);
    buffer.block_size = {height, width};
    buffer.region = {{0, 0}, {height, width}};
    buffer.modes = int(rng() % 64);
    buffer.band = int(rng() % 4);
    buffer.k_max_plus_roi = int(rng() % 38) + (rng() % 4 == 0 ? int(rng() % 40) : 0);
    buffer.missing_msbs = int(rng() % 40);
    buffer.passes = passes;
    buffer.grow_pass_arrays(uint64_t(passes) + 1, false);
    uint64_t total = 0;
    for (int p = 0; p < passes; ++p) {
      const uint32_t length = rng() % 3 == 0 ? 0 : rng() % 40;
      buffer.pass_lengths[uint64_t(p)] = length;
      total += length;
    }
    // Sometimes fewer bytes than the lengths promise.
    const uint64_t stored = rng() % 4 == 0 ? total / 2 : total;
    buffer.grow_bytes(stored + 2, false);
    for (uint64_t i = 0; i < stored; ++i) {
      buffer.bytes[i] = uint8_t(rng() % 5 == 0 ? 0xFF : rng());
    }
    decoder.decode(buffer);
    const bool nothing_to_decode =
        passes == 0 || buffer.k_max_plus_roi <= buffer.missing_msbs || buffer.missing_msbs >= 30;
    if (nothing_to_decode) {
      const auto* words = reinterpret_cast<const uint32_t*>(buffer.scratch_a.data());
      for (int i = 0; i < width * height; ++i) ASSERT_EQ(words[i], 0u) << "round " << round;
    }
  }
}

}  // namespace
