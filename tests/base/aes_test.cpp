/*
 * Checks CBC encryption and decryption by AesContext against published vectors, and its block
 * functions by round trip for the wider blocks. The order of calls is SetKey, then SetIV, then CBC
 * calls, and the context carries the chaining value from one CBC call to the next. The two helpers
 * hide that state by building a fresh context for each message, while later tests keep one context
 * alive to see how the state moves on. Test data is hex text, so an offset into it is twice the
 * byte offset.
 */
#include "base/crypto/aes.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/base/crypto_test_support.h"

namespace {

using kqtest::Bytes;
using kqtest::FromHex;
using kqtest::ToHex;

const char kZeroIv[] = "00000000000000000000000000000000";

// The output has the length of the input: no padding is added, so callers pass whole 16-byte
// blocks. FromHex(iv) is a temporary that dies at the end of its statement, so the helper relies
// on SetIV being done with the pointer when it returns.
Bytes EncryptCbc(const Bytes& key, const char* iv, const Bytes& plain) {
  AesContext context;
  context.SetKey(16, key.data(), static_cast<uint32_t>(key.size()));
  context.SetIV(FromHex(iv).data());
  Bytes out(plain.size());
  context.EncryptCbc(out.data(), plain.data(), static_cast<uint32_t>(plain.size()));
  return out;
}

Bytes DecryptCbc(const Bytes& key, const char* iv, const Bytes& cipher) {
  AesContext context;
  context.SetKey(16, key.data(), static_cast<uint32_t>(key.size()));
  context.SetIV(FromHex(iv).data());
  Bytes out(cipher.size());
  context.DecryptCbc(out.data(), cipher.data(), static_cast<uint32_t>(cipher.size()));
  return out;
}

// FIPS 197 appendix C: one CBC block with a zero IV is the plain cipher.
TEST(Aes, Fips197Examples) {
  struct Row {
    const char* key;
    // For a 16-byte block the round count is the key length in 32-bit words plus 6: 24 key bytes
    // are 6 words, hence 12.
    uint32_t rounds;
    const char* cipher;
  };
  const Row rows[] = {
      {"000102030405060708090a0b0c0d0e0f", 10, "69c4e0d86a7b0430d8cdb78070b4c55a"},
      {"000102030405060708090a0b0c0d0e0f1011121314151617", 12,
       "dda97ca4864cdfe06eaf70a0ec0d7191"},
      {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", 14,
       "8ea2b7ca516745bfeafc49904b496089"},
  };
  const Bytes plain = FromHex("00112233445566778899aabbccddeeff");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    const Bytes key = FromHex(row.key);
    AesContext context;
    context.SetKey(16, key.data(), static_cast<uint32_t>(key.size()));
    EXPECT_EQ(context.nr, row.rounds);
    EXPECT_EQ(ToHex(EncryptCbc(key, kZeroIv, plain)), row.cipher);
    EXPECT_EQ(ToHex(DecryptCbc(key, kZeroIv, FromHex(row.cipher))), ToHex(plain));
  }
}

