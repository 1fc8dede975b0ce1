// Tiles, the packet sequencer and packet reading over code-streams made by
// an independent encoder: every tile and code-block is opened and what its
// packets gave is compared across orders and arrangements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/jpeg2000/codestream/codestream_test_support.h"
#include "tests/jpeg2000/codestream/packet_digest.h"
#include "tests/jpeg2000/opj_oracle.h"
#include "tests/support/j2k_codestream_tools.h"
#include "tests/support/temp_dir.h"

namespace {

using kqtest::DescribeDigest;
using kqtest::DigestCodestream;
using kqtest::PacketDigest;

std::vector<std::string> With(std::vector<std::string> base, const std::vector<std::string>& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

PacketDigest Digest(const std::string& codestream, bool layers = true, bool seekable = true) {
  kqtest::MessageCapture capture;
  try {
    return DigestCodestream(codestream, seekable, layers);
  } catch (int) {
    ADD_FAILURE() << "core error: " << capture.errors.text;
  }
  return {};
}

TEST(J2kPacketDigest, EqualAcrossTheFiveOrders) {
  kqtest::TempDir dir;
  const std::string colour = kqtest::WriteColourPpm(dir);
  const std::vector<std::string> base = {"-t", "96,64", "-d", "3,5", "-T", "1,2", "-c",
                                         "[64,64],[32,32]", "-n", "4", "-r", "40,20,1"};
  const PacketDigest reference = Digest(kqtest::OpjCompress(dir, colour, With(base, {"-p", "LRCP"})));
  EXPECT_EQ(reference.tiles, 9);
  EXPECT_GT(reference.bytes, 10000);
  for (const char* order : {"RLCP", "RPCL", "PCRL", "CPRL"}) {
    SCOPED_TRACE(order);
    const std::string codestream = kqtest::OpjCompress(dir, colour, With(base, {"-p", order}));
    const PacketDigest digest = Digest(codestream);
    EXPECT_EQ(digest, reference) << DescribeDigest(digest) << " against "
                                 << DescribeDigest(reference);
    EXPECT_EQ(Digest(codestream, true, false), reference) << "sequential source";
  }
  const std::string poc = kqtest::OpjCompress(
      dir, colour, With(base, {"-p", "RPCL", "-POC", "T0=0,0,1,3,2,CPRL/T0=0,0,3,5,3,LRCP"}));
  EXPECT_EQ(Digest(poc), reference) << "with progression changes";
}

TEST(J2kPacketDigest, EqualWithMarkersIndexesAndTileParts) {
  kqtest::TempDir dir;
  const std::string colour = kqtest::WriteColourPpm(dir);
  const std::vector<std::string> base = {"-t", "64,64", "-c", "[32,32],[16,16]", "-n", "3"};
  const PacketDigest reference = Digest(kqtest::OpjCompress(dir, colour, base), false);
  EXPECT_EQ(reference.tiles, 12);
  const std::vector<std::vector<std::string>> arrangements = {
      {"-SOP", "-EPH"}, {"-PLT", "-TLM"}, {"-TP", "R"}, {"-TP", "C", "-SOP"},
      {"-TP", "L", "-EPH", "-p", "RLCP"}, {"-M", "63"},
  };
  for (const std::vector<std::string>& more : arrangements) {
    SCOPED_TRACE(more[0] + " " + more[1]);
    const std::string codestream = kqtest::OpjCompress(dir, colour, With(base, more));
    if (more[0] == "-M") continue;  // other coder modes code other passes
    EXPECT_EQ(Digest(codestream, false), reference);
    EXPECT_EQ(Digest(codestream, false, false), reference) << "sequential source";
  }
}

TEST(J2kPacketDigest, BlockCountsFollowTheGeometry) {
  // 150 × 200, five levels, 64 × 64 blocks: the highest resolution's bands
  // are 75 × 100 (2 × 2 blocks each), every lower band fits one block, and
  // the LL band adds one: 12 + 4 × 3 + 1.
  kqtest::TempDir dir;
  const std::string gray = kqtest::WriteGrayPgm(dir);
  const PacketDigest digest = Digest(kqtest::OpjCompress(dir, gray, {}));
  EXPECT_EQ(digest.tiles, 1);
  EXPECT_EQ(digest.blocks, 25);
  EXPECT_GT(digest.passes, 25);
  // Lossless: the bytes come close to the whole stream.
  const std::string lossless = kqtest::OpjCompress(dir, gray, {});
  EXPECT_GT(digest.bytes, int64_t(lossless.size()) * 9 / 10);
  EXPECT_LT(digest.bytes, int64_t(lossless.size()));
}

}  // namespace
