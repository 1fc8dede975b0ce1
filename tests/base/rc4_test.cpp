/*
 * Checks the RC4 cipher against published key streams, then checks that a context carries its
 * state from call to call and that setting a key resets it. Rc4Crypt does a whole buffer in one
 * call, while Rc4Context needs SetKey before Crypt.
 */
#include "base/crypto/rc4.h"

#include <gtest/gtest.h>

#include "tests/base/crypto_test_support.h"

namespace {

using kqtest::Bytes;
using kqtest::FromHex;
using kqtest::ToHex;

// RFC 6229: the key stream is the encryption of zeros.
TEST(Rc4, Rfc6229KeyStreams) {
  struct Row {
    const char* key;
    const char* stream_at_0;
    const char* stream_at_16;
  };
  const Row rows[] = {
      {"0102030405", "b2396305f03dc027ccc3524a0a1118a8", "6982944f18fc82d589c403a47a0d0919"},
      {"0102030405060708090a0b0c0d0e0f10", "9ac7cc9a609d1ef7b2932899cde41b97",
       "5248c4959014126a6e8a84f11d1a9e1c"},
  };
  for (const Row& row : rows) {
    const Bytes key = FromHex(row.key);
    Bytes stream(32, 0);
    Rc4Crypt(stream.data(), 32, key.data(), static_cast<uint32_t>(key.size()));
    EXPECT_EQ(ToHex(stream.data(), 16), row.stream_at_0) << row.key;
    EXPECT_EQ(ToHex(stream.data() + 16, 16), row.stream_at_16) << row.key;
  }
}

// 600 bytes take the indices round the state more than twice.
TEST(Rc4, CallsContinueOneStreamAndTwiceRestores) {
  const Bytes key = FromHex("0102030405");
  Bytes plain(600);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 13);

  Bytes whole = plain;
  Rc4Crypt(whole.data(), 600, key.data(), 5);

  Bytes pieces = plain;
  Rc4Context context;
  context.SetKey(key.data(), 5);
  // The pieces are 1, 0, 254, 1, 1 and 343 bytes long. The empty one must not move the stream, and
  // the others stop just before, at and just after 256 bytes.
  const uint32_t cuts[] = {0, 1, 1, 255, 256, 257, 600};
  for (size_t n = 1; n < std::size(cuts); ++n) {
    context.Crypt(pieces.data() + cuts[n - 1], cuts[n] - cuts[n - 1]);
  }
  EXPECT_EQ(ToHex(pieces), ToHex(whole));

  // RC4 XORs the data with the key stream, so a second pass with the same key cancels the first.
  Rc4Crypt(whole.data(), 600, key.data(), 5);
  EXPECT_EQ(ToHex(whole), ToHex(plain));
}

TEST(Rc4, EmptyKeyLeavesTheIdentityState) {
  const Bytes key = FromHex("0102030405");
  Rc4Context context;
  context.SetKey(key.data(), 5);
  // Moves the indices and shuffles the state, so that the reset below has something to undo.
  uint8_t scratch[10] = {};
  context.Crypt(scratch, sizeof scratch);

  context.SetKey(key.data(), 0);
  EXPECT_EQ(context.i, 0u);
  EXPECT_EQ(context.j, 0u);
  for (uint32_t n = 0; n < 256; ++n) ASSERT_EQ(context.state[n], n) << "entry " << n;
}

}  // namespace
