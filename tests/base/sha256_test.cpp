/*
 * Checks SHA-256 against published digests for empty, short, two-block and very long messages, and
 * then checks that splitting a message across updates does not alter its digest.
 */
#include "base/crypto/sha256.h"

#include <gtest/gtest.h>

#include "tests/base/crypto_test_support.h"

namespace {

using kqtest::Bytes;
using kqtest::FromText;
using kqtest::ToHex;

TEST(Sha256, Fips180Examples) {
  struct Row {
    const char* what;
    Bytes message;
    const char* digest;
  };
  const Row rows[] = {
      {"empty", {},
       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", FromText("abc"),
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"448 bits, two blocks",
       FromText("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"one million a", Bytes(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Row& row : rows) {
    Sha256Context context;
    context.Start();
    context.Update(row.message.data(), static_cast<uint32_t>(row.message.size()));
    uint8_t digest[kSha256DigestSize];
    context.Finish(digest);
    EXPECT_EQ(ToHex(digest, sizeof digest), row.digest) << row.what;
  }
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  // The 200 bytes fill three 64-byte blocks and leave 8 over. Multiplying by the odd number 7
  // keeps all 200 values distinct modulo 256, so a byte that is lost, repeated or moved changes
  // the message.
  Bytes message(200);
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(i * 7 + 3);
  kqtest::ExpectPiecesMatchWhole<Sha256Context, kSha256DigestSize>(message);
}

}  // namespace
