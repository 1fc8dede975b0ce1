// Our crypto primitives against independent implementations on seeded
// random inputs: the openssl command line tool for the digests, AES-CBC and
// RC4, and mcrypt for Rijndael with 192- and 256-bit blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "base/crypto/aes.h"
#include "base/crypto/md5.h"
#include "base/crypto/rc4.h"
#include "base/crypto/sha1.h"
#include "base/crypto/sha256.h"
#include "base/crypto/sha512.h"
#include "platform/core/byte_order.h"
#include "tests/base/crypto_test_support.h"
#include "tests/support/process_runner.h"

namespace {

using kqtest::Bytes;
using kqtest::DigestHex;
using kqtest::RandomBytes;
using kqtest::ToHex;

// Runs the oracle over `input` and returns its standard output; a failure
// to run or a non-zero exit fails the test with the oracle's own words.
Bytes RunOracle(const std::string& tool, const std::vector<std::string>& arguments,
                const Bytes& input) {
  kqtest::ProcessOptions options;
  options.input.assign(input.begin(), input.end());
  const kqtest::ProcessResult result = kqtest::RunProgram(tool, arguments, options);
  // An EXPECT lets the function go on, so after a failure the caller still gets whatever output
  // there was.
  EXPECT_TRUE(result.ExitedWith(0)) << tool << " failed: " << result.err;
  return Bytes(result.out.begin(), result.out.end());
}

// Finds the tools and holds the random generator for the tests below. GoogleTest makes a new
// fixture for each test, so a test's inputs depend only on its seed and its own order of draws,
// whichever other tests run.
class CryptoOracle : public testing::Test {
 protected:
  // Path of the tool, or a failure naming the Debian package that brings it.
  static std::string Tool(const std::string& tool) {
    const std::string path = kqtest::FindOnPath(tool);
    if (path.empty()) {
      // GoogleTest's fatal assertions need a void function, so this only records the failure and
      // an empty path goes back. Callers must stop on it with ASSERT_FALSE.
      ADD_FAILURE() << tool << " not found: install the Debian package " << tool;
    }
    return path;
  }

  void SetUp() override {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    random_.seed(kqtest::CryptoTestSeed(
        (std::string(test->test_suite_name()) + "." + test->name()).c_str()));
  }

  // Gives 0 to bound - 1; bound must not be zero.
  uint32_t RandomBelow(uint32_t bound) { return static_cast<uint32_t>(random_() % bound); }

  // Pairs an openssl dgst option with our function for the same digest, which must return
  // lowercase hex to match openssl's text.
  struct Digest {
    const char* openssl_flag;
    std::string (*ours)(const Bytes& message);
  };

  // Each digest of a random message of each length against openssl dgst's.
  void ExpectDigestsOfOpenssl(const std::string& openssl, const std::vector<uint32_t>& lengths,
                              std::initializer_list<Digest> digests);

