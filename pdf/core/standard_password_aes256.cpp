// Passwords and the file key of AES-256 encryption, revisions 5 and 6: a
// hash over password and salts (one SHA-256 in revision 5, hardened by
// rounds of AES and SHA-2 from revision 6 on), the key unwrapped with
// AES-256, and the permissions block checked.
#include <cstring>

#include "base/crypto/aes.h"
#include "pdf/core/password_hash_r6.h"
#include "pdf/core/pdf_objects.h"
#include "pdf/core/pdf_standard_security_handler.h"
#include "platform/core/byte_order.h"

namespace {

constexpr int32_t kHashSize = kPasswordHashSize;
// Hash, validation salt and key salt, 32 + 8 + 8 bytes.
constexpr int32_t kEntrySize = kPasswordUserEntrySize;
constexpr int32_t kValidationSalt = kHashSize;
constexpr int32_t kKeySalt = kValidationSalt + kPasswordSaltSize;
constexpr int32_t kPermsSize = 16;

// The revision's hash over the password (UTF-8, of which the first 127
// bytes count), a salt, and for the owner the user entry.
void SaltedHash(int32_t revision, const ByteString& password, const uint8_t* salt,
                const uint8_t* user_entry, uint8_t (&digest)[kPasswordHashSize]) {
  const auto length = static_cast<uint32_t>(password.GetLength());
  if (revision >= 6) {
    HashPasswordR6(password.GetPtr(), length, salt, user_entry, digest);
  } else {
    HashPasswordR5(password.GetPtr(), length, salt, user_entry, digest);
  }
}

// 16-byte blocks under a 32-byte key with an all-zero IV.
void DecryptAes256(const uint8_t* key, uint8_t* data, uint32_t size) {
  static constexpr uint8_t kZeroIv[16] = {};
  AesContext aes;
  aes.SetKey(16, key, kHashSize);
  aes.SetIV(kZeroIv);
  aes.DecryptCbc(data, data, size);
}

}  // namespace

bool PdfStandardSecurityHandler::CheckPasswordAes256(const ByteString& password, bool owner) {
  const ByteString owner_entry = encrypt_dict_->GetString("O");
  const ByteString user_entry = encrypt_dict_->GetString("U");
  if (owner_entry.GetLength() < kEntrySize || user_entry.GetLength() < kEntrySize) return false;
  const uint8_t* entry = owner ? owner_entry.GetPtr() : user_entry.GetPtr();
  const uint8_t* owner_extra = owner ? user_entry.GetPtr() : nullptr;

  uint8_t digest[kPasswordHashSize];
  SaltedHash(revision_, password, entry + kValidationSalt, owner_extra, digest);
  if (std::memcmp(digest, entry, kHashSize) != 0) return false;

  const ByteString wrapped_key = encrypt_dict_->GetString(owner ? "OE" : "UE");
  if (wrapped_key.GetLength() < kHashSize) return false;
  SaltedHash(revision_, password, entry + kKeySalt, owner_extra, digest);
  std::memcpy(key_, wrapped_key.GetPtr(), kHashSize);
  DecryptAes256(digest, key_, kHashSize);
  return CheckPerms();
}

bool PdfStandardSecurityHandler::CheckPerms() {
  const ByteString perms = encrypt_dict_->GetString("Perms");
  if (perms.GetLength() < kPermsSize) return false;
  uint8_t block[kPermsSize];
  std::memcpy(block, perms.GetPtr(), kPermsSize);
  DecryptAes256(key_, block, kPermsSize);
  if (block[9] != 'a' || block[10] != 'd' || block[11] != 'b') return false;
  if (LoadLittleEndian32(block) != static_cast<uint32_t>(permissions_)) return false;
  // Other values than 'T' and 'F' say nothing either way.
  const bool encrypted = IsMetadataEncrypted();
  return !(block[8] == 'T' && !encrypted) && !(block[8] == 'F' && encrypted);
}
