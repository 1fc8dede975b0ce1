// Passwords and file keys of revisions 2 to 4: MD5 keys, RC4 checks.
#include <algorithm>
#include <cstring>

#include "base/crypto/md5.h"
#include "base/crypto/rc4.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_parser.h"
#include "pdf/core/pdf_standard_security_handler.h"

namespace {

constexpr uint32_t kPasswordSize = 32;
constexpr uint8_t kPasswordPadding[kPasswordSize] = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
// Revisions from 3 on hash the key 50 more times and run RC4 20 times.
constexpr int kKeyRehashes = 50;
constexpr uint8_t kRc4Rounds = 20;
constexpr uint32_t kCheckedSize = 16;

// The password's first 32 bytes, filled up with the start of the padding.
void PadPassword(const ByteString& password, uint8_t (&padded)[kPasswordSize]) {
  const uint32_t length =
      std::min(static_cast<uint32_t>(password.GetLength()), kPasswordSize);
  if (length > 0) std::memcpy(padded, password.GetPtr(), length);
  std::memcpy(padded + length, kPasswordPadding, kPasswordSize - length);
}

// RC4 under the key XORed with each round number, from 19 down to 0.
void Rc4Rounds(uint8_t* data, uint32_t size, const uint8_t* key, uint32_t key_length) {
  uint8_t round_key[kMd5DigestSize];
  for (int round = kRc4Rounds - 1; round >= 0; --round) {
    for (uint32_t i = 0; i < key_length; ++i) round_key[i] = key[i] ^ static_cast<uint8_t>(round);
    Rc4Crypt(data, size, round_key, key_length);
  }
}

}  // namespace

ByteString PdfStandardSecurityHandler::FirstFileId() const {
  const PdfArray* id = parser_->GetIDArray();
  return id ? id->GetString(0) : ByteString();
}

void PdfStandardSecurityHandler::ComputeKey(const ByteString& password, bool ignore_metadata) {
  uint8_t padded[kPasswordSize];
  PadPassword(password, padded);
  const ByteString owner_entry = encrypt_dict_->GetString("O");
  const uint8_t permissions[4] = {
      static_cast<uint8_t>(permissions_), static_cast<uint8_t>(permissions_ >> 8),
      static_cast<uint8_t>(permissions_ >> 16), static_cast<uint8_t>(permissions_ >> 24)};
  const ByteString file_id = FirstFileId();

  Md5Context md5;
  md5.Start();
  md5.Update(padded, kPasswordSize);
  md5.Update(owner_entry.GetPtr(), static_cast<uint32_t>(owner_entry.GetLength()));
  md5.Update(permissions, sizeof permissions);
  md5.Update(file_id.GetPtr(), static_cast<uint32_t>(file_id.GetLength()));
  if (!ignore_metadata && revision_ >= 3 && !IsMetadataEncrypted()) {
    static constexpr uint8_t kClearMetadata[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    md5.Update(kClearMetadata, sizeof kClearMetadata);
  }
  uint8_t digest[kMd5DigestSize];
  md5.Finish(digest);
  // Key lengths from 5 to 16 bytes: the digest always holds the key.
  const uint32_t key_length = static_cast<uint32_t>(key_length_);
  if (revision_ >= 3) {
    for (int i = 0; i < kKeyRehashes; ++i) Md5Digest(digest, key_length, digest);
  }
  std::memcpy(key_, digest, key_length);
}

bool PdfStandardSecurityHandler::CheckUserPassword(const ByteString& password,
                                                   bool ignore_metadata) {
  ComputeKey(password, ignore_metadata);
  const ByteString user_entry = encrypt_dict_->GetString("U");
  if (user_entry.GetLength() < static_cast<int32_t>(kCheckedSize)) return false;
  const uint32_t key_length = static_cast<uint32_t>(key_length_);
  if (revision_ < 3) {
    uint8_t expected[kPasswordSize];
    std::memcpy(expected, kPasswordPadding, kPasswordSize);
    Rc4Crypt(expected, kPasswordSize, key_, key_length);
    return std::memcmp(expected, user_entry.GetPtr(), kCheckedSize) == 0;
  }
  // Only the first 16 bytes of U are compared, and RC4 decrypts each byte
  // on its own, so a U shorter than 32 bytes is read no further.
  uint8_t decrypted[kCheckedSize];
  std::memcpy(decrypted, user_entry.GetPtr(), kCheckedSize);
  Rc4Rounds(decrypted, kCheckedSize, key_, key_length);
  const ByteString file_id = FirstFileId();
  Md5Context md5;
  md5.Start();
  md5.Update(kPasswordPadding, kPasswordSize);
  md5.Update(file_id.GetPtr(), static_cast<uint32_t>(file_id.GetLength()));
  uint8_t expected[kMd5DigestSize];
  md5.Finish(expected);
  return std::memcmp(expected, decrypted, kCheckedSize) == 0;
}

bool PdfStandardSecurityHandler::CheckUserPasswordEitherWay(const ByteString& password) {
  return CheckUserPassword(password, false) || CheckUserPassword(password, true);
}

bool PdfStandardSecurityHandler::CheckOwnerPassword(const ByteString& password) {
  const ByteString owner_entry = encrypt_dict_->GetString("O");
  if (owner_entry.GetLength() < static_cast<int32_t>(kPasswordSize)) return false;

  uint8_t padded[kPasswordSize];
  PadPassword(password, padded);
  uint8_t digest[kMd5DigestSize];
  Md5Digest(padded, kPasswordSize, digest);
  if (revision_ >= 3) {
    for (int i = 0; i < kKeyRehashes; ++i) Md5Digest(digest, kMd5DigestSize, digest);
  }
  const uint32_t key_length = static_cast<uint32_t>(key_length_);
  uint8_t user_password[kPasswordSize];
  std::memcpy(user_password, owner_entry.GetPtr(), kPasswordSize);
  if (revision_ < 3) {
    Rc4Crypt(user_password, kPasswordSize, digest, key_length);
  } else {
    Rc4Rounds(user_password, kPasswordSize, digest, key_length);
  }
  // Only an empty user password comes back as the padding itself; any other
  // is used with its padding, which gives the same key.
  uint32_t length = kPasswordSize;
  while (length > 0 && user_password[length - 1] == kPasswordPadding[length - 1]) --length;
  return CheckUserPasswordEitherWay(ByteString(user_password, static_cast<int32_t>(length)));
}
