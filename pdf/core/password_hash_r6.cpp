#include "pdf/core/password_hash_r6.h"

#include <cstring>

#include "base/crypto/aes.h"
#include "base/crypto/sha256.h"
#include "base/crypto/sha512.h"

namespace {

// Each round encrypts its input repeated 64 times: 16 repetitions fill whole
// AES blocks whatever their length, so the rounds encrypt 4 such chunks,
// one after another in one CBC stream, and hash them together.
constexpr uint32_t kChunkRepeats = 16;
constexpr uint32_t kChunks = 4;
constexpr uint32_t kMinRounds = 64;
// Password, the longest round hash (SHA-512) and the user entry.
constexpr uint32_t kMaxRepeatSize =
    kMaxAes256PasswordLength + kSha512DigestSize + kPasswordUserEntrySize;

// One digest of `size` bytes over the data.
template <typename Context>
uint32_t HashWith(const uint8_t* data, uint32_t length, uint8_t* digest, uint32_t size) {
  Context context;
  context.Start();
  context.Update(data, length);
  context.Finish(digest);
  return size;
}

// Hashes one round's encrypted data with SHA-256, SHA-384 or SHA-512 as its
// first 16 bytes, one big-endian number, leave 0, 1 or 2 modulo 3 (as 256
// leaves 1 modulo 3, so does their sum). Gives the digest's size.
uint32_t HashRound(const uint8_t* data, uint32_t length, uint8_t (&digest)[kSha512DigestSize]) {
  uint32_t sum = 0;
  for (int i = 0; i < 16; ++i) sum += data[i];
  switch (sum % 3) {
    case 0:
      return HashWith<Sha256Context>(data, length, digest, kSha256DigestSize);
    case 1:
      return HashWith<Sha384Context>(data, length, digest, kSha384DigestSize);
    default:
      return HashWith<Sha512Context>(data, length, digest, kSha512DigestSize);
  }
}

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
  uint8_t encrypted[kChunks * kChunkRepeats * kMaxRepeatSize];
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
    for (uint32_t chunk = 0; chunk < kChunks; ++chunk) {
      aes.EncryptCbc(encrypted + chunk * chunk_size, plain, chunk_size);
    }
    const uint32_t encrypted_size = kChunks * chunk_size;
    digest_length = HashRound(encrypted, encrypted_size, digest);

    // At least 64 rounds, then until the last encrypted byte is no more
    // than the round number less 32 (which ends by round 287).
    if (round >= kMinRounds && encrypted[encrypted_size - 1] <= round - 32) break;
  }
  std::memcpy(hash, digest, kPasswordHashSize);
}
