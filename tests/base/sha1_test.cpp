/*
 * Checks SHA-1 against published digests and then checks that feeding a message in pieces changes
 * nothing. Each digest takes a fresh Start, Update and Finish in that order.
 */
#include "base/crypto/sha1.h"

#include <gtest/gtest.h>

#include "tests/base/crypto_test_support.h"

namespace {

using kqtest::Bytes;
using kqtest::FromText;
using kqtest::ToHex;

TEST(Sha1, Fips180Examples) {
  struct Row {
    const char* what;
    Bytes message;
    const char* digest;
  };
  // The 448-bit message is 56 bytes. With the 0x80 padding byte and the 8-byte length it needs 65,
  // one more than a 64-byte block, so padding spills into a second block.
  const Row rows[] = {
      {"empty", {}, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", FromText("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"448 bits, two blocks",
       FromText("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"one million a", Bytes(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const Row& row : rows) {
    Sha1Context context;
    context.Start();
    context.Update(row.message.data(), static_cast<uint32_t>(row.message.size()));
    uint8_t digest[kSha1DigestSize];
    context.Finish(digest);
    EXPECT_EQ(ToHex(digest, sizeof digest), row.digest) << row.what;
  }
}

TEST(Sha1, PiecesGiveTheDigestOfTheWhole) {
  Bytes message(200);
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(i * 7 + 3);
  kqtest::ExpectPiecesMatchWhole<Sha1Context, kSha1DigestSize>(message);
}

}  // namespace