  std::mt19937_64 random_;
};

std::string DigestHexAfterEquals(const Bytes& output) {
  const std::string text(output.begin(), output.end());
  const size_t equals = text.find("= ");
  // This text can't equal a hex digest, so the comparison fails and shows what the tool printed.
  if (equals == std::string::npos) return "unreadable output: " + text;
  // For "X(stdin)= ab12" and a newline, equals is 8 and the line end is 14, so 14 - 10 = 4
  // characters are taken from offset 10. Without a line end the count is huge and substr stops at
  // the end of the text.
  return text.substr(equals + 2, text.find_first_of("\r\n", equals) - (equals + 2));
}

void CryptoOracle::ExpectDigestsOfOpenssl(const std::string& openssl,
                                          const std::vector<uint32_t>& lengths,
                                          std::initializer_list<Digest> digests) {
  for (uint32_t length : lengths) {
    // One message serves all the digests of this length, so they are compared on the same input.
    const Bytes message = RandomBytes(random_, length);
    for (const Digest& digest : digests) {
      SCOPED_TRACE(testing::Message() << digest.openssl_flag << ", length " << length);
      EXPECT_EQ(digest.ours(message),
                DigestHexAfterEquals(RunOracle(openssl, {"dgst", digest.openssl_flag}, message)));
    }
  }
}

TEST_F(CryptoOracle, DigestsOfLengthsUpTo300) {
  const std::string openssl = Tool("openssl");
  ASSERT_FALSE(openssl.empty());
  // Lengths on both sides of the padding limit and of one and two blocks,
  // then random ones.
  std::vector<uint32_t> lengths = {0, 1, 55, 56, 63, 64, 65, 119, 120, 127, 128, 300};
  // The bound is exclusive, so 300 can still come up.
  for (int n = 0; n < 4; ++n) lengths.push_back(RandomBelow(301));

  ExpectDigestsOfOpenssl(openssl, lengths,
                         {{"-md5", DigestHex<Md5Context, kMd5DigestSize>},
                          {"-sha1", DigestHex<Sha1Context, kSha1DigestSize>},
                          {"-sha256", DigestHex<Sha256Context, kSha256DigestSize>}});
}

// The 128-byte blocks of SHA-384 and SHA-512 pad up to 112 bytes and end
// with a 16-byte length.
TEST_F(CryptoOracle, Sha384AndSha512AroundTheirBlocksAndOfOneMegabyte) {
  const std::string openssl = Tool("openssl");
  ASSERT_FALSE(openssl.empty());
  // With 111 bytes, the 0x80 byte and the 16-byte length fill one block exactly (111 + 1 + 16 =
  // 128); 112 bytes need a second block. 239 and 240 are the same pair one block later.
  std::vector<uint32_t> lengths = {0, 1, 111, 112, 113, 127, 128, 129, 239, 240, 256, 1 << 20};
  for (int n = 0; n < 4; ++n) lengths.push_back(RandomBelow(1001));

  ExpectDigestsOfOpenssl(openssl, lengths,
                         {{"-sha384", DigestHex<Sha384Context, kSha384DigestSize>},
                          {"-sha512", DigestHex<Sha512Context, kSha512DigestSize>}});
}

TEST_F(CryptoOracle, AesCbcBothWays) {
  const std::string openssl = Tool("openssl");
  ASSERT_FALSE(openssl.empty());
  for (uint32_t key_bytes : {16u, 24u, 32u}) {
    const std::string cipher_name = "-aes-" + std::to_string(key_bytes * 8) + "-cbc";
    for (int n = 0; n < 4; ++n) {
      const Bytes key = RandomBytes(random_, key_bytes);
      const Bytes iv = RandomBytes(random_, 16);
      // One to ten whole blocks, 16 to 160 bytes. With -nopad openssl refuses a partial block.
      const Bytes input = RandomBytes(random_, 16 * (1 + RandomBelow(10)));
      SCOPED_TRACE(cipher_name + " key " + ToHex(key) + " iv " + ToHex(iv) + " input " +
                   ToHex(input));
      // Giving -K and -iv in hex makes openssl use them as they are, with no key derived from a
      // password.
      const std::vector<std::string> arguments = {"enc",     cipher_name, "-K", ToHex(key),
                                                  "-iv",     ToHex(iv),   "-nopad"};
      AesContext context;
      context.SetKey(16, key.data(), key_bytes);
      const auto length = static_cast<uint32_t>(input.size());

      Bytes encrypted(input.size());
      context.SetIV(iv.data());
      context.EncryptCbc(encrypted.data(), input.data(), length);
      EXPECT_EQ(ToHex(encrypted), ToHex(RunOracle(openssl, arguments, input)));

      std::vector<std::string> decrypt_arguments = arguments;
      decrypt_arguments.push_back("-d");
      Bytes decrypted(input.size());
      // Decryption must start its chain from the original IV again, as the separate openssl run
      // does.
      context.SetIV(iv.data());
      // Decrypts the random input, not the result of the encryption above, so a fault in one
      // direction can't hide one in the other. Without padding, any whole number of blocks is
      // valid ciphertext.
      context.DecryptCbc(decrypted.data(), input.data(), length);
      EXPECT_EQ(ToHex(decrypted), ToHex(RunOracle(openssl, decrypt_arguments, input)));
    }
  }
}

TEST_F(CryptoOracle, Rc4With40And128BitKeys) {
  const std::string openssl = Tool("openssl");
  ASSERT_FALSE(openssl.empty());
  for (uint32_t key_bytes : {5u, 16u}) {
    for (int n = 0; n < 5; ++n) {
      const Bytes key = RandomBytes(random_, key_bytes);
      // Up to 600 bytes, so that the indices go round the state.
      const Bytes input = RandomBytes(random_, 1 + RandomBelow(600));
      // The input is given only by its size; replaying the printed seed brings its bytes back.
      SCOPED_TRACE("key " + ToHex(key) + ", " + std::to_string(input.size()) + " bytes");
      // Rc4Crypt works in place, so it gets a copy and input stays intact for openssl.
      Bytes ours = input;
      Rc4Crypt(ours.data(), static_cast<uint32_t>(ours.size()), key.data(), key_bytes);
      // openssl keeps RC4 in its legacy provider. Naming a provider stops the default one from
      // loading by itself, so both are named.
      const Bytes theirs =
          RunOracle(openssl,
                    {"enc", key_bytes == 5 ? "-rc4-40" : "-rc4", "-K", ToHex(key), "-provider",
                     "legacy", "-provider", "default"},
                    input);
      EXPECT_EQ(ToHex(ours), ToHex(theirs));
    }
  }
}

// The only independent check of the 6- and 8-word block functions. mcrypt
// pads its ECB output with one more block; the first one is ours to compare.
TEST_F(CryptoOracle, WideRijndaelBlocks) {
  const std::string mcrypt = Tool("mcrypt");
  ASSERT_FALSE(mcrypt.empty());
  for (uint32_t block_bytes : {24u, 32u}) {
    const std::string algorithm = "rijndael-" + std::to_string(block_bytes * 8);
    for (uint32_t key_bytes : {16u, 24u, 32u}) {
      for (int n = 0; n < 4; ++n) {
        const Bytes key = RandomBytes(random_, key_bytes);
        const Bytes plain = RandomBytes(random_, block_bytes);
        SCOPED_TRACE(algorithm + " key " + ToHex(key) + " block " + ToHex(plain));

        AesContext context;
        context.SetKey(block_bytes, key.data(), key_bytes);
        // Eight words hold the largest block, 32 bytes; a 24-byte block uses the first six.
        uint32_t words[8], cipher_words[8], back_words[8];
        const uint32_t word_count = block_bytes / 4;
        // The block functions work on big-endian words: bytes 4c to 4c + 3 become word c, most
        // significant byte first.
        for (uint32_t c = 0; c < word_count; ++c) words[c] = LoadBigEndian32(&plain[4 * c]);
        // The block functions are called directly on one block, with no IV or chaining, to match
        // mcrypt's ecb mode. SetKey must come first.
        context.encrypt_block(context, words, cipher_words);
        context.decrypt_block(context, cipher_words, back_words);
        Bytes ours(block_bytes);
        for (uint32_t c = 0; c < word_count; ++c) StoreBigEndian32(&ours[4 * c], cipher_words[c]);
        // Decryption is checked only by this round trip; mcrypt is asked just to encrypt.
        EXPECT_TRUE(std::equal(words, words + word_count, back_words));

        // The key is passed as hex text, which "-o hex" announces, and -b leaves mcrypt's own
        // header out of the output.
        const Bytes theirs = RunOracle(mcrypt,
                                       {"-F", "-b", "--noiv", "-m", "ecb", "-o", "hex", "-a",
                                        algorithm, "-s", std::to_string(key_bytes), "-k",
                                        ToHex(key)},
                                       plain);
        // Stops here if the tool gave too little output, since the next line reads block_bytes
        // bytes from it.
        ASSERT_GE(theirs.size(), block_bytes);
        EXPECT_EQ(ToHex(ours), ToHex(theirs.data(), block_bytes));
      }
    }
  }
}

}  // namespace