// SP 800-38A F.2.1 to F.2.6.
struct CbcVector {
  const char* key;
  const char* cipher;
};
const char kCbcIv[] = "000102030405060708090a0b0c0d0e0f";
const char kCbcPlain[] =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
// Keys of 16, 24 and 32 bytes, used with the same IV and the same four plaintext blocks. Later
// tests pick entries by index, so the order matters.
const CbcVector kCbcVectors[] = {
    {"2b7e151628aed2a6abf7158809cf4f3c",
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
     "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
     "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
    {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

TEST(Aes, Sp800CbcVectorsAlsoInPlace) {
  for (const CbcVector& vector : kCbcVectors) {
    SCOPED_TRACE(vector.key);
    const Bytes key = FromHex(vector.key);
    EXPECT_EQ(ToHex(EncryptCbc(key, kCbcIv, FromHex(kCbcPlain))), vector.cipher);
    EXPECT_EQ(ToHex(DecryptCbc(key, kCbcIv, FromHex(vector.cipher))), kCbcPlain);

    AesContext context;
    context.SetKey(16, key.data(), static_cast<uint32_t>(key.size()));
    Bytes data = FromHex(kCbcPlain);
    context.SetIV(FromHex(kCbcIv).data());
    context.EncryptCbc(data.data(), data.data(), 64);
    EXPECT_EQ(ToHex(data), vector.cipher);
    // Encryption left the last cipher block as the chaining value, so the IV has to be set again
    // or the first decrypted block would be wrong.
    context.SetIV(FromHex(kCbcIv).data());
    // Source and destination are the same buffer, so each cipher block must be kept before
    // plaintext overwrites it: it is the chaining value for the next block.
    context.DecryptCbc(data.data(), data.data(), 64);
    EXPECT_EQ(ToHex(data), kCbcPlain);
  }
}

TEST(Aes, CbcCallsContinueOneStream) {
  const CbcVector& vector = kCbcVectors[1];
  const Bytes key = FromHex(vector.key);
  const Bytes plain = FromHex(kCbcPlain);
  const Bytes cipher = FromHex(vector.cipher);
  // Neighbouring entries bound one call, so the lengths are 16, 0, 32 and 16. The empty call must
  // leave the chaining value alone.
  const uint32_t cuts[] = {0, 16, 16, 48, 64};  // four calls, one of them empty

  AesContext encryptor;
  encryptor.SetKey(16, key.data(), static_cast<uint32_t>(key.size()));
  encryptor.SetIV(FromHex(kCbcIv).data());
  // Copied after the key and IV are set, so both start from the same state and then chain
  // separately.
  AesContext decryptor = encryptor;
  Bytes encrypted(64), decrypted(64);
  for (size_t n = 1; n < std::size(cuts); ++n) {
    const uint32_t from = cuts[n - 1], length = cuts[n] - cuts[n - 1];
    encryptor.EncryptCbc(encrypted.data() + from, plain.data() + from, length);
    decryptor.DecryptCbc(decrypted.data() + from, cipher.data() + from, length);
  }
  EXPECT_EQ(ToHex(encrypted), vector.cipher);
  EXPECT_EQ(ToHex(decrypted), kCbcPlain);
}

// 20 bytes round up to two blocks, and no further: the buffers are exactly
// 32 bytes on the heap, so a third block would be an overflow.
TEST(Aes, DecryptOf20BytesTakesTwoWholeBlocks) {
  const CbcVector& vector = kCbcVectors[0];
  const Bytes key = FromHex(vector.key);
  const Bytes cipher = FromHex(vector.cipher);
  auto source = std::make_unique<uint8_t[]>(32);
  auto destination = std::make_unique<uint8_t[]>(32);
  std::copy(cipher.begin(), cipher.begin() + 32, source.get());

  AesContext context;
  context.SetKey(16, key.data(), static_cast<uint32_t>(key.size()));
  context.SetIV(FromHex(kCbcIv).data());
  context.DecryptCbc(destination.get(), source.get(), 20);
  EXPECT_EQ(ToHex(destination.get(), 32), std::string(kCbcPlain, 64));

  // The chaining value is the second cipher block: the stream goes on.
  uint8_t third[16];
  context.DecryptCbc(third, cipher.data() + 32, 16);
  EXPECT_EQ(ToHex(third, 16), std::string(kCbcPlain + 64, 32));
}

// The wide blocks have no published vectors here (the oracle test checks
// them against an independent implementation); each size must at least
// have its round count and invert itself.
TEST(Aes, EveryBlockAndKeySizeInvertsItself) {
  const uint32_t sizes[] = {16, 24, 32};
  for (uint32_t block_bytes : sizes) {
    for (uint32_t key_bytes : sizes) {
      SCOPED_TRACE(testing::Message() << "block " << block_bytes << ", key " << key_bytes);
      Bytes key(key_bytes);
      for (uint32_t i = 0; i < key_bytes; ++i) key[i] = static_cast<uint8_t>(i * 29 + 1);
      AesContext context;
      context.SetKey(block_bytes, key.data(), key_bytes);
      EXPECT_EQ(context.nb, block_bytes / 4);
      // The larger of the two sizes decides: a 32-byte block with a 16-byte key gives 32 / 4 + 6 =
      // 14 rounds.
      EXPECT_EQ(context.nr, std::max(block_bytes, key_bytes) / 4 + 6);

      uint32_t plain[8], cipher[8], back[8];
      for (uint32_t c = 0; c < 8; ++c) plain[c] = 0x01234567u * (c + 1);
      context.encrypt_block(context, plain, cipher);
      context.decrypt_block(context, cipher, back);
      const uint32_t words = block_bytes / 4;
      // Without this check a cipher that merely copied its input would pass the round trip. Just
      // the words of the block are compared, because for smaller blocks the rest of the output
      // arrays may be uninitialised.
      EXPECT_NE(std::vector<uint32_t>(cipher, cipher + words),
                std::vector<uint32_t>(plain, plain + words));
      EXPECT_EQ(std::vector<uint32_t>(back, back + words),
                std::vector<uint32_t>(plain, plain + words));
    }
  }
}

#ifndef NDEBUG
TEST(Aes, OtherSizesAreRefused) {
  const Bytes key(40, 1);
  AesContext context;
  // The refusal is an assert, which is why this test is built only without NDEBUG. EXPECT_DEATH
  // runs its statement in a child process, so the context here stays usable afterwards.
  EXPECT_DEATH(context.SetKey(16, key.data(), 20), "Assertion");
  EXPECT_DEATH(context.SetKey(40, key.data(), 16), "Assertion");
  // CBC works on 16-byte blocks only.
  context.SetKey(32, key.data(), 16);
  uint8_t data[32] = {};
  EXPECT_DEATH(context.EncryptCbc(data, data, 16), "Assertion");
}
#endif

}  // namespace
