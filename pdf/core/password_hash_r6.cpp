#include "pdf/core/password_hash_r6.h"

#include <cstring>

#include "base/crypto/aes.h"
#include "base/crypto/sha256.h"
#include "base/crypto/sha512.h"

namespace {

// Each round encrypts its input repeated 64 times: 16 repetitions fill whole
// AES blocks whatever their length, so the rounds work on 4 such chunks.
constexpr uint32_t kChunkRepeats = 16;
constexpr uint32_t kChunks = 4;
constexpr uint32_t kMinRounds = 64;
// Password, the longest round hash (SHA-512) and the user entry.
constexpr uint32_t kMaxRepeatSize =
    kMaxAes256PasswordLength + kSha512DigestSize + kPasswordUserEntrySize;

// The hash of one round, chosen by the encrypted data it hashes: SHA-256,
// SHA-384 or SHA-512 by their digest sizes.
class RoundDigest {
 public:
  // The first 16 bytes of the data, as one big-endian number, modulo 3
  // choose the hash. As 256 leaves 1 modulo 3, that is their sum modulo 3.
  explicit RoundDigest(const uint8_t* first_block) {
    static constexpr uint32_t kSizes[3] = {kSha256DigestSize, kSha384DigestSize, kSha512DigestSize};
    uint32_t sum = 0;
    for (int i = 0; i < 16; ++i) sum += first_block[i];
    size_ = kSizes[sum % 3];
    sha256_.Start();
    sha384_.Start();
    sha512_.Start();
  }

  void Update(const uint8_t* data, uint32_t length) {
    if (size_ == kSha256DigestSize) {
      sha256_.Update(data, length);
    } else if (size_ == kSha384DigestSize) {
      sha384_.Update(data, length);
    } else {
      sha512_.Update(data, length);
    }
  }

  // Writes the digest and gives its size.
  uint32_t Finish(uint8_t (&digest)[kSha512DigestSize]) {
    if (size_ == kSha256DigestSize) {
      sha256_.Finish(digest);
    } else if (size_ == kSha384DigestSize) {
      sha384_.Finish(digest);
    } else {
      sha512_.Finish(digest);
    }
    return size_;
  }

 private:
  uint32_t size_;
  Sha256Context sha256_;
  Sha384Context sha384_;
  Sha512Context sha512_;
};

// Copies that may be empty, from null as well.
void Append(uint8_t*& out, const uint8_t* data, uint32_t length) {
  if (length == 0) return;
  std::memcpy(out, data, length);
  out += length;
}

}  // namespace

void HashPasswordR5(const uint8_t* password, uint32_t password_length, const uint8_t* salt,
                    const uint8_t* user_entry, uint8_t (&hash)[kPasswordHashSize]) {
  if (password_length > kMaxAes256PasswordLength) password_length = kMaxAes256PasswordLength;
  Sha256Context sha;
  sha.Start();
  sha.Update(password, password_length);
  sha.Update(salt, kPasswordSaltSize);
  sha.Update(user_entry, user_entry ? kPasswordUserEntrySize : 0);
  sha.Finish(hash);
}

void HashPasswordR6(const uint8_t* password, uint32_t password_length, const uint8_t* salt,
                    const uint8_t* user_entry, uint8_t (&hash)[kPasswordHashSize]) {
  if (password_length > kMaxAes256PasswordLength) password_length = kMaxAes256PasswordLength;
  const uint32_t user_length = user_entry ? kPasswordUserEntrySize : 0;
  // Revision 5's hash starts the rounds.
  uint8_t digest[kSha512DigestSize];
  HashPasswordR5(password, password_length, salt, user_entry, hash);
  std::memcpy(digest, hash, kPasswordHashSize);
  uint32_t digest_length = kSha256DigestSize;

  uint8_t plain[kChunkRepeats * kMaxRepeatSize];
  uint8_t encrypted[kChunkRepeats * kMaxRepeatSize];
  for (uint32_t round = 1;; ++round) {
    // Password, the last digest and the user entry, 16 times over.
    uint8_t* end = plain;
    Append(end, password, password_length);
    Append(end, digest, digest_length);
    Append(end, user_entry, user_length);
    const auto repeat_size = static_cast<uint32_t>(end - plain);
    for (uint32_t i = 1; i < kChunkRepeats; ++i) {
      std::memcpy(plain + i * repeat_size, plain, repeat_size);
    }
    const uint32_t chunk_size = kChunkRepeats * repeat_size;

    // AES-128 in CBC mode under the digest's first 16 bytes, with the next
    // 16 as IV; the chunks continue one CBC stream.
    AesContext aes;
    aes.SetKey(16, digest, 16);
    aes.SetIV(digest + 16);
    aes.EncryptCbc(encrypted, plain, chunk_size);
    RoundDigest round_digest(encrypted);
    round_digest.Update(encrypted, chunk_size);
    for (uint32_t chunk = 1; chunk < kChunks; ++chunk) {
      aes.EncryptCbc(encrypted, plain, chunk_size);
      round_digest.Update(encrypted, chunk_size);
    }
    digest_length = round_digest.Finish(digest);

    // At least 64 rounds, then until the last encrypted byte is no more
    // than the round number less 32 (which ends by round 287).
    if (round >= kMinRounds && encrypted[chunk_size - 1] <= round - 32) break;
  }
  std::memcpy(hash, digest, kPasswordHashSize);
}
