/*
 * Checks SHA-384 and SHA-512 side by side, since both work on 128-byte blocks and can share the
 * same messages. Published digests cover whole messages, and a second test compares piecewise
 * hashing with hashing in one go.
 */
#include "base/crypto/sha512.h"

#include <gtest/gtest.h>

#include "tests/base/crypto_test_support.h"

namespace {

using kqtest::Bytes;
using kqtest::DigestHex;
using kqtest::FromText;

TEST(Sha384And512, Fips180Examples) {
  struct Row {
    const char* what;
    Bytes message;
    const char* sha384;
    const char* sha512;
  };
  // The 896-bit message is 112 bytes. The 0x80 padding byte and the 16-byte length bring it to
  // 129, one more than a block holds, so the padding needs a second block.
  const Row rows[] = {
      {"empty",
       {},
       "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f148"
       "98b95b",
       "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d287"
       "7eec2f63b931bd47417a81a538327af927da3e"},
      {"abc", FromText("abc"),
       "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134"
       "c825a7",
       "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3"
       "feebbd454d4423643ce80e2a9ac94fa54ca49f"},
      {"896 bits, two blocks",
       FromText(
           "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmn"
           "opqrlmnopqrsmnopqrstnopqrstu"),
       "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91"
       "746039",
       "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4"
       "b5433ac7d329eeb6dd26545e96e55b874be909"},
      {"one million a", Bytes(1000000, 'a'),
       "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f"
       "3d8985",
       "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce5"
       "77c31beb009c5c2c49aa2e4eadb217ad8cc09b"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The extra parentheses keep the macro from splitting its arguments at the comma in the
    // template argument list.
    EXPECT_EQ((DigestHex<Sha384Context, kSha384DigestSize>(row.message)), row.sha384);
    EXPECT_EQ((DigestHex<Sha512Context, kSha512DigestSize>(row.message)), row.sha512);
  }
}

TEST(Sha384And512, PiecesGiveTheDigestOfTheWhole) {
  // The message fills two 128-byte blocks and leaves 44 bytes, so pieces can end inside, at and
  // beyond block boundaries.
  Bytes message(300);
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(i * 7 + 3);
  kqtest::ExpectPiecesMatchWhole<Sha384Context, kSha384DigestSize, 128>(message);
  kqtest::ExpectPiecesMatchWhole<Sha512Context, kSha512DigestSize, 128>(message);
}

}  // namespace
