// Helpers shared by the crypto tests: hex text, seeded random bytes, and
// digests fed in pieces.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace kqtest {

using Bytes = std::vector<uint8_t>;

inline Bytes FromHex(const std::string& hex) {
  Bytes bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

inline std::string ToHex(const uint8_t* bytes, size_t length) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (size_t i = 0; i < length; ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 15];
  }
  return hex;
}

inline std::string ToHex(const Bytes& bytes) { return ToHex(bytes.data(), bytes.size()); }

inline Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The seed of a test's random inputs: KQ_TEST_SEED when set (to replay a
// failure), a fresh one otherwise. Printed either way.
inline uint64_t CryptoTestSeed(const char* test_name) {
  const char* fixed = std::getenv("KQ_TEST_SEED");
  const uint64_t seed = fixed ? std::strtoull(fixed, nullptr, 10) : std::random_device{}();
  std::cout << test_name << " seed " << seed << " (replay with KQ_TEST_SEED=" << seed << ")"
            << std::endl;
  return seed;
}

inline Bytes RandomBytes(std::mt19937_64& random, size_t length) {
  Bytes bytes(length);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

// Digest of `message` fed to Update in pieces that end at each of `cuts`
// (ascending offsets within the message) and at its end.
template <typename Context, size_t kDigestSize>
Bytes DigestInPieces(const Bytes& message, const std::vector<uint32_t>& cuts) {
  Context context;
  context.Start();
  uint32_t done = 0;
  for (uint32_t cut : cuts) {
    context.Update(message.data() + done, cut - done);
    done = cut;
  }
  context.Update(message.data() + done, static_cast<uint32_t>(message.size()) - done);
  Bytes digest(kDigestSize);
  context.Finish(digest.data());
  return digest;
}

// The digest of one whole Update, in hex.
template <typename Context, size_t kDigestSize>
std::string DigestHex(const Bytes& message) {
  return ToHex(DigestInPieces<Context, kDigestSize>(message, {}));
}

// Cuts around the padding limit (56 of 64 bytes, 112 of 128) and the block,
// each alone and all together, and one byte at a time: every way must give
// the digest of one whole Update. The message must be longer than a block.
template <typename Context, size_t kDigestSize, uint32_t kBlockSize = 64>
void ExpectPiecesMatchWhole(const Bytes& message) {
  const Bytes whole = DigestInPieces<Context, kDigestSize>(message, {});
  constexpr uint32_t kPaddingLimit = kBlockSize - kBlockSize / 8;
  const std::vector<uint32_t> single_cuts = {
      1, kPaddingLimit - 1, kPaddingLimit, kBlockSize - 1, kBlockSize, kBlockSize + 1};
  for (uint32_t cut : single_cuts) {
    EXPECT_EQ(ToHex(DigestInPieces<Context, kDigestSize>(message, {cut})), ToHex(whole))
        << "cut at " << cut;
  }
  EXPECT_EQ(ToHex(DigestInPieces<Context, kDigestSize>(message, single_cuts)), ToHex(whole));
  std::vector<uint32_t> every_byte;
  for (uint32_t i = 1; i < message.size(); ++i) every_byte.push_back(i);
  EXPECT_EQ(ToHex(DigestInPieces<Context, kDigestSize>(message, every_byte)), ToHex(whole));
}

}  // namespace kqtest
