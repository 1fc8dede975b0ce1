/*
 * Checks MD5 in two ways: digests made in one call are compared as hex with known answers, and the
 * incremental Md5Context is compared with a digest of the whole message through a shared template.
 */
#include "base/crypto/md5.h"

#include <gtest/gtest.h>

#include "tests/base/crypto_test_support.h"

namespace {

using kqtest::Bytes;
using kqtest::FromText;
using kqtest::ToHex;

std::string Md5Hex(const Bytes& message) {
  uint8_t digest[kMd5DigestSize];
  Md5Digest(message.data(), static_cast<uint32_t>(message.size()), digest);
  return ToHex(digest, sizeof digest);
}

TEST(Md5, Rfc1321TestSuite) {
  struct Row {
    const char* message;
    const char* digest;
  };
  // The last two messages cross MD5's 64-byte block: 62 bytes leave no room for the padding and
  // the 8-byte length, so these spill into a second block, while 80 bytes already fill one block
  // and start another.
  const Row rows[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Md5Hex(FromText(row.message)), row.digest) << '"' << row.message << '"';
  }
}

TEST(Md5, PiecesGiveTheDigestOfTheWhole) {
  Bytes message(200);
  // Since 7 is odd, the 200 bytes all differ, so a piece that is repeated or swapped changes the
  // message.
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(i * 7 + 3);
  kqtest::ExpectPiecesMatchWhole<Md5Context, kMd5DigestSize>(message);
}

}  // namespace
